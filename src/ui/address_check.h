#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Whether a media address a message names may be streamed: http(s) on the public internet or
// the configured server's origins (AddressPolicy::publicOrServer). A player streams by itself,
// outside the bounded downloader, so a view asks here before it hands the address over.
class AddressCheck : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)

public:
    enum Status { Idle, Checking, Allowed, Refused };
    Q_ENUM(Status)

    explicit AddressCheck(QObject *parent = nullptr);

    QString url() const { return m_url; }
    void setUrl(const QString &url);
    Status status() const { return m_status; }

Q_SIGNALS:
    void urlChanged();
    void statusChanged();

private:
    void setStatus(Status status);

    QString m_url;
    Status m_status = Idle;
    int m_round = 0; // answers for an earlier address are dropped
};
