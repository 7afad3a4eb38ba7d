/*
 * Checks the address filter from three sides: AddressFilter::isPublic on parsed addresses,
 * AddressFilter::literalHost on the many ways a URL can spell an IPv4 host, and AddressPolicy
 * verdicts on whole URLs. A policy check reports through a callback, so the verdict helper spins
 * the event loop until that callback fires, which gives a name lookup time to finish. The policy
 * test installs a Settings object whose server, asset and maps origins the publicOrServer rows
 * depend on, and puts default settings back before comparing.
 */
#include "app/settings.h"
#include "net/address_filter.h"

#include <QDeadlineTimer>
#include <QTest>

#include <optional>

// Which addresses a link from a customer may reach.
class TestAddressFilter : public QObject
{
    Q_OBJECT

    // The policy's verdict on an address, waiting for a lookup when it needs one.
    static std::optional<bool> verdict(const AddressPolicy &policy, const QUrl &url)
    {
        // The policy is handed this object along with the callback; it lives only until the helper
        // returns.
        QObject context;
        std::optional<bool> result;
        // The callback may fire inside check itself, when a literal host decides at once, or later
        // from the event loop once a lookup answers; both paths land in result.
        policy.check(url, &context, [&](bool allowed) { result = allowed; });
        // Waits at most 10 seconds, polling every 5 ms; qWait runs the event loop so a pending
        // lookup can complete. On timeout the helper returns an empty optional, which the callers'
        // comparisons reject instead of hanging.
        QDeadlineTimer deadline(10000);
        while (!result && !deadline.hasExpired())
            QTest::qWait(5);
        return result;
    }

private slots:
    void isPublic_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("expected");

        const std::pair<const char *, bool> rows[] = {
            {"8.8.8.8", true},
            {"93.184.216.34", true},
            {"100.63.255.255", true},  // just below the shared space
            {"100.128.0.0", true},     // just above it
            {"172.15.255.255", true},  // just below 172.16/12
            {"172.32.0.0", true},      // just above it
            {"223.255.255.255", true}, // the last before multicast
            {"127.0.0.1", false},
            {"127.255.255.254", false},
            {"0.0.0.0", false},
            {"0.1.2.3", false},
            {"10.1.2.3", false},
            {"172.16.0.1", false},
            {"172.31.255.255", false},
            {"192.168.1.1", false},
            {"100.64.0.1", false},
            {"100.127.255.255", false},
            {"169.254.169.254", false},
            {"224.0.0.1", false},
            {"239.255.255.250", false},
            {"255.255.255.255", false},
            {"240.0.0.1", false},
            {"192.0.2.10", false},
            {"198.18.0.1", false},
            {"2001:4860:4860::8888", true},
            {"2606:4700::1111", true},
            {"::1", false},
            {"::", false},
            {"fe80::1", false},
            {"fe80::1%1", false},
            {"febf::1", false},
            {"fec0::1", false},
            {"fc00::1", false},
            {"fd12:3456::1", false},
            {"ff02::1", false},
            {"2001:db8::1", false},
            {"100::1", false},
            {"::ffff:127.0.0.1", false},
            {"::ffff:10.0.0.1", false},
            {"::ffff:8.8.8.8", true},
            {"::127.0.0.1", false},
            {"::8.8.8.8", true},
            {"64:ff9b::7f00:1", false},
            {"64:ff9b::a9fe:a9fe", false},
            {"64:ff9b::808:808", true},
            {"2002:7f00:1::1", false},
            {"2002:c0a8:101::1", false},
            {"2002:808:808::1", true},
        };
        // Each address doubles as its row name, so a failure names the address.
        for (const auto &[address, expected] : rows)
            QTest::newRow(address) << QString::fromLatin1(address) << expected;
    }

    void isPublic()
    {
        QFETCH(QString, address);
        QFETCH(bool, expected);
        const QHostAddress parsed(address);
        // A row that does not parse fails here rather than being judged as a null address, which
        // could otherwise match an expected false.
        QVERIFY2(!parsed.isNull(), qPrintable(address));
        QCOMPARE(AddressFilter::isPublic(parsed), expected);
    }

    // A host written in any spelling of an IPv4 address is judged as the address it means,
    // and refused without a lookup.
    void urlHostSpellings_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("address");

        QTest::newRow("decimal") << "http://2130706433/"
                                 << "127.0.0.1";
        QTest::newRow("octal") << "http://0177.0.0.1/"
                               << "127.0.0.1";
        QTest::newRow("octal, one number") << "http://017700000001/"
                                           << "127.0.0.1";
        QTest::newRow("hex parts") << "http://0x7f.0.0.1/"
                                   << "127.0.0.1";
        QTest::newRow("hex, one number") << "http://0x7f000001/"
                                         << "127.0.0.1";
        QTest::newRow("short") << "http://127.1/"
                               << "127.0.0.1";
        QTest::newRow("short, three parts") << "http://10.0.1/"
                                            << "10.0.0.1";
        QTest::newRow("leading zeros") << "http://127.0.0.01/"
                                       << "127.0.0.1";
        QTest::newRow("zero") << "http://0/"
                              << "0.0.0.0";
        QTest::newRow("metadata, decimal") << "http://2852039166/"
                                           << "169.254.169.254";
        QTest::newRow("mapped IPv6") << "http://[::ffff:127.0.0.1]/"
                                     << "::ffff:127.0.0.1";
        QTest::newRow("mapped IPv6, hex") << "http://[::ffff:7f00:1]/"
                                          << "::ffff:127.0.0.1";
        QTest::newRow("IPv6 loopback") << "http://[::1]:8080/"
                                       << "::1";
    }

    void urlHostSpellings()
    {
        QFETCH(QString, url);
        QFETCH(QString, address);
        // StrictMode keeps QUrl from tolerating a malformed URL, so isValid below checks the
        // spelling as written.
        const QUrl parsed(url, QUrl::StrictMode);
        QVERIFY(parsed.isValid());
        const QHostAddress literal = AddressFilter::literalHost(parsed.host());
        QCOMPARE(literal, QHostAddress(address));
        QVERIFY(!AddressFilter::isPublic(literal));
        // the raw spelling, had QUrl kept it, reads the same
        const QString raw = url.section(QLatin1Char('/'), 2, 2).section(QLatin1Char(':'), 0, 0);
        if (!raw.startsWith(QLatin1Char('[')))
            QCOMPARE(AddressFilter::literalHost(raw), QHostAddress(address));
        // The callback must run before check returns: called is read right after, with no event
        // loop run in between.
        QObject context;
        bool called = false;
        AddressPolicy::publicOnly().check(parsed, &context, [&](bool allowed) {
            called = true;
            QVERIFY(!allowed);
        });
        QVERIFY(called); // decided at once: nothing was looked up
    }

    void policy_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");

        // the server's own origins (below) stay reachable, by any spelling of their host
        QTest::newRow("server") << "http://127.0.0.1:8000/demo/pages/x" << true;
        QTest::newRow("server, decimal host") << "http://2130706433:8000/x" << true;
        // Settings gives this host in upper case and with no port; the row passes only if hosts
        // compare without case and the https default port fills in.
        QTest::newRow("asset origin, default port") << "https://assets.zarvi.test/app/x.png" << true;
        QTest::newRow("maps origin") << "http://127.0.0.1:8001/maps/api/staticmap" << true;
        // the same machine on another port or scheme is not the server
        QTest::newRow("another port") << "http://127.0.0.1:8002/" << false;
        QTest::newRow("another scheme") << "https://127.0.0.1:8000/" << false;
        // The same machine, but the mapped IPv6 form is not taken as the server's host and, being
        // non-public, is refused.
        QTest::newRow("server address as mapped IPv6") << "http://[::ffff:127.0.0.1]:8000/" << false;
        QTest::newRow("private") << "http://192.168.0.1/" << false;
        QTest::newRow("public literal") << "http://8.8.8.8/" << true;
        QTest::newRow("public IPv6 literal") << "https://[2001:4860:4860::8888]/" << true;
        // a name is resolved, and refused when any of its addresses is not public
        QTest::newRow("name resolving to loopback") << "http://localhost:8000/" << false;
    }

    void policy()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        // The origins are set before the policy is asked; the server, asset and maps rows depend
        // on them.
        Settings settings;
        settings.serverUrl = QStringLiteral("http://127.0.0.1:8000");
        settings.assetUrl = QStringLiteral("https://ASSETS.zarvi.test/app");
        settings.mapsUrl = QStringLiteral("http://127.0.0.1:8001");
        Settings::setCurrent(settings);
        const std::optional<bool> seen = verdict(AddressPolicy::publicOrServer(), QUrl(url));
        // Default settings go back before the comparison, since a failing QCOMPARE returns at once
        // and would otherwise leave these origins in place for later tests.
        Settings::setCurrent(Settings());
        QCOMPARE(seen, std::optional<bool>(allowed));
    }

    void anywhereAllowsEverything()
    {
        // anywhere lets even a loopback port through.
        QCOMPARE(verdict(AddressPolicy::anywhere(), QUrl(QStringLiteral("http://127.0.0.1:1/"))),
                 std::optional<bool>(true));
        // A publicOnly policy that trusts one localhost URL lets a second URL with the same
        // scheme, host and port through, though localhost on its own is refused after lookup.
        QCOMPARE(verdict(AddressPolicy::publicOnly().trusting(QUrl(QStringLiteral("http://localhost:1/x"))),
                         QUrl(QStringLiteral("http://localhost:1/y"))),
                 std::optional<bool>(true));
    }
};

// A console application object without GUI is enough; its event loop is what verdict's qWait
// spins.
QTEST_GUILESS_MAIN(TestAddressFilter)
#include "test_address_filter.moc"
