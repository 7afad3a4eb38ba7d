#pragma once

#include "utils/link_preview_html.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The preview of the link a view shows. A list reuses its views for other messages, so a new
// address drops what the old one showed or awaited and fetches its own. Pages are fetched
// through a BoundedFetch: without credentials (no cookies, no authorization, no stored logins),
// only over http and https, only on the public internet or the configured server's origins
// (each of at most a few redirects judged the same way, never from https to http), reading at
// most the first 512 KiB of an HTML answer within 20 s; the page is read on a worker thread.
// Anything else (no answer, an error status, another kind of document, nothing to show)
// leaves the plain link. Answers are kept for the process's life in a small cache shared by
// every view, so scrolling a conversation back does not fetch again.
class LinkPreviewData : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(Status status READ status NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(QString image READ image NOTIFY changed)

public:
    enum Status { Idle, Loading, Ready, Failed };
    Q_ENUM(Status)

    explicit LinkPreviewData(QObject *parent = nullptr);

    QString url() const { return m_url; }
    void setUrl(const QString &url);
    Status status() const { return m_status; }
    QString title() const { return m_info.title; }
    QString description() const { return m_info.description; }
    QString image() const { return m_info.image; }

    static constexpr qint64 maxBytes() { return 512 * 1024; }
    // Forgets every kept answer (an operator signed out).
    static void clearCache();

Q_SIGNALS:
    void urlChanged();
    void changed();

private:
    void finish(const QString &url, bool ok, const LinkPreviewInfo &info);

    QString m_url;
    Status m_status = Idle;
    LinkPreviewInfo m_info;
};
