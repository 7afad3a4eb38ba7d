#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// A recording fetched whole into a temporary file, for a player to open from disk: Qt 6.4's
// GStreamer back-end learns a local file's exact length before it plays, but only estimates a
// stream's. An MP3's length is counted from its frames: the back-end does not preroll an MP3 (a
// bare MPEG stream, with no header giving its length), streamed or from a file, and learns the
// length only once it plays, so a view waiting for it would wait for ever.
//
// Fetched through a BoundedFetch: only http(s) addresses on the public internet or the
// configured server's origins, without credentials (no cookies, no authorization, no user info
// in the address, no stored logins), following at most a few redirects judged the same way;
// a fetch reads at most maxBytes() and gives up after maxSeconds(), or after stallSeconds()
// without a byte. Files are kept in a folder of the process's own (removed at exit), shared by
// every view and the least recently used dropped past a total size, so a list scrolled back
// does not fetch again.
class MediaFile : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // The file's address (file://…) once it is Ready; empty otherwise.
    Q_PROPERTY(QUrl localUrl READ localUrl NOTIFY statusChanged)
    Q_PROPERTY(QString error READ error NOTIFY statusChanged)
    // An MP3's length counted from its frames once it is Ready (a player that has not started
    // it never tells it); 0 for another recording or when it cannot be counted.
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY statusChanged)

public:
    enum Status { Idle, Loading, Ready, Failed };
    Q_ENUM(Status)

    explicit MediaFile(QObject *parent = nullptr);

    QString url() const { return m_url; }
    // Another address drops what the old one had or awaited.
    void setUrl(const QString &url);
    Status status() const { return m_status; }
    QUrl localUrl() const { return m_localUrl; }
    QString error() const { return m_error; }
    qint64 durationMs() const { return m_durationMs; }

    // Whether the length of the recording at an address is counted from its frames (durationMs)
    // rather than told by a player: an MP3, by the name's suffix.
    Q_INVOKABLE static bool lengthFromFrames(const QString &url);

    static constexpr qint64 maxBytes() { return 32 * 1024 * 1024; }
    static constexpr int maxSeconds() { return 120; }
    static constexpr int stallSeconds() { return 30; }

Q_SIGNALS:
    void urlChanged();
    void statusChanged();

private:
    void finish(const QString &url, const QString &path, qint64 durationMs, const QString &error);

    QString m_url;
    Status m_status = Idle;
    QUrl m_localUrl;
    QString m_error;
    qint64 m_durationMs = 0;
};
