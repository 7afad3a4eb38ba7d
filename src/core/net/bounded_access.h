#pragma once

#include "net/address_filter.h"
#include "net/bounded_fetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

// The network access of the QML engine (its Images load pictures from addresses in messages):
// every http(s) GET goes through a BoundedFetch with the given limits and address policy,
// names resolved and judged before connecting, redirects judged hop by hop. file: (local only)
// qrc: and data: are served as Qt serves them; every other scheme, a file: address naming
// another machine (on Windows it would be opened over SMB, offering the operator's login) and
// any other operation are refused.
class BoundedAccessManager : public QNetworkAccessManager
{
    Q_OBJECT
public:
    BoundedAccessManager(const FetchLimits &limits, const AddressPolicy &policy, QObject *parent = nullptr);

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData) override;

private:
    FetchLimits m_limits;
    AddressPolicy m_policy;
    // Carries the bounded fetches: the manager seen by users hands out its own replies.
    QNetworkAccessManager *m_inner;
};

// A reply standing for one BoundedFetch: the whole body is kept (within the limit) and handed
// over once the fetch finished, as QML's image loaders read it only then.
class BoundedReply : public QNetworkReply
{
    Q_OBJECT
public:
    BoundedReply(QNetworkAccessManager *inner, const QNetworkRequest &request, const FetchLimits &limits,
                 const AddressPolicy &policy, QObject *parent);
    // A reply that fails without asking anything.
    BoundedReply(const QNetworkRequest &request, NetworkError error, const QString &why, QObject *parent);

    void abort() override;
    void close() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    void fetched();
    void failWith(NetworkError error, const QString &why);

    BoundedFetch *m_fetch = nullptr;
    QByteArray m_body;
    qint64 m_read = 0;
};
