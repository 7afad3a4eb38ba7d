/*
 * Checks a media address in two stages: a synchronous shape test (strict parse, http or https, a
 * host), then the asynchronous address policy.
 */
#include "address_check.h"

#include "net/address_filter.h"

#include <QUrl>

AddressCheck::AddressCheck(QObject *parent) : QObject(parent) {}

void AddressCheck::setUrl(const QString &url)
{
    if (m_url == url)
        return;
    m_url = url;
    // The round is bumped before every outcome, clearing included, so a late policy answer for an
    // earlier address never overwrites the status.
    const int round = ++m_round;
    Q_EMIT urlChanged();
    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (url.isEmpty()) {
        setStatus(Idle);
        return;
    }
    if (!address.isValid() || address.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        setStatus(Refused);
        return;
    }
    setStatus(Checking);
    AddressPolicy::publicOrServer().check(address, this, [this, round](bool allowed) {
        if (round == m_round)
            setStatus(allowed ? Allowed : Refused);
    });
}

void AddressCheck::setStatus(Status status)
{
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}
