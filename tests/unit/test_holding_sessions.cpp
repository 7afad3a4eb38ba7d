// The department queues and the take against a real sandbox.

#include "app/navigator.h"
#include "app/service_registry.h"
#include "app/zarvi_error.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/chat_controller.h"
#include "controllers/holding_sessions_controller.h"
#include "net/api_client.h"
#include "net/secure_store.h"
#include "sandbox_process.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Endpoints under test; requestsTo matches them exactly against the sandbox's request log, and
// fault() targets them.
const QString kHoldingPath = QStringLiteral("/app/operator/holding-sessions");
const QString kInitPath = QStringLiteral("/app/operator/init-session");

// Builds a queued session offline with status "hold", its costumer id set apart from the session
// id so removal by costumer can reach sessions with different ids.
QSharedPointer<Session> makeSession(qint64 id, qint64 costumerId,
                                    const QString &createdAt = QStringLiteral("2026-12-16T08:00:00Z"))
{
    Session::Fields f;
    f.id = id;
    f.costumer = QSharedPointer<Costumer>::create(costumerId, QStringLiteral("C%1").arg(id), QString(), QString());
    f.status = QStringLiteral("hold");
    f.createdAt = createdAt;
    return QSharedPointer<Session>::create(f);
}

// Fills the department's session list directly, with no request, for tests that only exercise
// local list handling.
QSharedPointer<Department> makeDepartment(qint64 id, const QList<QSharedPointer<Session>> &sessions)
{
    auto d = QSharedPointer<Department>::create(id, QStringLiteral("D%1").arg(id));
    d->sessions()->setItems(sessions);
    return d;
}

// Ids in list order, so comparisons check the ordering as well as membership.
QList<qint64> sessionIds(const Department &d)
{
    QList<qint64> out;
    for (const auto &s : *d.sessions())
        out << s->id();
    return out;
}

// One operator's client: its own registry, store, token and controllers.
struct Client
{
    // The registry is the only thing the destructor deletes; the store, ApiClient and controllers
    // are all put into it, and copying is deleted so two Clients never delete the same registry.
    ServiceRegistry *registry = nullptr;
    ActiveSessionsController *active = nullptr;
    HoldingSessionsController *holding = nullptr;

    // The token is written, and awaited, before the ApiClient is built on that store, so this
    // client's requests go out as that operator, which the race test checks through operator_id.
    Client(const QString &baseUrl, const QString &token)
    {
        registry = new ServiceRegistry;
        auto *store = registry->put<SecureStore>(new MemorySecureStore);
        testsupport::await(store->write(QStringLiteral("token"), token));
        registry->put(new ApiClient(baseUrl, store, 10));
        active = registry->put(new ActiveSessionsController(*registry));
        holding = registry->put(new HoldingSessionsController(*registry));
    }
    ~Client() { delete registry; }
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    // Scans every department and returns the first session with this id, or a null pointer; tests
    // take null to mean the session has left the queues.
    QSharedPointer<Session> queued(qint64 id) const
    {
        for (const auto &d : *holding->departments())
            for (const auto &s : *d->sessions())
                if (s->id() == id)
                    return s;
        return {};
    }
};

} // namespace

// Each test runs against one sandbox server that is started once, reset before every test and
// logged into afresh, with a new Client per test.
class TestHoldingSessions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void startsEmptyAndIdle();
    void loadKeepsServerOrderOfDepartmentsAndSortsSessionsOldestFirst();
    void loadOnlyWhenEmptyOrForcedButAlwaysTogglesLoading_data();
    void loadOnlyWhenEmptyOrForcedButAlwaysTogglesLoading();
    void failedLoadThrowsAndClearsLoading();
    void waitingSessionsCount_data();
    void waitingSessionsCount();
    void departmentByIdOrPlaceholder();
    void removeFromEveryDepartment();
    void take_data();
    void take();
    void takeOfASessionAlreadyActiveDoesNotDuplicateIt();
    void secondOperatorLosesTheRace();
    void dialogTake_data();
    void dialogTake();

private:
    QList<QJsonObject> requestsTo(const QString &path);

    SandboxProcess m_sandbox;
    QString m_token;
    Client *m_client = nullptr;
};

void TestHoldingSessions::initTestCase()
{
    // The sandbox's error text becomes the failure message if it cannot start.
    QVERIFY2(m_sandbox.start(), qPrintable(m_sandbox.error()));
}

void TestHoldingSessions::init()
{
    // Resetting before login gives every test the same seeded queues and a request log without
    // earlier takes; the new token then seeds the Client.
    QVERIFY(m_sandbox.reset());
    m_token = m_sandbox.login(QStringLiteral("operador@zarvi.dev"));
    QVERIFY(!m_token.isEmpty());
    m_client = new Client(m_sandbox.baseUrl(), m_token);
}

void TestHoldingSessions::cleanup()
{
    // The Client is rebuilt per test so no controller state carries over between tests.
    delete m_client;
    m_client = nullptr;
}

QList<QJsonObject> TestHoldingSessions::requestsTo(const QString &path)
{
    // Keeps, in log order, each logged request whose path equals the argument exactly.
    QList<QJsonObject> out;
    for (const QJsonValue &r : m_sandbox.requests())
        if (r.toObject().value(QStringLiteral("path")).toString() == path)
            out << r.toObject();
    return out;
}

void TestHoldingSessions::startsEmptyAndIdle()
{
    // Before any load there are no departments, no loading state and a zero waiting count.
    QCOMPARE(m_client->holding->departments()->size(), 0);
    QCOMPARE(m_client->holding->isLoading(), false);
    QCOMPARE(m_client->holding->waitingSessionsCount(), 0);
}

void TestHoldingSessions::loadKeepsServerOrderOfDepartmentsAndSortsSessionsOldestFirst()
{
    // 106 (created 08:30) and 107 (09:00) go back to their queues; the server lists queues by
    // session id, so they come first in their departments, out of time order.
    for (const int id : {106, 107})
        QCOMPARE(m_sandbox
                     .post(QStringLiteral("/app/operator/put-on-hold"), QJsonObject{{QStringLiteral("session"), id}},
                           m_token)
                     .first,
                 200);
    // The raw response confirms the server order, with 106 first in the first department, although
    // the client will place it after older sessions.
    const QJsonArray raw = QJsonDocument::fromJson(m_sandbox.get(kHoldingPath, m_token)).array();
    QCOMPARE(raw.at(0)
                 .toObject()
                 .value(QStringLiteral("sessions"))
                 .toArray()
                 .at(0)
                 .toObject()
                 .value(QStringLiteral("id"))
                 .toInt(),
             106);
    // Counted after the direct GET above, so the check below isolates the single request made by
    // the client.
    const qsizetype before = requestsTo(kHoldingPath).size();

    // Departments keep the server's order while sessions are sorted oldest first, which puts 106
    // second in the first department and 107 second in the second; 4 + 3 + 4 sessions give the
    // count of 11.
    DepartmentList *list = testsupport::await(m_client->holding->getHoldingSessions());
    QCOMPARE(list, m_client->holding->departments());
    QCOMPARE(list->size(), 3);
    QCOMPARE(list->at(0)->name(), QStringLiteral("Vendas"));
    QCOMPARE(list->at(1)->name(), QStringLiteral("Suporte"));
    QCOMPARE(list->at(2)->name(), QStringLiteral("Financeiro"));
    QCOMPARE(sessionIds(*list->at(0)), (QList<qint64>{202, 106, 203, 204}));
    QCOMPARE(sessionIds(*list->at(1)), (QList<qint64>{201, 107, 205}));
    QCOMPARE(sessionIds(*list->at(2)), (QList<qint64>{206, 207, 208, 209}));
    QCOMPARE(m_client->holding->waitingSessionsCount(), 11);

    const auto requests = requestsTo(kHoldingPath);
    QCOMPARE(requests.size(), before + 1);
    QCOMPARE(requests.last().value(QStringLiteral("method")).toString(), QStringLiteral("GET"));
    QCOMPARE(requests.last().value(QStringLiteral("body")).toString(), QString());
}

// A prefilled list of one department is kept unless forced; the request counts are absolute
// because init reset the sandbox.
void TestHoldingSessions::loadOnlyWhenEmptyOrForcedButAlwaysTogglesLoading_data()
{
    QTest::addColumn<bool>("prefilled");
    QTest::addColumn<bool>("force");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("departments");
    QTest::newRow("empty") << false << false << 1 << 3;
    QTest::newRow("filled, not forced: kept") << true << false << 0 << 1;
    QTest::newRow("filled, forced: replaced") << true << true << 1 << 3;
}

void TestHoldingSessions::loadOnlyWhenEmptyOrForcedButAlwaysTogglesLoading()
{
    QFETCH(bool, prefilled);
    QFETCH(bool, force);
    QFETCH(int, requests);
    QFETCH(int, departments);
    if (prefilled)
        m_client->holding->departments()->setItems({makeDepartment(40, {makeSession(1, 1)})});
    QList<bool> seen;
    // The lambda reads isLoading at each signal, so the list records the state after each change;
    // every row, even one that makes no request, must see true then false.
    connect(m_client->holding, &HoldingSessionsController::isLoadingChanged, this,
            [&] { seen << m_client->holding->isLoading(); });
    testsupport::await(m_client->holding->getHoldingSessions(force));
    QCOMPARE(seen, (QList<bool>{true, false}));
    QCOMPARE(requestsTo(kHoldingPath).size(), requests);
    QCOMPARE(m_client->holding->departments()->size(), departments);
}

// A 500 makes await rethrow as ZarviError; loading is still cleared, and the previous list,
// holding the very same Department object, is left in place rather than emptied.
void TestHoldingSessions::failedLoadThrowsAndClearsLoading()
{
    auto kept = makeDepartment(40, {makeSession(1, 1)});
    m_client->holding->departments()->setItems({kept});
    QVERIFY(m_sandbox.fault(kHoldingPath, 500)); // the body is an error object, not an array
    QVERIFY_THROWS_EXCEPTION(ZarviError, testsupport::await(m_client->holding->getHoldingSessions(true)));
    QCOMPARE(m_client->holding->isLoading(), false);
    QCOMPARE(m_client->holding->departments()->size(), 1);
    QCOMPARE(m_client->holding->departments()->at(0), kept);
}

// Each entry is one department's session count; the expected total is their sum, with an empty
// department adding 0.
void TestHoldingSessions::waitingSessionsCount_data()
{
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<int>("count");
    QTest::newRow("2 and 3") << QList<int>{2, 3} << 5;
    QTest::newRow("an empty department counts 0") << QList<int>{0} << 0;
    QTest::newRow("mixed") << QList<int>{4, 0, 1} << 5;
}

void TestHoldingSessions::waitingSessionsCount()
{
    QFETCH(QList<int>, sizes);
    QFETCH(int, count);
    QList<QSharedPointer<Department>> departments;
    // A running id keeps session ids unique across departments.
    qint64 id = 1;
    for (int i = 0; i < sizes.size(); ++i) {
        QList<QSharedPointer<Session>> sessions;
        for (int j = 0; j < sizes.at(i); ++j, ++id)
            sessions << makeSession(id, id);
        departments << makeDepartment(i + 1, sessions);
    }
    m_client->holding->departments()->setItems(departments);
    QCOMPARE(m_client->holding->waitingSessionsCount(), count);

    // Readers of the count hear a session arriving in any queue.
    QSignalSpy spy(m_client->holding, &HoldingSessionsController::waitingSessionsCountChanged);
    // In the "an empty department" row this appends to the empty department; the signal must fire
    // exactly once, so the controller follows changes inside each department's own list.
    departments.last()->sessions()->append(makeSession(1000, 1000));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(m_client->holding->waitingSessionsCount(), count + 1);
}

void TestHoldingSessions::departmentByIdOrPlaceholder()
{
    testsupport::await(m_client->holding->getHoldingSessions());
    HoldingSessionsController *h = m_client->holding;
    // Id 2 is the second department in the server's order.
    QCOMPARE(h->getDepartmentById(2), h->departments()->at(1));
    // An unknown id yields a new placeholder with id 0, the transfer caption and no sessions, and
    // the placeholder is not added to the list, whose size stays 3.
    const auto placeholder = h->getDepartmentById(77);
    QVERIFY(placeholder);
    QCOMPARE(placeholder->id(), 0);
    QCOMPARE(placeholder->name(), QStringLiteral("Transf. de outro departamento"));
    QCOMPARE(placeholder->sessions()->size(), 0);
    QCOMPARE(h->departments()->size(), 3);
    QCOMPARE(h->departmentName(77), QStringLiteral("Transf. de outro departamento"));
}

void TestHoldingSessions::removeFromEveryDepartment()
{
    // Session 2 sits in both departments as separate objects and is removed from both by id;
    // costumer 50 owns sessions 1 and 3, so removing by that costumer empties the first
    // department. Unknown ids change nothing.
    auto a = makeDepartment(1, {makeSession(1, 50), makeSession(2, 60), makeSession(3, 50)});
    auto b = makeDepartment(2, {makeSession(2, 60), makeSession(4, 70)});
    m_client->holding->departments()->setItems({a, b});
    m_client->holding->removeHoldingSession(2);
    QCOMPARE(sessionIds(*a), (QList<qint64>{1, 3}));
    QCOMPARE(sessionIds(*b), (QList<qint64>{4}));
    m_client->holding->removeHoldingSessionByCostumerId(50);
    QCOMPARE(sessionIds(*a), QList<qint64>{});
    QCOMPARE(sessionIds(*b), (QList<qint64>{4}));
    m_client->holding->removeHoldingSession(99);
    m_client->holding->removeHoldingSessionByCostumerId(99);
    QCOMPARE(sessionIds(*b), (QList<qint64>{4}));
}

// Four outcomes of a take: true on success, false after a 403 with the session dropped, false
// after a 404 with the session kept, and a thrown error after a 500.
void TestHoldingSessions::take_data()
{
    QTest::addColumn<qint64>("sessionId");
    QTest::addColumn<QString>("answer");  // how the sandbox is made to answer
    QTest::addColumn<QString>("outcome"); // "taken", "refused", "not taken", "error"
    QTest::newRow("success") << qint64(202) << ""
                             << "taken";
    QTest::newRow("403: taken by another operator") << qint64(202) << "taken-by-beatriz"
                                                    << "refused";
    QTest::newRow("404 with success false") << qint64(999) << ""
                                            << "not taken";
    QTest::newRow("500 without success") << qint64(202) << "fault-500"
                                         << "error";
}

void TestHoldingSessions::take()
{
    QFETCH(qint64, sessionId);
    QFETCH(QString, answer);
    QFETCH(QString, outcome);
    // Both lists are loaded first so the active and waiting counts before the take are real server
    // figures.
    testsupport::await(m_client->holding->getHoldingSessions());
    testsupport::await(m_client->active->getActiveSessions());
    if (sessionId == 999) // a queued session the server does not know
        m_client->holding->departments()->at(0)->sessions()->append(makeSession(999, 999));
    if (answer == QLatin1String("taken-by-beatriz")) {
        // Another operator takes 202 on the server first, leaving this client's queued copy stale.
        const QString other = m_sandbox.login(QStringLiteral("beatriz@zarvi.dev"));
        QCOMPARE(m_sandbox.post(kInitPath, QJsonObject{{QStringLiteral("session"), 202}}, other).first, 200);
    }
    if (answer == QLatin1String("fault-500"))
        QVERIFY(m_sandbox.fault(kInitPath, 500));

    const QSharedPointer<Session> session = m_client->queued(sessionId);
    QVERIFY(session);
    const qsizetype requestsBefore = requestsTo(kInitPath).size();
    const int activeBefore = m_client->active->sessions()->size();
    const int waitingBefore = m_client->holding->waitingSessionsCount();
    QSignalSpy taken(m_client->holding, &HoldingSessionsController::sessionTaken);
    QSignalSpy refused(m_client->holding, &HoldingSessionsController::takenByOther);
    QSignalSpy departmentsChanged(m_client->holding->departments(), &ObservableListBase::changed);

    // Stays empty when await throws, so the last branch can tell a throw from a false result.
    std::optional<bool> result;
    bool threw = false;
    try {
        result = testsupport::await(m_client->holding->initSession(session));
    } catch (const ZarviError &) {
        threw = true;
    }

    const auto requests = requestsTo(kInitPath);
    // Whatever the outcome, the take is exactly one POST whose body holds only the session id.
    QCOMPARE(requests.size(), requestsBefore + 1);
    QCOMPARE(requests.last().value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    QCOMPARE(QJsonDocument::fromJson(requests.last().value(QStringLiteral("body")).toString().toUtf8()).object(),
             (QJsonObject{{QStringLiteral("session"), sessionId}}));

    const bool stillQueued = !m_client->queued(sessionId).isNull();
    // Success moves the queue's own object to the top of the active list, drops it from the queues
    // and emits sessionTaken with it.
    if (outcome == QLatin1String("taken")) {
        QCOMPARE(result, std::optional<bool>(true));
        QCOMPARE(m_client->active->sessions()->size(), activeBefore + 1);
        QCOMPARE(m_client->active->sessions()->at(0), session); // the very object, on top
        QVERIFY(!stillQueued);
        QCOMPARE(taken.count(), 1);
        QCOMPARE(taken.at(0).at(0).value<QSharedPointer<Session>>(), session);
        QVERIFY(departmentsChanged.count() >= 1);
        QCOMPARE(refused.count(), 0);
    } else if (outcome == QLatin1String("refused")) {
        QCOMPARE(result, std::optional<bool>(false));
        QVERIFY(!stillQueued);
        QCOMPARE(m_client->holding->waitingSessionsCount(), waitingBefore - 1);
        QCOMPARE(m_client->active->sessions()->size(), activeBefore);
        QCOMPARE(refused.count(), 1);
        QCOMPARE(refused.at(0).at(0).toLongLong(), sessionId);
        QCOMPARE(refused.at(0).at(1).toString(), QStringLiteral("A sessão já foi iniciada por outro atendente!"));
        QCOMPARE(taken.count(), 0);
        QCOMPARE(session->status(), QStringLiteral("hold"));
    } else {
        QCOMPARE(threw, outcome == QLatin1String("error"));
        if (!threw)
            QCOMPARE(result, std::optional<bool>(false));
        QVERIFY(stillQueued);
        QCOMPARE(m_client->holding->waitingSessionsCount(), waitingBefore);
        QCOMPARE(m_client->active->sessions()->size(), activeBefore);
        QCOMPARE(taken.count() + refused.count(), 0);
    }
}

void TestHoldingSessions::takeOfASessionAlreadyActiveDoesNotDuplicateIt()
{
    // The active list is not loaded here, so its one entry is the object added below.
    testsupport::await(m_client->holding->getHoldingSessions());
    const QSharedPointer<Session> session = m_client->queued(203);
    // A realtime event may already have put a session with this id into the active list.
    m_client->active->addSession(makeSession(203, 603));
    // The take still succeeds, but the active list keeps its existing object for id 203 instead of
    // adding the queued one, while the queue loses 203.
    QCOMPARE(testsupport::await(m_client->holding->initSession(session)), true);
    QCOMPARE(m_client->active->sessions()->size(), 1);
    QVERIFY(m_client->active->sessions()->at(0) != session);
    QVERIFY(m_client->queued(203).isNull());
}

void TestHoldingSessions::secondOperatorLosesTheRace()
{
    // Two operators serving department 1 see session 204 waiting; both press "Iniciar".
    const QString beatrizToken = m_sandbox.login(QStringLiteral("beatriz@zarvi.dev"));
    QVERIFY(!beatrizToken.isEmpty());
    // Both clients load the same queues, so each holds its own object for session 204.
    Client beatriz(m_sandbox.baseUrl(), beatrizToken);
    testsupport::await(m_client->holding->getHoldingSessions());
    testsupport::await(beatriz.holding->getHoldingSessions());
    const auto mine = m_client->queued(204);
    const auto hers = beatriz.queued(204);
    QVERIFY(mine && hers);

    // The second operator wins; this client's take then returns false and, as in the 403 case,
    // drops 204 from its queue without making it active, while the winner's own object is active
    // and out of its queue.
    QCOMPARE(testsupport::await(beatriz.holding->initSession(hers)), true);
    QSignalSpy refused(m_client->holding, &HoldingSessionsController::takenByOther);
    QCOMPARE(testsupport::await(m_client->holding->initSession(mine)), false);

    QCOMPARE(refused.count(), 1);
    QVERIFY(m_client->queued(204).isNull());
    QVERIFY(m_client->active->findSession(204).isNull());
    QCOMPARE(beatriz.active->findSession(204), hers);
    QVERIFY(beatriz.queued(204).isNull());

    // The server saw both takes, each with its own operator's token (Beatriz is 8).
    QList<int> operators;
    for (const QJsonObject &r : requestsTo(kInitPath))
        operators << r.value(QStringLiteral("operator_id")).toInt();
    // The log keeps the takes in order: the winner's first, then this client's.
    QCOMPARE(operators, (QList<int>{8, 7}));
}

void TestHoldingSessions::dialogTake_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("narrow");
    // The outcome is stored and compared as int.
    QTest::addColumn<int>("outcome");
    using O = HoldingSessionsController::TakeOutcome;
    QTest::newRow("taken, wide") << "" << false << int(O::Taken);
    QTest::newRow("taken, narrow: the page is replaced") << "" << true << int(O::Taken);
    QTest::newRow("403") << "taken-by-beatriz" << true << int(O::NotTaken);
    QTest::newRow("no boolean success: the dialog stays") << "fault-500" << false << int(O::Failed);
}

void TestHoldingSessions::dialogTake()
{
    QFETCH(QString, answer);
    QFETCH(bool, narrow);
    QFETCH(int, outcome);
    using O = HoldingSessionsController::TakeOutcome;
    // Navigator and ChatController are added to the same registry as the holding controller.
    auto *navigator = m_client->registry->put(new Navigator);
    auto *chat = m_client->registry->put(new ChatController(*m_client->registry));
    // The narrow layout is the non-desktop one; only there does a successful take show the chat as
    // a page.
    chat->setDesktopLayout(!narrow);
    testsupport::await(m_client->holding->getHoldingSessions());
    const QSharedPointer<Session> session = m_client->queued(202);
    // With the chat holding no session, the checks below can tell that only a successful take sets
    // one.
    chat->setSession({}); // no holder yet: the take makes one
    navigator->push(QStringLiteral("/"));
    navigator->push(QStringLiteral("/chat"));
    // A notice opened under the dialog shows that only the dialog is closed.
    navigator->openOverlay(Navigator::OverlayKind::Notice, QStringLiteral("other notice"));
    // The dialog's id is passed to confirmTake, which closes that overlay after a success or a 403
    // but not after a failure.
    const int dialog = navigator->openOverlay(Navigator::OverlayKind::Dialog, QStringLiteral("InitSessionWidget"));
    if (answer == QLatin1String("taken-by-beatriz")) {
        const QString other = m_sandbox.login(QStringLiteral("beatriz@zarvi.dev"));
        QCOMPARE(m_sandbox.post(kInitPath, QJsonObject{{QStringLiteral("session"), 202}}, other).first, 200);
    }
    if (answer == QLatin1String("fault-500")) {
        QVERIFY(m_sandbox.fault(kInitPath, 500));
        // The failure is expected to be logged as a warning containing this text; ignoreMessage
        // also fails the test if that warning never appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Erro ao iniciar atendimento")));
    }
    QSignalSpy started(m_client->holding, &HoldingSessionsController::sessionStarted);
    QSignalSpy pushed(navigator, &Navigator::pagePushed);

    const O result = testsupport::await(m_client->holding->confirmTake(session, dialog));
    QCOMPARE(int(result), outcome);
    QCOMPARE(navigator->overlayCount(), result == O::Failed ? 2 : 1); // only the dialog, once
    // Only a successful take marks the session "active".
    QCOMPARE(session->status(), QString(result == O::Taken ? QStringLiteral("active") : QStringLiteral("hold")));
    QCOMPARE(started.count(), result == O::Taken ? 1 : 0);
    if (result == O::Taken) {
        QCOMPARE(started.at(0).at(1).toString(), QStringLiteral("Atendimento iniciado com sucesso!"));
        QCOMPARE(chat->session(), session); // the queue's own object, now "active"
        QCOMPARE(chat->selectedSessionId(), 202);
    } else {
        QVERIFY(!chat->hasSession());
    }
    // pagePushed fires once when a take succeeds on a narrow layout, yet the depth stays 2, so the
    // chat page replaces the top of the stack instead of adding to it, and its "session" argument
    // is the raw pointer of the queued object.
    const bool replaced = result == O::Taken && narrow;
    QCOMPARE(pushed.count(), replaced ? 1 : 0);
    QCOMPARE(navigator->depth(), 2);
    if (replaced)
        QCOMPARE(navigator->currentArguments().value(QStringLiteral("session")).value<Session *>(), session.data());
}

QTEST_MAIN(TestHoldingSessions)
#include "test_holding_sessions.moc"
