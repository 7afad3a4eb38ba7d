#pragma once

#include "net/address_filter.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <utility>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// How much of an answer a fetch takes and for how long; every limit must be set.
struct FetchLimits
{
    // What happens at maxBytes: fail (a file or picture cut short is of no use), or keep what
    // was read (the head of a page is where its preview lives).
    enum Overflow { Fail, KeepHead };

    qint64 maxBytes = 0;
    int deadlineMs = 0; // the whole fetch: lookups, redirects and body
    int stallMs = 0;    // without a byte
    Overflow overflow = Fail;
    int maxRedirects = 3;

    // Pictures shown in the conversation (link-preview pictures, avatars, image messages).
    static FetchLimits pictures() { return {32 * 1024 * 1024, 60 * 1000, 30 * 1000, Fail, 3}; }
};

// One GET of an address someone else chose, with bounds on everything it may cost: bytes kept,
// total time and time without a byte, redirects (followed here, a few at most, http and https
// only, never from https down to http, each hop judged by the address policy before it is
// connected to). Nothing of the operator's goes with it: no cookies sent or kept, no user info
// from the address, no stored logins, and a server (or proxy) asking for credentials ends
// the fetch, so no authenticator (nor Windows' single sign-on) ever answers it.
//
// start() returns at once; finished() is emitted exactly once afterwards, from the event loop,
// unless abort() came first. Lives in the thread of its network access manager.
class BoundedFetch : public QObject
{
    Q_OBJECT
public:
    enum Failure {
        NoFailure,
        InvalidAddress,   // not an absolute http(s) address, at the start or in a redirect
        RefusedAddress,   // the policy does not allow where it leads
        InsecureRedirect, // https to http
        TooManyRedirects,
        TooLarge, // past maxBytes (declared or received) with Overflow::Fail
        DeadlinePassed,
        Stalled,
        AuthenticationAsked, // a server or proxy asked for credentials
        NetworkError,        // errorString() has Qt's words
        SinkError,           // the device given to setSink() did not take the bytes
    };
    Q_ENUM(Failure)

    BoundedFetch(QNetworkAccessManager *nam, const QUrl &url, const FetchLimits &limits, const AddressPolicy &policy,
                 QObject *parent = nullptr);
    ~BoundedFetch() override;

    // Headers sent with every hop.
    void setRawHeader(const QByteArray &name, const QByteArray &value);
    // The body goes into this open device as it comes instead of being kept; redirects' bodies
    // never do.
    void setSink(QIODevice *sink) { m_sink = sink; }
    void start();
    // Stops at once; finished() is not emitted.
    void abort();

    bool isFinished() const { return m_finished; }
    // An answer came, whatever its status (status() tells), and was read within the limits.
    bool answered() const { return m_finished && m_failure == NoFailure; }
    // An answer with a 2xx status.
    bool succeeded() const { return answered() && m_status >= 200 && m_status < 300; }
    Failure failure() const { return m_failure; }
    // What went wrong, in English, for logs; Qt's words for a network error.
    QString errorString() const { return m_errorString; }
    // Qt's code when failure() is NetworkError.
    int networkError() const { return m_networkError; }
    int status() const { return m_status; }
    // The address answered from, after redirects (without user info).
    QUrl url() const { return m_url; }
    QByteArray contentType() const { return m_contentType; }
    // Bytes of the final answer read so far (kept, or written to the sink).
    qint64 received() const { return m_received; }
    // Reading stopped at maxBytes with Overflow::KeepHead.
    bool truncated() const { return m_truncated; }
    QByteArray body() const { return m_body; }
    QByteArray takeBody() { return std::exchange(m_body, {}); }

Q_SIGNALS:
    void finished();

private:
    void begin();
    void visit(const QUrl &url);
    void send();
    void onMetaData();
    void onReadyRead();
    void onFinished();
    // Follows the current answer's redirect if it is one; true when it was.
    bool followRedirect();
    // A server or proxy asked for credentials: none are given and the fetch ends.
    void endOnChallenge(const QString &why);
    void dropReply(bool abortNow = true);
    void fail(Failure failure, const QString &why);
    void complete();

    QPointer<QNetworkAccessManager> m_nam;
    QUrl m_url;
    FetchLimits m_limits;
    AddressPolicy m_policy;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    QPointer<QIODevice> m_sink;
    QPointer<QNetworkReply> m_reply;
    QTimer *m_deadline = nullptr;
    int m_lookup = -1;
    // Counts hops, so that a lookup or queued failure meant for an earlier hop is dropped.
    quint64 m_hop = 0;
    int m_redirects = 0;
    bool m_started = false;
    bool m_finished = false;
    Failure m_failure = NoFailure;
    QString m_errorString;
    int m_networkError = 0;
    int m_status = 0;
    QByteArray m_contentType;
    QByteArray m_body;
    qint64 m_received = 0;
    bool m_truncated = false;
};
