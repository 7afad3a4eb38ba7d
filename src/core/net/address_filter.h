#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// Where a download of an address a customer chose may go. Customers pick the links, pictures
// and pages the client fetches, and the client sits inside the operator's network: left alone,
// a link could reach the machine itself, the office router or a cloud metadata service.
namespace AddressFilter {

// Whether the address belongs to the public internet: not loopback, unspecified, private,
// shared (CGNAT), link-local, unique- or site-local, multicast, broadcast, reserved or
// documentation. IPv6 forms carrying an IPv4 address (mapped, compatible, NAT64's well-known
// prefix, 6to4) are judged as that IPv4 address.
bool isPublic(const QHostAddress &address);

// The address a URL's host is written as, when it is one. QUrl already turns the other IPv4
// spellings (2130706433, 0177.0.0.1, 0x7f.1, 127.1) into the dotted form; QHostAddress reads
// them too, so a host given raw is judged the same. Null for a name.
QHostAddress literalHost(const QString &host);

// "scheme://host:port" with the scheme's port filled in: what trusted origins are compared by.
QString originOf(const QUrl &url);

} // namespace AddressFilter

// A policy for the addresses a fetch (and each of its redirects) may reach.
class AddressPolicy
{
public:
    // No check: for addresses that are the deployment's own.
    static AddressPolicy anywhere();
    // Only the public internet, and the listed origins ("scheme://host[:port]", or any URL on them).
    static AddressPolicy publicOnly(const QStringList &trustedOrigins = {});
    // The public internet and the configured server's origins (server_url, asset_url, maps_url
    // of Settings::current()): the sandbox's demo pages and media live on loopback.
    static AddressPolicy publicOrServer();

    // The same policy trusting one more origin.
    AddressPolicy trusting(const QUrl &origin) const;

    bool restricted() const { return m_restricted; }
    bool trusts(const QUrl &url) const;

    // Decides whether the URL may be fetched. done(true/false) is called at once for an IP
    // literal or a trusted origin; a name is resolved first (QHostInfo, asynchronously) and
    // refused if it resolves to nothing or if ANY of its addresses is not public. done is not
    // called once `context` is gone. Returns the lookup's id (for QHostInfo::abortHostLookup),
    // or -1 when none was started.
    //
    // What is checked is the resolution; the connection resolves again. Qt's host cache (60 s)
    // hands the connection the answer checked here, so a name rebound between the two is
    // reached only if that entry expired or was pushed out in between, or through a proxy
    // that resolves by itself. Closing it fully would mean connecting to the checked address
    // with the name only in the Host header and TLS peer name.
    int check(const QUrl &url, QObject *context, std::function<void(bool)> done) const;

private:
    bool m_restricted = false;
    QStringList m_trusted;
};
