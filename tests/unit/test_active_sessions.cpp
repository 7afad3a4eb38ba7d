// The active sessions list against a real sandbox: loading, the ordering rule, add and remove.

#include "app/service_registry.h"
#include "controllers/active_sessions_controller.h"
#include "net/api_client.h"
#include "net/secure_store.h"
#include "sandbox_process.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

namespace {

// The load request is expected on this path; requestsTo() filters the sandbox's request log by it.
const QString kActivePath = QStringLiteral("/app/operator/active-sessions");

// Builds a minimal active session; when lastMessageId is given it becomes a text message from the
// customer, its other fields fixed filler.
QSharedPointer<Session> makeSession(qint64 id, bool pinned, std::optional<qint64> lastMessageId, qint64 costumerId = 0)
{
    Session::Fields f;
    f.id = id;
    // The customer is named "C" plus the id here; parseSessions overwrites the name with the
    // letter from the spec.
    f.costumer = QSharedPointer<Costumer>::create(costumerId, QStringLiteral("C%1").arg(id), QString(), QString());
    f.status = QStringLiteral("active");
    f.createdAt = QStringLiteral("2026-12-16T08:00:00Z");
    f.isFixed = pinned;
    if (lastMessageId) {
        Message::Fields m;
        m.id = *lastMessageId;
        m.from = QStringLiteral("costumer");
        m.type = QStringLiteral("text");
        m.status = QStringLiteral("0");
        f.lastMessage = QSharedPointer<Message>::create(m);
    }
    return QSharedPointer<Session>::create(f);
}

// "A:p" pinned without message, "B:10" last message 10, "E:p7" pinned with message 7, "C:-" none.
// The id of a session is its position in the text, its name is kept on the customer.
QList<QSharedPointer<Session>> parseSessions(const QString &spec)
{
    QList<QSharedPointer<Session>> out;
    qint64 id = 1;
    for (const QString &item : spec.split(QLatin1Char(','))) {
        const QString name = item.section(QLatin1Char(':'), 0, 0);
        // section(':', 1) is empty when the item has no colon, so a bare "A" makes an unpinned
        // session with no message.
        QString rest = item.section(QLatin1Char(':'), 1);
        // A leading 'p' marks the session pinned and is stripped, so "p7" leaves "7", while "p"
        // and "p-" leave no message.
        const bool pinned = rest.startsWith(QLatin1Char('p'));
        if (pinned)
            rest.remove(0, 1);
        std::optional<qint64> last;
        // Both an empty rest and "-" mean no last message; any other text is read with toLongLong.
        if (!rest.isEmpty() && rest != QLatin1String("-"))
            last = rest.toLongLong();
        // Ids run 1, 2, 3 in spec order, so in "A:p,B:10" A gets id 1 and B gets id 2.
        auto s = makeSession(id++, pinned, last);
        s->costumerPtr()->setName(name);
        out.append(s);
    }
    return out;
}

// Renders a list as customer names, so expected orders read like the spec letters, e.g.
// "A,E,D,B,C".
QString names(const SessionList &list)
{
    QStringList out;
    for (const auto &s : list)
        out << s->costumerPtr()->name();
    return out.join(QLatin1Char(','));
}

QList<qint64> ids(const SessionList &list)
{
    QList<qint64> out;
    for (const auto &s : list)
        out << s->id();
    return out;
}

} // namespace

// All tests share one sandbox process; init() resets it and logs in again before each test, and a
// fresh controller is built every time.
class TestActiveSessions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void startsEmptyAndNotLoaded();
    void loadSendsOneJsonCallAndSortsTheAnswer();
    void sortRule_data();
    void sortRule();
    void sortNotifiesEvenWhenNothingMoves();
    void newLastMessageMovesTheSession();
    void unpinnedSessionJoinsTheOthersByMessageId();
    void addedSessionStaysOnTopUntilTheNextSort();
    void sortsAfterChangesMatchAFreshSort_data();
    void sortsAfterChangesMatchAFreshSort();
    void sortAfterOneMessageSignalsLikeAFullSort();
    void sessionsReplacedBetweenSortsAreHeard();
    void aSessionMadeWhereADestroyedOneStoodIsHeard();
    void loadOnlyWhenEmptyOrForced_data();
    void loadOnlyWhenEmptyOrForced();
    void failedLoadKeepsTheList_data();
    void failedLoadKeepsTheList();
    void removeById_data();
    void removeById();
    void removeByCostumerIdRemovesEveryMatchInOrder();

private:
    ActiveSessionsController *makeController(const QString &baseUrl);
    QList<QJsonObject> requestsTo(const QString &path);

    SandboxProcess m_sandbox;
    QString m_token;
    ServiceRegistry *m_registry = nullptr;
    ActiveSessionsController *m_controller = nullptr;
};

void TestActiveSessions::initTestCase()
{
    QVERIFY2(m_sandbox.start(), qPrintable(m_sandbox.error()));
}

// Rebuilds the whole registry so a test can point the controller at another base URL. The old
// registry goes first, taking the old controller with it, so callers must take the returned
// pointer.
ActiveSessionsController *TestActiveSessions::makeController(const QString &baseUrl)
{
    delete m_registry;
    m_registry = new ServiceRegistry;
    auto *store = m_registry->put<SecureStore>(new MemorySecureStore);
    // await blocks until the write completes, so the token is stored before ApiClient can send
    // anything.
    testsupport::await(store->write(QStringLiteral("token"), m_token));
    m_registry->put(new ApiClient(baseUrl, store, 10));
    return m_registry->put(new ActiveSessionsController(*m_registry));
}

void TestActiveSessions::init()
{
    // Request counts in the tests start from here, which relies on reset clearing the sandbox's
    // request log.
    QVERIFY(m_sandbox.reset());
    m_token = m_sandbox.login(QStringLiteral("operador@zarvi.dev"));
    QVERIFY(!m_token.isEmpty());
    m_controller = makeController(m_sandbox.baseUrl());
}

void TestActiveSessions::cleanup()
{
    // Only the registry is deleted; the controller pointer is just cleared along with it.
    delete m_registry;
    m_registry = nullptr;
    m_controller = nullptr;
}

QList<QJsonObject> TestActiveSessions::requestsTo(const QString &path)
{
    QList<QJsonObject> out;
    // Keeps the order of the log, so the first entry is the earliest request to that path.
    for (const QJsonValue &r : m_sandbox.requests())
        if (r.toObject().value(QStringLiteral("path")).toString() == path)
            out << r.toObject();
    return out;
}

void TestActiveSessions::startsEmptyAndNotLoaded()
{
    QCOMPARE(m_controller->sessions()->size(), 0);
    QCOMPARE(m_controller->sessionsLoaded(), false);
}

void TestActiveSessions::loadSendsOneJsonCallAndSortsTheAnswer()
{
    // The spy is set up before the load so that its single sessionsLoadedChanged emission is
    // counted.
    QSignalSpy loaded(m_controller, &ActiveSessionsController::sessionsLoadedChanged);
    SessionList *list = testsupport::await(m_controller->getActiveSessions());
    QCOMPARE(list, m_controller->sessions());
    QCOMPARE(m_controller->sessionsLoaded(), true);
    QCOMPARE(loaded.count(), 1);

    // Operator 7 holds sessions 101-112 of the demo desk.
    QList<qint64> got = ids(*list);
    // Sorted by id here only because the list itself is in display order.
    std::sort(got.begin(), got.end());
    QList<qint64> want;
    for (qint64 id = 101; id <= 112; ++id)
        want << id;
    QCOMPARE(got, want);

    const auto requests = requestsTo(kActivePath);
    QCOMPARE(requests.size(), 1);
    const QJsonObject r = requests.first();
    QCOMPARE(r.value(QStringLiteral("method")).toString(), QStringLiteral("GET"));
    // An empty query and body: the load is a plain GET with nothing appended.
    QCOMPARE(r.value(QStringLiteral("query")).toString(), QString());
    QCOMPARE(r.value(QStringLiteral("body")).toString(), QString());
    QHash<QString, QString> headers;
    // The log stores each header as a [name, value] pair; they are folded into a hash keyed by the
    // name as logged.
    for (const QJsonValue &h : r.value(QStringLiteral("headers")).toArray())
        headers.insert(h.toArray().at(0).toString(), h.toArray().at(1).toString());
    // The log keeps no token; the operator it belonged to shows the right one was sent.
    QCOMPARE(headers.value(QStringLiteral("authorization")), QStringLiteral("Bearer [redacted]"));
    QCOMPARE(r.value(QStringLiteral("operator_id")).toInt(), 7);
    QCOMPARE(headers.value(QStringLiteral("accept")), QStringLiteral("application/json"));
    // The content-type header is expected even on this bodyless GET.
    QCOMPARE(headers.value(QStringLiteral("content-type")), QStringLiteral("application/json"));

    // The loaded list is in display order: the pinned ones (101 and 106 in the demo desk) lead,
    // then last message ids never grow, sessions without messages at the end.
    int i = 0;
    // i stops at the first unpinned session, which must be at index 2.
    while (i < list->size() && list->at(i)->isFixed())
        ++i;
    QCOMPARE(i, 2);
    for (int j = i; j < list->size(); ++j)
        QVERIFY(!list->at(j)->isFixed());
    // Only neighbours are compared: no session with a message may follow one without, and ids may
    // stay equal but never grow.
    for (int j = i + 1; j < list->size(); ++j) {
        const Message *prev = list->at(j - 1)->lastMessagePtr();
        const Message *cur = list->at(j)->lastMessagePtr();
        QVERIFY2(prev || !cur, "a session without messages stands before one with");
        if (prev && cur)
            QVERIFY(prev->id() >= cur->id());
    }
}

void TestActiveSessions::sortRule_data()
{
    // Each row holds a parseSessions spec before the sort and the expected names after it.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // A and E are pinned and keep their order A,E; then D 25 and B 10; C has no message and comes
    // last.
    QTest::newRow("pinned first, then newest message, none last") << "A:p,B:10,C:-,D:25,E:p"
                                                                  << "A,E,D,B,C";
    QTest::newRow("pinned keep their order whatever their messages") << "P:p1,Q:p99,R:p-"
                                                                     << "P,Q,R";
    // Z 7, W 6, X 5 by message id regardless of position; Y has none and comes last.
    QTest::newRow("greater id first, not list order") << "X:5,Y:-,Z:7,W:6"
                                                      << "Z,W,X,Y";
    QTest::newRow("a pinned session without messages still leads") << "A:30,B:p-"
                                                                   << "B,A";
    QTest::newRow("empty slots sink below every message") << "N:-,M:1"
                                                          << "M,N";
    // E with 20 jumps above B 9 but stays below the pinned A; the others keep their relative
    // order.
    QTest::newRow("one stray moves up") << "A:p,B:9,C:8,D:7,E:20,F:6"
                                        << "A,E,B,C,D,F";
    // B with 1 drops to just above E, which has no message: C 9, D 8, F 7, B 1, E.
    QTest::newRow("one stray moves down") << "A:p,B:1,C:9,D:8,E:-,F:7"
                                          << "A,C,D,F,B,E";
    // Far from any order: every pair inverted.
    QStringList reversed, sorted;
    // S1 has message id 1 and S60 has 60, ascending, so the expected order runs from S60 down to
    // S1.
    for (int i = 1; i <= 60; ++i) {
        reversed << QStringLiteral("S%1:%1").arg(i);
        sorted.prepend(QStringLiteral("S%1").arg(i));
    }
    QTest::newRow("reversed") << reversed.join(QLatin1Char(',')) << sorted.join(QLatin1Char(','));
    // Two runs each in order, interleaved by value: one stray place, but too many moves to
    // insert them one by one.
    QStringList runs;
    QStringList merged;
    // The E run holds ids 1000, 998 down to 882 and the O run holds 999, 997 down to 881; each is
    // already descending, so the result alternates E0, O0, E1, O1.
    for (int i = 0; i < 60; ++i)
        runs << QStringLiteral("E%1:%2").arg(i).arg(1000 - 2 * i);
    for (int i = 0; i < 60; ++i)
        runs << QStringLiteral("O%1:%2").arg(i).arg(999 - 2 * i);
    for (int i = 0; i < 60; ++i)
        merged << QStringLiteral("E%1").arg(i) << QStringLiteral("O%1").arg(i);
    QTest::newRow("two interleaved runs") << runs.join(QLatin1Char(',')) << merged.join(QLatin1Char(','));
}

void TestActiveSessions::sortRule()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    // setItems fills the list directly, without a load, so only the sort is exercised.
    m_controller->sessions()->setItems(parseSessions(before));
    m_controller->sortSessionsByLastMessageId();
    QCOMPARE(names(*m_controller->sessions()), after);
}

void TestActiveSessions::sortNotifiesEvenWhenNothingMoves()
{
    m_controller->sessions()->setItems(parseSessions(QStringLiteral("A:p,D:25,B:10")));
    QSignalSpy changed(m_controller->sessions(), &ObservableListBase::changed);
    m_controller->sortSessionsByLastMessageId();
    QCOMPARE(names(*m_controller->sessions()), QStringLiteral("A,D,B"));
    // A was pinned and D 25 already led B 10, so nothing moved, yet at least one changed signal is
    // required.
    QVERIFY(changed.count() >= 1);
}

void TestActiveSessions::newLastMessageMovesTheSession()
{
    m_controller->sessions()->setItems(parseSessions(QStringLiteral("A:p,B:10,C:5,D:3")));
    m_controller->sortSessionsByLastMessageId();
    // After the first sort, row 3 is D: A pinned, then B 10, C 5, D 3.
    const QSharedPointer<Session> d = m_controller->sessions()->at(3);
    Message::Fields m;
    m.id = 20;
    m.from = QStringLiteral("costumer");
    m.type = QStringLiteral("text");
    m.status = QStringLiteral("0");
    // D's id rises to 20, above B's 10, so the next sort puts D first among the unpinned.
    d->setLastMessage(QSharedPointer<Message>::create(m));
    QCOMPARE(d->lastMessageId(), std::optional<qint64>(20));
    m_controller->sortSessionsByLastMessageId();
    QCOMPARE(names(*m_controller->sessions()), QStringLiteral("A,D,B,C"));
    // An empty pointer clears the last message, and D then sorts below every session that has one.
    d->setLastMessage({});
    QCOMPARE(d->lastMessageId(), std::nullopt);
    m_controller->sortSessionsByLastMessageId();
    QCOMPARE(names(*m_controller->sessions()), QStringLiteral("A,B,C,D"));
}

void TestActiveSessions::unpinnedSessionJoinsTheOthersByMessageId()
{
    m_controller->sessions()->setItems(parseSessions(QStringLiteral("A:p7,B:10,C:5")));
    m_controller->sortSessionsByLastMessageId();
    QCOMPARE(names(*m_controller->sessions()), QStringLiteral("A,B,C"));
    // Once unpinned, A competes by its message 7: below B 10 and above C 5, which gives B,A,C.
    m_controller->sessions()->at(0)->setIsFixed(false);
    m_controller->sortSessionsByLastMessageId();
    QCOMPARE(names(*m_controller->sessions()), QStringLiteral("B,A,C"));
}

void TestActiveSessions::addedSessionStaysOnTopUntilTheNextSort()
{
    m_controller->sessions()->setItems(parseSessions(QStringLiteral("A:p,B:10")));
    auto added = makeSession(99, false, std::nullopt);
    added->costumerPtr()->setName(QStringLiteral("N"));
    // addSession puts the session at row 0, even above pinned ones, and does not sort.
    m_controller->addSession(added);
    QCOMPARE(names(*m_controller->sessions()), QStringLiteral("N,A,B"));
    QCOMPARE(m_controller->sessions()->at(0), added);
    // No look-up by id: a second add of the same id is the caller's business.
    m_controller->addSession(added);
    QCOMPARE(m_controller->sessions()->size(), 4);
    // Removal takes every session with id 99, so both copies go and the next add leaves exactly
    // one; the sort then puts N, which has no message, last.
    m_controller->removeActiveSession(99);
    m_controller->addSession(added);
    m_controller->sortSessionsByLastMessageId();
    QCOMPARE(names(*m_controller->sessions()), QStringLiteral("A,B,N"));
}

namespace {

// The list's order as the rule gives it from the list as it stands: pinned sessions first as
// they stand, then the others by last message, newest first, none last, sessions of equal key
// keeping their order.
QString expectedOrder(const SessionList &list)
{
    QList<QSharedPointer<Session>> items = list.items();
    // stable_partition moves pinned sessions to the front in their own order; only the unpinned
    // tail is sorted after it.
    std::stable_partition(items.begin(), items.end(), [](const QSharedPointer<Session> &s) { return s->isFixed(); });
    // After the partition, this is where the unpinned tail starts, or end() when every session is
    // pinned.
    const auto firstUnpinned =
        std::find_if(items.begin(), items.end(), [](const QSharedPointer<Session> &s) { return !s->isFixed(); });
    std::stable_sort(firstUnpinned, items.end(),
                     [](const QSharedPointer<Session> &a, const QSharedPointer<Session> &b) {
                         const auto x = a->lastMessageId();
                         const auto y = b->lastMessageId();
                         // A session with a message ranks above one without; two without compare
                         // equal, so stable_sort leaves them in place.
                         if (x.has_value() != y.has_value())
                             return x.has_value();
                         // Higher id first; equal ids compare equal and keep their order.
                         return x.value_or(0) > y.value_or(0);
                     });
    QStringList out;
    for (const auto &s : items)
        out << s->costumerPtr()->name();
    return out.join(QLatin1Char(','));
}

QSharedPointer<Message> messageWithId(qint64 id)
{
    Message::Fields m;
    m.id = id;
    m.from = QStringLiteral("costumer");
    m.type = QStringLiteral("text");
    m.status = QStringLiteral("0");
    return QSharedPointer<Message>::create(m);
}

} // namespace

// Steps, separated by ";": "B=25" gives B a last message with id 25, "B=-" takes it away,
// "B=p" / "B=u" pins / unpins B, "+N:12" adds a new session N (last message 12, or none
// without ":12") at the top, "+B" adds B's own object a second time, "-B" removes B by id,
// "B>N:12" replaces B's row with a new session N, "*" sorts and compares with the rule.
void TestActiveSessions::sortsAfterChangesMatchAFreshSort_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("steps");
    // Traced: A,B,C,D,E; D=20 gives A,D,B,C,E; B=21 gives A,B,D,C,E; E=22 gives A,E,B,D,C; E=23
    // moves nothing.
    QTest::newRow("one message at a time moves one session up") << "A:p,B:9,C:8,D:7,E:6"
                                                                << "*;D=20;*;B=21;*;E=22;*;E=23;*";
    // Pinned sessions ignore messages, so neither B=50 nor A losing its message changes the lead
    // A,B.
    QTest::newRow("a pinned session's message moves nothing") << "A:p3,B:p,C:9,D:8"
                                                              << "*;B=50;*;A=-;*";
    QTest::newRow("a session losing its message sinks below the others") << "A:9,B:8,C:-,D:7,E:-"
                                                                         << "*;A=-;*;D=-;*;C=1;*";
    QTest::newRow("equal keys keep their order") << "A:9,B:5,C:5,D:3,E:-,F:-"
                                                 << "*;D=5;*;A=5;*;C=-;*;F=9;*;B=-;*";
    QTest::newRow("two messages before one sort") << "A:9,B:8,C:7,D:6"
                                                  << "*;C=30;D=31;*;A=1;B=2;*";
    QTest::newRow("pinned and unpinned between sorts") << "A:9,B:8,C:7"
                                                       << "*;B=p;*;C=20;*;B=u;*;B=21;*";
    QTest::newRow("sessions added and removed between sorts") << "A:9,B:8,C:7,D:6"
                                                              << "*;+N:50;*;-C;D=60;*;+M;*;M=70;*;A>R:65;*;R=1;*";
    // +B lists B's own object twice, so both rows move with B's message, and -B removes both
    // because removal goes by id.
    QTest::newRow("a session listed twice") << "A:9,B:8,C:7"
                                            << "*;+B;*;B=70;*;C=71;*;-B;*;A=72;*";
    // List edits follow message changes with no sort in between, so one sort must account for
    // both.
    QTest::newRow("a change and no sort before the list changes") << "A:9,B:8,C:7,D:6"
                                                                  << "*;C=50;-D;*;B=51;+E:1;*";
}

void TestActiveSessions::sortsAfterChangesMatchAFreshSort()
{
    QFETCH(QString, start);
    QFETCH(QString, steps);
    SessionList *list = m_controller->sessions();
    list->setItems(parseSessions(start));
    // Maps spec names to session objects so the steps can still reach them after they move.
    QHash<QString, QSharedPointer<Session>> byName;
    for (const auto &s : *list)
        byName.insert(s->costumerPtr()->name(), s);
    // Added sessions get ids from 100 up, apart from the 1-based ids of the start spec.
    qint64 nextId = 100;
    const auto added = [&](const QString &spec) {
        const QString name = spec.section(QLatin1Char(':'), 0, 0);
        const QString last = spec.section(QLatin1Char(':'), 1);
        auto s = makeSession(nextId++, false, last.isEmpty() ? std::nullopt : std::optional<qint64>(last.toLongLong()));
        s->costumerPtr()->setName(name);
        byName.insert(name, s);
        return s;
    };
    for (const QString &step : steps.split(QLatin1Char(';'))) {
        if (step == QLatin1String("*")) {
            // The expectation is taken from the list before the sort, because the sort rearranges
            // it.
            const QString expected = expectedOrder(*list);
            m_controller->sortSessionsByLastMessageId();
            QCOMPARE(names(*list), expected);
            // Look-ups answer with the first session of that id in the new order.
            for (int row = 0; row < list->size(); ++row) {
                const qint64 id = list->at(row)->id();
                int first = 0;
                // first is the earliest row with this id; when a session is listed twice, both
                // rows must resolve to that first one.
                while (list->at(first)->id() != id)
                    ++first;
                QCOMPARE(m_controller->findSession(id), list->at(first));
            }
            // An id that no session has must find nothing.
            QVERIFY(!m_controller->findSession(424242));
        } else if (step.startsWith(QLatin1Char('+'))) {
            const QString spec = step.mid(1);
            // A known name adds that same object again; an unknown one creates a new session.
            m_controller->addSession(byName.contains(spec) ? byName.value(spec) : added(spec));
        } else if (step.startsWith(QLatin1Char('-'))) {
            QVERIFY(m_controller->removeActiveSession(byName.value(step.mid(1))->id()));
        } else if (step.contains(QLatin1Char('>'))) {
            // The row is found by object identity, and replace swaps in the new session without
            // sorting.
            const int row = list->items().indexOf(byName.value(step.section(QLatin1Char('>'), 0, 0)));
            QVERIFY(row >= 0);
            list->replace(row, added(step.section(QLatin1Char('>'), 1)));
        } else {
            const QSharedPointer<Session> s = byName.value(step.section(QLatin1Char('='), 0, 0));
            QVERIFY2(s, qPrintable(step));
            const QString value = step.section(QLatin1Char('='), 1);
            if (value == QLatin1String("p") || value == QLatin1String("u"))
                s->setIsFixed(value == QLatin1String("p"));
            else
                s->setLastMessage(value == QLatin1String("-") ? QSharedPointer<Message>()
                                                              : messageWithId(value.toLongLong()));
        }
    }
}

// Readers of the list cannot tell the sort after one message from a full sort.
void TestActiveSessions::sortAfterOneMessageSignalsLikeAFullSort()
{
    SessionList *list = m_controller->sessions();
    QStringList seen;
    connect(list, &QAbstractItemModel::layoutAboutToBeChanged, this,
            [&] { seen << QStringLiteral("aboutToChangeLayout"); });
    connect(list, &QAbstractItemModel::layoutChanged, this, [&] { seen << QStringLiteral("layoutChanged"); });
    connect(list, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex &top, const QModelIndex &bottom) {
        seen << QStringLiteral("dataChanged %1-%2").arg(top.row()).arg(bottom.row());
    });
    connect(list, &ObservableListBase::changed, this, [&] { seen << QStringLiteral("changed"); });
    connect(list, &QAbstractItemModel::modelReset, this, [&] { seen << QStringLiteral("reset"); });
    // Every sort, whatever it moves, must emit this exact sequence: a layout change, changed, one
    // dataChanged over all four rows, then changed again.
    const QStringList sortSignals{QStringLiteral("aboutToChangeLayout"), QStringLiteral("layoutChanged"),
                                  QStringLiteral("changed"), QStringLiteral("dataChanged 0-3"),
                                  QStringLiteral("changed")};

    list->setItems(parseSessions(QStringLiteral("A:p,B:9,C:8,D:7")));
    // Clears what setItems emitted, so only the sort's own signals are compared.
    seen.clear();
    m_controller->sortSessionsByLastMessageId(); // reads every session
    QCOMPARE(seen, sortSignals);
    // A persistent index on D's row checks that the layout change carries indexes to their new
    // rows.
    const QPersistentModelIndex dRow(list->index(3));
    seen.clear();
    list->at(3)->setLastMessage(messageWithId(20));
    m_controller->sortSessionsByLastMessageId(); // moves D alone
    QCOMPARE(seen, sortSignals);
    QCOMPARE(names(*list), QStringLiteral("A,D,B,C"));
    QCOMPARE(dRow.row(), 1); // a view's index follows the row
    seen.clear();
    // Row 1 is D after the last sort; at 21 it still leads the unpinned, so nothing moves, yet the
    // signals must be the same.
    list->at(1)->setLastMessage(messageWithId(21));
    m_controller->sortSessionsByLastMessageId(); // nothing to move
    QCOMPARE(seen, sortSignals);
}

// A reload with the same sessions keeps listening to them; a session object that replaced
// another is listened to as well: otherwise a change to it would go unheard and the re-sort
// after another single change would leave it out of place.
// A list holding the same addresses as the last sort is not always the same sessions: one
// destroyed in between may have left its address to a new one, which must be watched.
void TestActiveSessions::aSessionMadeWhereADestroyedOneStoodIsHeard()
{
    SessionList *list = m_controller->sessions();
    QList<QSharedPointer<Session>> sessions = parseSessions(QStringLiteral("A:9,B:8,C:7"));
    list->setItems(sessions);
    m_controller->sortSessionsByLastMessageId();
    QCOMPARE(names(*list), QStringLiteral("A,B,C"));

    // Only the address is kept, to compare with after C is freed; it is never dereferenced.
    const Session *old = sessions.at(2).data();
    // The list lets go of C first, so dropping it from sessions below releases its last reference.
    list->setItems(sessions.mid(0, 2));
    sessions.removeLast(); // C is destroyed here
    auto d = makeSession(4, false, 6);
    // The check means something only when the new session lands on C's address, so any other case
    // is skipped.
    if (d.data() != old)
        QSKIP("the allocator gave the new session another address");
    d->costumerPtr()->setName(QStringLiteral("D"));
    sessions.append(d);
    list->setItems(sessions);
    // D with 6 sorts below A 9 and B 8.
    m_controller->sortSessionsByLastMessageId();
    QCOMPARE(names(*list), QStringLiteral("A,B,D"));

    // Two changes: were D unheard, only B's would move.
    d->setLastMessage(messageWithId(30));
    sessions.at(1)->setLastMessage(messageWithId(1));
    m_controller->sortSessionsByLastMessageId();
    // D 30, A 9, B 1.
    QCOMPARE(names(*list), QStringLiteral("D,A,B"));
}

void TestActiveSessions::sessionsReplacedBetweenSortsAreHeard()
{
    SessionList *list = m_controller->sessions();
    const QList<QSharedPointer<Session>> sessions = parseSessions(QStringLiteral("A:p,B:9,C:8,D:7"));
    list->setItems(sessions);
    m_controller->sortSessionsByLastMessageId();
    // The same objects are set again and must stay watched.
    list->setItems(sessions);
    m_controller->sortSessionsByLastMessageId();
    QCOMPARE(names(*list), QStringLiteral("A,B,C,D"));

    QList<QSharedPointer<Session>> replaced = sessions;
    auto e = makeSession(5, false, 5);
    e->costumerPtr()->setName(QStringLiteral("E"));
    // E takes D's place at row 3; with id 5 and message 5 it sorts last, as D did.
    replaced[3] = e;
    list->setItems(replaced);
    m_controller->sortSessionsByLastMessageId();
    QCOMPARE(names(*list), QStringLiteral("A,B,C,E"));

    e->setLastMessage(messageWithId(30));
    sessions.at(1)->setLastMessage(messageWithId(1));
    m_controller->sortSessionsByLastMessageId();
    // E with 30 leads the unpinned and B with 1 drops below C 8.
    QCOMPARE(names(*list), QStringLiteral("A,E,C,B"));
}

void TestActiveSessions::loadOnlyWhenEmptyOrForced_data()
{
    QTest::addColumn<bool>("prefilled");
    QTest::addColumn<bool>("force");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("size");
    // 12 is the number of sessions the sandbox returns for this operator, ids 101 to 112.
    QTest::newRow("empty, not forced") << false << false << 1 << 12;
    QTest::newRow("empty, forced") << false << true << 1 << 12;
    // A filled list without force sends no request and keeps its one prefilled session, yet still
    // counts as loaded.
    QTest::newRow("non-empty, not forced: kept") << true << false << 0 << 1;
    QTest::newRow("non-empty, forced: replaced") << true << true << 1 << 12;
}

void TestActiveSessions::loadOnlyWhenEmptyOrForced()
{
    QFETCH(bool, prefilled);
    QFETCH(bool, force);
    QFETCH(int, requests);
    QFETCH(int, size);
    if (prefilled)
        m_controller->addSession(makeSession(1, false, 5));
    testsupport::await(m_controller->getActiveSessions(force));
    QCOMPARE(requestsTo(kActivePath).size(), requests);
    QCOMPARE(m_controller->sessions()->size(), size);
    QCOMPARE(m_controller->sessionsLoaded(), true);
}

void TestActiveSessions::failedLoadKeepsTheList_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("prefilled");
    // A 500 from the sandbox carries a JSON object ({"message": ...}), not an array.
    QTest::newRow("error object, list empty") << "500" << false;
    QTest::newRow("error object, list filled") << "500" << true;
    QTest::newRow("server unreachable, list filled") << "unreachable" << true;
}

void TestActiveSessions::failedLoadKeepsTheList()
{
    QFETCH(QString, failure);
    QFETCH(bool, prefilled);
    if (failure == QLatin1String("500"))
        QVERIFY(m_sandbox.fault(kActivePath, 500));
    else
        m_controller = makeController(QStringLiteral("http://127.0.0.1:1"));
    QSharedPointer<Session> kept;
    if (prefilled) {
        kept = makeSession(1, false, 5);
        m_controller->addSession(kept);
    }
    SessionList *list = nullptr;
    try {
        // Passing true forces a request even when the list is already filled.
        list = testsupport::await(m_controller->getActiveSessions(true));
    } catch (const std::exception &e) {
        QFAIL(e.what()); // a failed load reports nothing
    }
    QCOMPARE(list->size(), prefilled ? 1 : 0);
    if (prefilled)
        QCOMPARE(list->at(0), kept);
    // Non-empty after the attempt counts as loaded; empty stays unloaded so the panel asks again.
    QCOMPARE(m_controller->sessionsLoaded(), prefilled);
    // Only the fault case reached the sandbox, so only it has a logged request to count.
    if (failure == QLatin1String("500"))
        QCOMPARE(requestsTo(kActivePath).size(), 1);
}

void TestActiveSessions::removeById_data()
{
    QTest::addColumn<qint64>("id");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QString>("left");
    // Id 1 is A alone; id 2 is shared by B and C, which go together; 9 matches nothing and returns
    // false.
    QTest::newRow("one match") << qint64(1) << true << "B,C,D";
    QTest::newRow("every match goes") << qint64(2) << true << "A,D";
    QTest::newRow("no match") << qint64(9) << false << "A,B,C,D";
}

void TestActiveSessions::removeById()
{
    QFETCH(qint64, id);
    QFETCH(bool, removed);
    QFETCH(QString, left);
    auto list = parseSessions(QStringLiteral("A:1,B:2,C:3,D:4"));
    // B and C share id 2.
    list[2] = makeSession(2, false, 3);
    list[2]->costumerPtr()->setName(QStringLiteral("C"));
    list[3] = makeSession(4, false, 4);
    list[3]->costumerPtr()->setName(QStringLiteral("D"));
    m_controller->sessions()->setItems(list);
    QCOMPARE(m_controller->removeActiveSession(id), removed);
    QCOMPARE(names(*m_controller->sessions()), left);
}

void TestActiveSessions::removeByCostumerIdRemovesEveryMatchInOrder()
{
    // Sessions 1 and 3 share customer 50; 2 has 60 and 4 has 70.
    QList<QSharedPointer<Session>> list{makeSession(1, false, 40, 50), makeSession(2, false, 30, 60),
                                        makeSession(3, false, 20, 50), makeSession(4, false, 10, 70)};
    m_controller->sessions()->setItems(list);
    // Both sessions of customer 50 go, and 2 and 4 keep their order.
    m_controller->removeActiveSessionByCostumerId(50);
    QCOMPARE(ids(*m_controller->sessions()), (QList<qint64>{2, 4}));
    // An unknown customer id leaves the list unchanged.
    m_controller->removeActiveSessionByCostumerId(99);
    QCOMPARE(ids(*m_controller->sessions()), (QList<qint64>{2, 4}));
    // The customer's current value decides: a customer fetched later replaces the placeholder.
    m_controller->sessions()->at(0)->setCostumer(
        QSharedPointer<Costumer>::create(80, QStringLiteral("X"), QString(), QString()));
    // Session 2 now belongs to customer 80, so it goes and only 4 is left.
    m_controller->removeActiveSessionByCostumerId(80);
    QCOMPARE(ids(*m_controller->sessions()), (QList<qint64>{4}));
}

QTEST_MAIN(TestActiveSessions)
#include "test_active_sessions.moc"
