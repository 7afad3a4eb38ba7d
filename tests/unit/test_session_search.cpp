// The session search over the active list and the queues loaded from a real sandbox.

#include "app/service_registry.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/holding_sessions_controller.h"
#include "controllers/session_search.h"
#include "net/api_client.h"
#include "net/secure_store.h"
#include "sandbox_process.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Collects the ids of a session list in list order, so a whole result, repeats included, can be
// checked with one QCOMPARE against an expected ordering.
QList<qint64> ids(const ObservableList<QSharedPointer<Session>> &list)
{
    QList<qint64> out;
    for (const auto &s : list)
        out << s->id();
    return out;
}

} // namespace

// Each test runs against a sandbox reset to its demo data, so every expected id list below depends
// on that fixture and on the display order the controllers apply.
class TestSessionSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void opensWithEverySessionActiveFirst();
    void matchRule_data();
    void matchRule();
    void namesBeyondLatin1_data();
    void namesBeyondLatin1();
    void sessionInBothListsAppearsTwice();
    void resultsAreASnapshotOfTheSameObjects();
    void typingRunsOneSearchWithTheLastText();

private:
    // Started once for the whole case in initTestCase and reset at the start of every test in
    // init, so one test's changes never reach the next.
    SandboxProcess m_sandbox;
    // Only the registry is deleted in cleanup; the controller pointers below are taken from it in
    // init and reassigned in the next init.
    ServiceRegistry *m_registry = nullptr;
    ActiveSessionsController *m_active = nullptr;
    HoldingSessionsController *m_holding = nullptr;
};

void TestSessionSearch::initTestCase()
{
    // QVERIFY2 reports the sandbox's own error text; a failure here stops the whole case rather
    // than each test.
    QVERIFY2(m_sandbox.start(), qPrintable(m_sandbox.error()));
}

void TestSessionSearch::init()
{
    // The reset comes before the login, so the token is issued against the fresh data set.
    QVERIFY(m_sandbox.reset());
    const QString token = m_sandbox.login(QStringLiteral("operador@zarvi.dev"));
    QVERIFY(!token.isEmpty());
    m_registry = new ServiceRegistry;
    // An in-memory store holds the token for the test; the write is awaited so the token is in
    // place before the client is built with this store.
    auto *store = m_registry->put<SecureStore>(new MemorySecureStore);
    testsupport::await(store->write(QStringLiteral("token"), token));
    m_registry->put(new ApiClient(m_sandbox.baseUrl(), store, 10));
    m_active = m_registry->put(new ActiveSessionsController(*m_registry));
    m_holding = m_registry->put(new HoldingSessionsController(*m_registry));
    // Both loads are awaited, so every test starts with both lists filled; the check below then
    // pins the active order that later expectations rely on.
    testsupport::await(m_active->getActiveSessions());
    testsupport::await(m_holding->getHoldingSessions());
    // Display order of the demo desk: pinned 101 and 106, then by newest message.
    QCOMPARE(ids(*m_active->sessions()), (QList<qint64>{101, 106, 112, 111, 110, 109, 108, 107, 105, 104, 103, 102}));
}

void TestSessionSearch::cleanup()
{
    delete m_registry;
    m_registry = nullptr;
}

void TestSessionSearch::opensWithEverySessionActiveFirst()
{
    // With no query yet the search lists everything: the twelve active sessions in their display
    // order, then the holding sessions queue by queue, as the trailing comments mark.
    SessionSearch search(*m_registry);
    QCOMPARE(ids(*search.results()),
             (QList<qint64>{101, 106, 112, 111, 110, 109, 108, 107, 105, 104, 103, 102, // active
                            202, 203, 204, 201, 205, 206, 207, 208, 209}));             // Vendas, Suporte, Financeiro
    // Searching asks the server nothing.
    for (const QJsonValue &r : m_sandbox.requests())
        QVERIFY(!r.toObject().value(QStringLiteral("path")).toString().contains(QLatin1String("search")));
}

void TestSessionSearch::matchRule_data()
{
    // Each row pairs a query with the exact ids found, in order; an empty list means no result.
    QTest::addColumn<QString>("query");
    QTest::addColumn<QList<qint64>>("found");
    QTest::newRow("name, lower case") << "maria" << QList<qint64>{101};
    QTest::newRow("name, capitals") << "MARIA" << QList<qint64>{101};
    // Active matches keep the active list's display order, then each queue's matches follow in
    // their own order, so 202 comes before 206 and 207.
    QTest::newRow("active first, then queue by queue") << "ar" << QList<qint64>{101, 109, 108, 102, 202, 206, 207};
    QTest::newRow("same, in capitals") << "AR" << QList<qint64>{101, 109, 108, 102, 202, 206, 207};
    // The phone number is matched as a substring, not only at its start: these four digits sit
    // inside the numbers of four active sessions and of no waiting one.
    QTest::newRow("digits inside a number") << "4321" << QList<qint64>{101, 107, 104, 102};
    QTest::newRow("number prefix across both lists") << "55119" << QList<qint64>{101, 107, 104, 102, 202, 205, 208};
    // Case is folded but accents are not, so the unaccented query finds nothing while the accented
    // one on the next row finds 112.
    QTest::newRow("accents are not folded") << "patricia" << QList<qint64>{};
    QTest::newRow("accented query") << "patrícia" << QList<qint64>{112};
    // Case folding covers accented capitals too, so this query still finds 209.
    QTest::newRow("accented capitals") << "OTÁVIO" << QList<qint64>{209};
    QTest::newRow("nothing matches") << "zzz" << QList<qint64>{};
}

void TestSessionSearch::matchRule()
{
    QFETCH(QString, query);
    QFETCH(QList<qint64>, found);
    SessionSearch search(*m_registry);
    // getSessions runs the search at once, unlike setQuery, so results() can be read straight
    // after.
    search.getSessions(query);
    QCOMPARE(ids(*search.results()), found);
}

void TestSessionSearch::namesBeyondLatin1_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("found");
    // Folding must cover capitals outside Latin-1: the name is in capitals, the query in lower
    // case.
    QTest::newRow("Polish capitals") << QStringLiteral("ŁUKASZ ŻÓŁW") << QStringLiteral("łukasz żółw") << true;
    QTest::newRow("Greek") << QStringLiteral("ΣΟΦΙΑ") << QStringLiteral("σοφια") << true;
    // A 200-character prefix makes the name long; the match must still be found at its end.
    QTest::newRow("long Latin-1 name") << QString(200, QLatin1Char('x')) + QStringLiteral("JOSÉ")
                                       << QStringLiteral("josé") << true;
    // The Latin-1 name does not contain the query's ł, so no folding maps ł onto l; the row
    // expects no result.
    QTest::newRow("Latin-1 name, query beyond it") << QStringLiteral("Lukasz") << QStringLiteral("łukasz") << false;
}

void TestSessionSearch::namesBeyondLatin1()
{
    QFETCH(QString, name);
    QFETCH(QString, query);
    QFETCH(bool, found);
    // Id 900 lies outside the fixture's ids, so the result is either exactly {900} or empty,
    // whatever else the lists hold.
    Session::Fields f;
    f.id = 900;
    f.costumer = QSharedPointer<Costumer>::create(900, name, QStringLiteral("5511900000000"), QString());
    f.status = QStringLiteral("active");
    f.createdAt = QStringLiteral("2026-12-16T08:00:00Z");
    // Added to the active list only, so any match comes from the active side.
    m_active->addSession(QSharedPointer<Session>::create(f));
    SessionSearch search(*m_registry);
    search.getSessions(query);
    QCOMPARE(ids(*search.results()), found ? QList<qint64>{900} : QList<qint64>{});
}

void TestSessionSearch::sessionInBothListsAppearsTwice()
{
    // Department 1, first session; the id check on the next line makes a fixture change fail here
    // rather than in the search.
    const auto waiting = m_holding->departments()->at(1)->sessions()->at(0); // 201, João Pereira
    QCOMPARE(waiting->id(), 201);
    // The same shared pointer now sits in both lists; the search does not drop duplicates, so it
    // appears once from each side.
    m_active->addSession(waiting);
    SessionSearch search(*m_registry);
    search.getSessions(QStringLiteral("joão"));
    QCOMPARE(ids(*search.results()), (QList<qint64>{201, 201}));
    // Both entries are the same object, not two copies.
    QCOMPARE(search.results()->at(0), search.results()->at(1));
}

void TestSessionSearch::resultsAreASnapshotOfTheSameObjects()
{
    SessionSearch search(*m_registry);
    search.getSessions(QStringLiteral("maria"));
    // The result holds the very object the active list holds.
    QCOMPARE(search.results()->at(0), m_active->sessions()->at(0));
    // Removing the session from the active list does not change results already produced: they
    // stay as they were until the next search.
    m_active->removeActiveSession(101);
    QCOMPARE(ids(*search.results()), QList<qint64>{101});
    // A renamed customer is found by the next search, through the live record.
    m_active->sessions()->at(0)->costumerPtr()->setName(QStringLiteral("Maria Nova"));
    search.getSessions(QStringLiteral("maria"));
    // Only 106 is found: 101 has left the active list, and 106 now matches through the changed
    // name.
    QCOMPARE(ids(*search.results()), QList<qint64>{106});
}

void TestSessionSearch::typingRunsOneSearchWithTheLastText()
{
    SessionSearch search(*m_registry);
    // Records each emission of searched, whose first argument is the text that was searched.
    QSignalSpy searched(&search, &SessionSearch::searched);
    // Three calls in a row stand for keystrokes; each replaces the query before any search has
    // run.
    for (const QString &text : {QStringLiteral("m"), QStringLiteral("ma"), QStringLiteral("mar")})
        search.setQuery(text);
    QCOMPARE(search.query(), QStringLiteral("mar"));
    // Right after the last call a search is scheduled but has not run.
    QVERIFY(search.searchPending());
    QCOMPARE(searched.count(), 0); // nothing runs while typing
    // Waits up to ten seconds for exactly one emission: three setQuery calls lead to a single
    // search, not three.
    QTRY_COMPARE_WITH_TIMEOUT(searched.count(), 1, 10000);
    // The search that ran used the last text, not an earlier one.
    QCOMPARE(searched.at(0).at(0).toString(), QStringLiteral("mar"));
    QVERIFY(!search.searchPending());
    // "mar": Maria (101), Camila Martins (108), Marcelo Pinto (207).
    QCOMPARE(ids(*search.results()), (QList<qint64>{101, 108, 207}));
}

QTEST_MAIN(TestSessionSearch)
#include "test_session_search.moc"
