#include "net/address_filter.h"

#include "app/settings.h"

#include <QHostInfo>

#include <array>

namespace {

// A block is given by its first address, as a host-order integer, and its prefix length. The
// prefix must stay between 1 and 32, because isPublic4 shifts by 32 minus it.
struct Range
{
    quint32 network;
    int prefix;
};

// Packs four octets into host order; for example, ip4(10, 0, 0, 0) is 0x0A000000.
constexpr quint32 ip4(quint32 a, quint32 b, quint32 c, quint32 d)
{
    return (a << 24) | (b << 16) | (c << 8) | d;
}

// Every IPv4 block that is not the public internet's.
constexpr std::array kNotPublic4{
    Range{ip4(0, 0, 0, 0), 8},       // "this network", unspecified
    Range{ip4(10, 0, 0, 0), 8},      // private
    Range{ip4(100, 64, 0, 0), 10},   // shared address space (CGNAT)
    Range{ip4(127, 0, 0, 0), 8},     // loopback
    Range{ip4(169, 254, 0, 0), 16},  // link-local, cloud metadata services
    Range{ip4(172, 16, 0, 0), 12},   // private
    Range{ip4(192, 0, 0, 0), 24},    // protocol assignments
    Range{ip4(192, 0, 2, 0), 24},    // documentation
    Range{ip4(192, 88, 99, 0), 24},  // 6to4 relays
    Range{ip4(192, 168, 0, 0), 16},  // private
    Range{ip4(198, 18, 0, 0), 15},   // benchmarking
    Range{ip4(198, 51, 100, 0), 24}, // documentation
    Range{ip4(203, 0, 113, 0), 24},  // documentation
    Range{ip4(224, 0, 0, 0), 4},     // multicast
    Range{ip4(240, 0, 0, 0), 4},     // reserved, and the broadcast address
};

bool isPublic4(quint32 address)
{
    for (const Range &r : kNotPublic4) {
        const quint32 mask = ~quint32(0) << (32 - r.prefix);
        if ((address & mask) == r.network)
            return false;
    }
    return true;
}

quint32 ip4At(const Q_IPV6ADDR &a, int at)
{
    return (quint32(a[at]) << 24) | (quint32(a[at + 1]) << 16) | (quint32(a[at + 2]) << 8) | quint32(a[at + 3]);
}

bool zeros(const Q_IPV6ADDR &a, int from, int to)
{
    for (int i = from; i < to; ++i)
        if (a[i] != 0)
            return false;
    return true;
}

// The embedded-IPv4 cases run before the 2000::/3 test because 2002::/16 lies inside that range
// and would otherwise pass whatever IPv4 address it carries.
bool isPublic6(const Q_IPV6ADDR &a)
{
    // ::a.b.c.d (compatible; :: and ::1 fall in 0.0.0.0/8) and ::ffff:a.b.c.d (mapped)
    if (zeros(a, 0, 10) && ((a[10] == 0 && a[11] == 0) || (a[10] == 0xff && a[11] == 0xff)))
        return isPublic4(ip4At(a, 12));
    // NAT64's well-known prefix 64:ff9b::/96 reaches the IPv4 address it ends with
    if (a[0] == 0x00 && a[1] == 0x64 && a[2] == 0xff && a[3] == 0x9b && zeros(a, 4, 12))
        return isPublic4(ip4At(a, 12));
    // 6to4 2002::/16 carries an IPv4 address in its next 32 bits
    if (a[0] == 0x20 && a[1] == 0x02)
        return isPublic4(ip4At(a, 2));
    // 2001:db8::/32 is for documentation
    if (a[0] == 0x20 && a[1] == 0x01 && a[2] == 0x0d && a[3] == 0xb8)
        return false;
    // Global unicast is 2000::/3; everything else (link-local fe80::/10, site-local fec0::/10,
    // unique-local fc00::/7, multicast ff00::/8, discard 100::/64, local NAT64 …) is not public.
    return (a[0] & 0xe0) == 0x20;
}

QString normalisedOrigin(const QString &text)
{
    const QUrl url(text);
    return url.isValid() && !url.host().isEmpty() ? AddressFilter::originOf(url) : QString();
}

} // namespace

namespace AddressFilter {

bool isPublic(const QHostAddress &address)
{
    switch (address.protocol()) {
    case QAbstractSocket::IPv4Protocol: return isPublic4(address.toIPv4Address());
    case QAbstractSocket::IPv6Protocol: return isPublic6(address.toIPv6Address());
    // Any other protocol, an unset address included, is refused.
    default: return false;
    }
}

QHostAddress literalHost(const QString &host)
{
    QHostAddress address;
    // setAddress fails for a name, which leaves the null address the caller tests for.
    if (!address.setAddress(host))
        return {};
    return address;
}

QString originOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    const int port = url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
    return scheme + QLatin1String("://") + url.host(QUrl::FullyEncoded).toLower() + QLatin1Char(':')
        + QString::number(port);
}

} // namespace AddressFilter

AddressPolicy AddressPolicy::anywhere()
{
    return {};
}

AddressPolicy AddressPolicy::publicOnly(const QStringList &trustedOrigins)
{
    AddressPolicy policy;
    policy.m_restricted = true;
    for (const QString &origin : trustedOrigins)
        if (const QString o = normalisedOrigin(origin); !o.isEmpty())
            policy.m_trusted.append(o);
    return policy;
}

AddressPolicy AddressPolicy::publicOrServer()
{
    const Settings &s = Settings::current();
    return publicOnly({s.serverUrl, s.assetUrl, s.mapsUrl});
}

AddressPolicy AddressPolicy::trusting(const QUrl &origin) const
{
    AddressPolicy policy = *this;
    if (origin.isValid() && !origin.host().isEmpty())
        policy.m_trusted.append(AddressFilter::originOf(origin));
    return policy;
}

bool AddressPolicy::trusts(const QUrl &url) const
{
    // This is an exact string match on the normalised origin, so the same host on another port or
    // scheme is not trusted.
    return m_trusted.contains(AddressFilter::originOf(url));
}

int AddressPolicy::check(const QUrl &url, QObject *context, std::function<void(bool)> done) const
{
    const QString host = url.host();
    if (!m_restricted || trusts(url)) {
        done(true);
        return -1;
    }
    if (host.isEmpty()) {
        done(false);
        return -1;
    }
    if (const QHostAddress literal = AddressFilter::literalHost(host); !literal.isNull()) {
        done(AddressFilter::isPublic(literal));
        return -1;
    }
    return QHostInfo::lookupHost(host, context, [done = std::move(done)](const QHostInfo &info) {
        const QList<QHostAddress> addresses = info.addresses();
        // Starts false on a lookup error or an empty answer, then stays true only while every
        // address is public.
        bool allowed = info.error() == QHostInfo::NoError && !addresses.isEmpty();
        for (const QHostAddress &a : addresses)
            allowed = allowed && AddressFilter::isPublic(a);
        done(allowed);
    });
}
