// Scheduled messages against a real sandbox: the wire format of every call, the list and the
// operators attached to it, failures with their log lines, and the scheduling form's state.
// Answers the sandbox cannot give (a create answered 200, malformed lists) come from a
// loopback server.

#include "app/navigator.h"
#include "app/service_registry.h"
#include "app/zarvi_error.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/chat_controller.h"
#include "controllers/holding_sessions_controller.h"
#include "controllers/schedule_message_controller.h"
#include "controllers/user_controller.h"
#include "net/api_client.h"
#include "net/routes.h"
#include "net/secure_store.h"
#include "sandbox_process.h"
#include "test_support.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Answers every path with one canned status and body.
class CannedServer : public QAbstractHttpServer
{
public:
    int status = 200;
    QByteArray body = "{}";
    // Port 0 lets the system pick a free port. listen returns 0 on failure, which malformedAnswers
    // checks for.
    quint16 start() { return listen(QHostAddress::LocalHost, 0); }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        // Every request gets the current status and body, whatever its path or method. Returning
        // true marks it as handled.
        auto responder = makeResponder(request, socket);
        responder.write(body, "application/json; charset=utf-8", static_cast<QHttpServerResponder::StatusCode>(status));
        return true;
    }
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}
};

// Returns an empty object when the text is not valid JSON or is not an object.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// A form map as the general form builds it, for a moment well in the future.
QJsonObject formMap()
{
    // scheduled_at uses the local "date time.ms" form with a space. The create row of wire expects
    // it sent in ISO form with a "T". user_id 7 is the value wire checks as the token's
    // operator_id.
    return parse(
        "{\"session_id\":null,\"user_id\":7,\"message\":\"Bom dia!\",\"scheduled_at\":\"2030-03-01 14:30:00.000\","
        "\"status\":\"pending\",\"message_type\":\"text\",\"costumer_token\":\"5511987654321\","
        "\"channel_id\":1,\"contact_id\":null,\"transferred_operator_id\":9}");
}

// Keeps list order, so comparisons of these ids also check the order of the records.
QList<qint64> ids(const ScheduleMessageList &list)
{
    QList<qint64> out;
    for (const ScheduleMessage &m : list)
        out << m.id;
    return out;
}

} // namespace

class TestScheduleMessages : public QObject
{
    Q_OBJECT

private:
    SandboxProcess sandbox;
    ServiceRegistry *registry = nullptr;
    UserController *account = nullptr;
    ChatController *chat = nullptr;
    QString token;

    // The controller is built outside the registry, so the start hook that a registry look-up runs
    // never fires. Its channel list therefore stays empty, as initialState checks.
    std::unique_ptr<ScheduleMessageController> makeController()
    {
        return std::make_unique<ScheduleMessageController>(*registry);
    }
    // Throws when the id is absent, so a missing record fails the case instead of indexing row -1.
    // The reference stays valid only until the list changes.
    const ScheduleMessage &record(const ScheduleMessageController &c, qint64 id)
    {
        const int row = c.scheduledMessages()->indexOf([id](const ScheduleMessage &m) { return m.id == id; });
        if (row < 0)
            throw std::runtime_error("record not in the list");
        return c.scheduledMessages()->at(row);
    }
    // The sandbox keeps a log of every request. Counting it before an action and taking the tail
    // leaves only the requests that action made.
    QJsonArray requestsSince(qsizetype from)
    {
        const QJsonArray all = sandbox.requests();
        QJsonArray out;
        for (qsizetype i = from; i < all.size(); ++i)
            out.append(all.at(i));
        return out;
    }
    // Headers are stored as [name, value] pairs and names are compared exactly. "<absent>" makes a
    // missing header fail its comparison with a readable value.
    static QString header(const QJsonObject &request, const QString &name)
    {
        for (const QJsonValue &h : request.value(QStringLiteral("headers")).toArray())
            if (h.toArray().at(0).toString() == name)
                return h.toArray().at(1).toString();
        return QStringLiteral("<absent>");
    }

private Q_SLOTS:
    // The sandbox is started once for the whole test. Each case then resets its data in init.
    void initTestCase() { QVERIFY2(sandbox.start(), qPrintable(sandbox.error())); }

    void init()
    {
        // Resetting first gives each case the same records, and the login afterwards gives it a
        // fresh token.
        QVERIFY(sandbox.reset());
        token = sandbox.login(QStringLiteral("operador@zarvi.dev"));
        QVERIFY(!token.isEmpty());
        registry = new ServiceRegistry;
        // The store gets the token before ApiClient is built on it, so the client's first requests
        // are authorized.
        auto *store = registry->put<SecureStore>(new MemorySecureStore);
        testsupport::await(store->write(QStringLiteral("token"), token));
        registry->put(new ApiClient(sandbox.baseUrl(), store));
        registry->put(new Navigator)->clearAndOpen(QStringLiteral("/"));
        registry->put(new ActiveSessionsController(*registry));
        registry->put(new HoldingSessionsController(*registry));
        // Registering and looking up starts the account load; the cases begin once it is done.
        account = registry->put(new UserController(*registry));
        // Waits up to 10 s until the user is loaded, at least one channel is known and loading has
        // stopped. Every case depends on those channels and that user.
        QTRY_VERIFY_WITH_TIMEOUT(
            account->user()->isLoaded() && account->channels().count() > 0 && !account->isLoading(), 10000);
        registry->put(new ChatController(*registry));
        chat = registry->find<ChatController>(); // started, as at start-up
    }
    void cleanup()
    {
        // init builds a fresh registry for every case, so nothing carries over between cases.
        delete registry;
        registry = nullptr;
    }

    void initialState()
    {
        auto c = makeController();
        QVERIFY(c->scheduledMessages()->isEmpty());
        QVERIFY(c->channels()->isEmpty());
        QCOMPARE(c->isLoading(), false);
        QCOMPARE(c->message(), QString());
        QCOMPARE(c->scheduledAt(), QString());
        QCOMPARE(c->costumerToken(), QString());
        QCOMPARE(c->contactId(), qint64(0));
        QCOMPARE(c->transferredOperatorId(), qint64(0));
        QCOMPARE(c->isDataLoaded(), false);
        // The four fields are joined into one string, so a single comparison checks that all of
        // them are empty.
        QCOMPARE(c->messageField() + c->dateField() + c->phoneField() + c->contactSearchField(), QString());
        // The fallback operator has id 0 and is offline. Its name is the one
        // fetchAttachesOperatorsKnownAtThatMoment expects for operators the list does not hold.
        const Operator placeholder = Operator::placeholder();
        QCOMPARE(placeholder.id, 0);
        QCOMPARE(placeholder.name, QStringLiteral("Desconhecido"));
        QCOMPARE(placeholder.isOnline, false);
        QCOMPARE(placeholder.profilePhotoUrl, QString());
    }

    void startHookCopiesChannelsAndLoadsManagers()
    {
        const qsizetype before = sandbox.requests().size();
        auto *c = registry->put(new ScheduleMessageController(*registry)); // the look-up runs the hook
        // The copy matches the account's channels at once, with no wait, so the hook copies them
        // synchronously.
        QCOMPARE(c->channels()->count(), account->channels().count());
        QCOMPARE(c->channels()->at(1).token, account->channels().at(1).token);
        // The operator list comes from a request the hook starts, so it is awaited for up to 10 s.
        QTRY_COMPARE_WITH_TIMEOUT(chat->operators()->count(), 4, 10000); // the whole company
        QStringList names;
        for (int i = 0; i < chat->operators()->count(); ++i)
            names << chat->operators()->at(i).name;
        QCOMPARE(names,
                 (QStringList{QStringLiteral("Operador Demo"), QStringLiteral("Beatriz Lima"),
                              QStringLiteral("Carlos Souza"), QStringLiteral("Diana Rocha")}));
        // The managers list is the first request made after registering the controller.
        QCOMPARE(requestsSince(before).at(0)[QStringLiteral("path")].toString(),
                 QStringLiteral("/app/operator/get-operators-manager"));

        // Channels that arrive after the start replace the copy.
        QList<Channel> later = account->channels().items();
        later.removeLast();
        // Replacing the account's channels updates the controller's copy in the same call, since
        // it is checked right after with no wait.
        account->channels().setItems(later);
        QCOMPARE(c->channels()->count(), later.size());
        QCOMPARE(c->channels()->at(0).token, later.at(0).token);
    }

    void wire_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("body");
        QTest::newRow("all") << "fetch"
                             << "GET"
                             << "/app/schedule-messages/get"
                             << ""
                             << "";
        // The token travels encoded: its "+" and "&" stay part of the value.
        QTest::newRow("one customer") << "fetchByCostumer"
                                      << "GET"
                                      << "/app/schedule-messages/get-api"
                                      << "costumer_token=%2B55%2011%2098765-4321%26x%3D1"
                                      << "";
        // The create body adds "id":0 first and turns scheduled_at from the form's "2030-03-01
        // 14:30:00.000" into "2030-03-01T14:30:00.000".
        QTest::newRow("create") << "create"
                                << "POST"
                                << "/app/schedule-messages/create"
                                << ""
                                << "{\"id\":0,\"session_id\":null,\"user_id\":7,\"message\":\"Bom dia!\","
                                   "\"scheduled_at\":\"2030-03-01T14:30:00.000\",\"status\":\"pending\","
                                   "\"message_type\":\"text\",\"costumer_token\":\"5511987654321\",\"channel_id\":1,"
                                   "\"contact_id\":null,\"transferred_operator_id\":9}";
        // The edit rows send the form map unchanged. Their bodies are compared as objects, so key
        // order does not matter there.
        const QString map = QString::fromUtf8(QJsonDocument(formMap()).toJson(QJsonDocument::Compact));
        QTest::newRow("edit") << "update"
                              << "POST"
                              << "/app/schedule-messages/edit/2"
                              << "" << map;
        QTest::newRow("edit from a conversation") << "apiUpdate"
                                                  << "POST"
                                                  << "/app/schedule-messages/edit-api/2"
                                                  << "" << map;
        // The delete carries the id both in the path and in a JSON body.
        QTest::newRow("delete") << "delete"
                                << "DELETE"
                                << "/app/schedule-messages/delete/1"
                                << ""
                                << "{\"id\":1}";
    }
    void wire()
    {
        QFETCH(QString, operation);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(QString, body);
        auto c = makeController();
        const qsizetype before = sandbox.requests().size();
        if (operation == QLatin1String("fetch"))
            testsupport::await(c->fetchScheduledMessages());
        else if (operation == QLatin1String("fetchByCostumer"))
            testsupport::await(c->fetchScheduledMessagesByCostumer(QStringLiteral("+55 11 98765-4321&x=1")));
        else if (operation == QLatin1String("create"))
            testsupport::await(c->createScheduledMessage(formMap()));
        else if (operation == QLatin1String("update"))
            testsupport::await(c->updateScheduledMessage(2, formMap()));
        else if (operation == QLatin1String("apiUpdate"))
            testsupport::await(c->apiUpdateScheduledMessage(2, formMap()));
        else
            testsupport::await(c->deleteScheduledMessage(1));
        // Each operation must clear the busy flag by the time it finishes.
        QVERIFY(!c->isLoading());

        const QJsonArray sent = requestsSince(before);
        // Each operation must send exactly one request, with no retry or follow-up fetch.
        QCOMPARE(sent.size(), 1);
        const QJsonObject request = sent.at(0).toObject();
        QCOMPARE(request[QStringLiteral("method")].toString(), method);
        QCOMPARE(request[QStringLiteral("path")].toString(), path);
        QCOMPARE(request[QStringLiteral("query")].toString(), query);
        const QString sentBody = request[QStringLiteral("body")].toString();
        if (body.isEmpty())
            QCOMPARE(sentBody, QString());
        else if (operation == QLatin1String("create"))
            QCOMPARE(sentBody, body); // the record's own key order, byte for byte
        else
            QCOMPARE(QJsonDocument::fromJson(sentBody.toUtf8()).object(),
                     QJsonDocument::fromJson(body.toUtf8()).object());
        QCOMPARE(header(request, QStringLiteral("content-type")), QStringLiteral("application/json"));
        QCOMPARE(header(request, QStringLiteral("accept")), QStringLiteral("application/json"));
        QCOMPARE(header(request, QStringLiteral("authorization")), QStringLiteral("Bearer [redacted]"));
        // The sandbox records which operator the bearer token belongs to, and it must be the one
        // logged in by init.
        QCOMPARE(request.value(QStringLiteral("operator_id")).toInt(), 7); // whose token it was
    }

    void fetchAttachesOperatorsKnownAtThatMoment()
    {
        auto c = makeController();
        // Operators are loaded first so the fetch can attach them by id.
        testsupport::await(chat->getOperatorsManager()); // every operator of the company
        QSignalSpy busy(c.get(), &ScheduleMessageController::isLoadingChanged);
        testsupport::await(c->fetchScheduledMessages());
        // Two emissions: the flag set when the fetch starts and cleared when it ends.
        QCOMPARE(busy.count(), 2);                                           // set, then cleared
        // The list keeps the server's order and is not sorted by id.
        QCOMPARE(ids(*c->scheduledMessages()), (QList<qint64>{4, 3, 1, 2})); // the server's order

        const ScheduleMessage &own = record(*c, 1);
        QCOMPARE(own.userOperator->name, QStringLiteral("Operador Demo"));
        QVERIFY(!own.transferredOperator);
        QCOMPARE(record(*c, 2).transferredOperator->name, QStringLiteral("Carlos Souza"));
        QCOMPARE(record(*c, 3).transferredOperator->name, QStringLiteral("Beatriz Lima"));
        QCOMPARE(record(*c, 4).userOperator->name, QStringLiteral("Beatriz Lima"));

        // An operator the company list does not hold (gone since) is named as unknown; the
        // operator logged in is known all the same, and the others once the list comes back.
        chat->operators()->clear();
        testsupport::await(c->fetchScheduledMessages());
        QCOMPARE(record(*c, 1).userOperator->name, QStringLiteral("Operador Demo"));
        QCOMPARE(record(*c, 2).transferredOperator->name, QStringLiteral("Desconhecido"));
        QCOMPARE(record(*c, 4).userOperator->name, QStringLiteral("Desconhecido"));
        testsupport::await(chat->getOperatorsManager());
        // Reloading the operators updates the names already attached, with no new fetch of the
        // messages.
        QCOMPARE(record(*c, 2).transferredOperator->name, QStringLiteral("Carlos Souza"));
        QCOMPARE(record(*c, 4).userOperator->name, QStringLiteral("Beatriz Lima"));
        chat->operators()->clear();
        testsupport::await(c->fetchScheduledMessages());
        // A record whose customer has no name shows the customer token instead.
        QCOMPARE(record(*c, 3).costumerName, QStringLiteral("5531991234567")); // no name: the token

        testsupport::await(c->fetchScheduledMessagesByCostumer(QStringLiteral("5521998877665")));
        // A fetch for one customer replaces the whole list with only that customer's records.
        QCOMPARE(ids(*c->scheduledMessages()), (QList<qint64>{2}));
    }

    // A time gone by the moment of saving is refused before anything is sent, whichever way it
    // is saved; a time a minute ahead goes through.
    void aPastTimeIsRefusedBeforeSending()
    {
        auto c = makeController();
        QJsonObject form = formMap();
        const QDateTime past = QDateTime::currentDateTime().addSecs(-60);
        for (const QString &text :
             {past.toString(ScheduleMessageController::localDateTimeFormat), past.toString(Qt::ISODateWithMs)}) {
            form.insert(QStringLiteral("scheduled_at"), text);
            const qsizetype before = sandbox.requests().size();
            // Returns the ZarviError message, or an empty string when nothing is thrown, so a call
            // that is not refused fails the comparison.
            const auto refused = [](QCoro::Task<void> task) {
                try {
                    testsupport::await(std::move(task));
                } catch (const ZarviError &e) {
                    return e.message();
                }
                return QString();
            };
            QCOMPARE(refused(c->createScheduledMessage(form)), ScheduleMessageController::pastTimeMessage);
            QCOMPARE(refused(c->updateScheduledMessage(1, form)), ScheduleMessageController::pastTimeMessage);
            QCOMPARE(refused(c->apiUpdateScheduledMessage(1, form)), ScheduleMessageController::pastTimeMessage);
            // Refused calls send no request and never set the busy flag.
            QCOMPARE(requestsSince(before).size(), 0);
            QCOMPARE(c->isLoading(), false);
        }
        // A time one minute ahead is not in the past, so the create goes through to the server.
        form.insert(QStringLiteral("scheduled_at"),
                    QDateTime::currentDateTime().addSecs(60).toString(ScheduleMessageController::localDateTimeFormat));
        testsupport::await(c->createScheduledMessage(form));
    }

    // Two loads at once: busy until the later one ends, not cleared by the first.
    void overlappingLoadsStayBusyUntilTheLast()
    {
        auto c = makeController();
        // The 600 ms delay holds back the first fetch, so the second one ends while the first is
        // still pending.
        QVERIFY(sandbox.delay(QString(Routes::scheduledMessages), 600));
        QCoro::Task<void> slow = c->fetchScheduledMessages();
        QCoro::Task<void> quick = c->fetchScheduledMessages();
        testsupport::await(std::move(quick));
        // The second load has ended, but the first is still running, so the flag must stay set.
        QCOMPARE(c->isLoading(), true);
        testsupport::await(std::move(slow));
        QCOMPARE(c->isLoading(), false);
    }

    void createdMessageIsListedOnTheNextFetch()
    {
        auto c = makeController();
        testsupport::await(c->createScheduledMessage(formMap()));
        // Creating a message does not add it to the list, so it appears only after the next fetch.
        QVERIFY(c->scheduledMessages()->isEmpty()); // the dialog reloads it
        testsupport::await(c->fetchScheduledMessagesByCostumer(QStringLiteral("5511987654321")));
        const ScheduleMessage &created = c->scheduledMessages()->at(c->scheduledMessages()->count() - 1);
        QCOMPARE(created.message, QStringLiteral("Bom dia!"));
        // scheduledAt is stored as an instant. In local time it must equal the form's 14:30, so
        // the ISO text sent by create is read as local time.
        QCOMPARE(created.scheduledAt.toLocalTime(), QDateTime(QDate(2030, 3, 1), QTime(14, 30), Qt::LocalTime));
        // A transfer target is optional, and here it is present with the form's 9.
        QCOMPARE(created.transferredOperatorId, std::optional<qint64>(9));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("faultPath");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("logPrefix");
        QTest::newRow("all") << "fetch"
                             << "/app/schedule-messages/get"
                             << "Falha ao carregar mensagens agendadas"
                             << "Erro ao buscar mensagens agendadas: ";
        QTest::newRow("one customer") << "fetchByCostumer"
                                      << "/app/schedule-messages/get-api"
                                      << "Falha ao carregar mensagens agendadas para o cliente"
                                      << "Erro ao buscar mensagens agendadas para o costumer: ";
        QTest::newRow("create") << "create"
                                << "/app/schedule-messages/create"
                                << "Falha ao agendar mensagem"
                                << "Erro ao criar mensagem agendada: ";
        QTest::newRow("edit") << "update"
                              << "/app/schedule-messages/edit/2"
                              << "Falha ao atualizar mensagem"
                              << "Erro ao atualizar mensagem agendada: ";
        QTest::newRow("edit from a conversation") << "apiUpdate"
                                                  << "/app/schedule-messages/edit-api/2"
                                                  << "Falha ao atualizar mensagem"
                                                  << "Erro ao atualizar mensagem agendada na sessão do costumer: ";
        QTest::newRow("delete") << "delete"
                                << "/app/schedule-messages/delete/2"
                                << "Erro ao deletar a mensagem: {\"message\":\"Injected fault\"}"
                                << "Erro ao deletar mensagem agendada: ";
    }
    void failures()
    {
        QFETCH(QString, operation);
        QFETCH(QString, faultPath);
        QFETCH(QString, error);
        QFETCH(QString, logPrefix);
        auto c = makeController();
        // A first fetch fills the list, so the case can check that the failure below leaves it as
        // it was.
        testsupport::await(c->fetchScheduledMessages());
        const QList<qint64> before = ids(*c->scheduledMessages());
        // The sandbox answers the failing path with 500 while the other paths keep working.
        QVERIFY(sandbox.fault(faultPath, 500));
        // The warning must appear exactly once with this text, the log prefix followed by the
        // error message.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(logPrefix + error));
        try {
            if (operation == QLatin1String("fetch"))
                testsupport::await(c->fetchScheduledMessages());
            else if (operation == QLatin1String("fetchByCostumer"))
                testsupport::await(c->fetchScheduledMessagesByCostumer(QStringLiteral("5511987654321")));
            else if (operation == QLatin1String("create"))
                testsupport::await(c->createScheduledMessage(formMap()));
            else if (operation == QLatin1String("update"))
                testsupport::await(c->updateScheduledMessage(2, formMap()));
            else if (operation == QLatin1String("apiUpdate"))
                testsupport::await(c->apiUpdateScheduledMessage(2, formMap()));
            else
                testsupport::await(c->deleteScheduledMessage(2));
            // Reached only when the faulted call returns without throwing.
            QFAIL("the refused call must fail");
        } catch (const ZarviError &e) {
            QCOMPARE(e.message(), error);
        }
        QVERIFY(!c->isLoading());
        // A failed call leaves the listed records untouched and in the same order.
        QCOMPARE(ids(*c->scheduledMessages()), before);
    }

    void malformedAnswers_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // A create answered 200 counts as a failure.
        QTest::newRow("create answered 200") << "create" << 200 << QByteArray("{\"data\":{}}");
        // A record with only an id cannot be read, so the whole answer is refused and not just
        // that record.
        QTest::newRow("record missing a key") << "fetch" << 200 << QByteArray("{\"data\":[{\"id\":5}]}");
        QTest::newRow("data not a list") << "fetch" << 200 << QByteArray("{\"data\":{}}");
        QTest::newRow("not JSON") << "fetch" << 200 << QByteArray("<html>");
        QTest::newRow("a bare list") << "fetch" << 200 << QByteArray("[]");
    }
    void malformedAnswers()
    {
        QFETCH(QString, operation);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        auto c = makeController();
        testsupport::await(c->fetchScheduledMessages());
        const QList<qint64> before = ids(*c->scheduledMessages());

        CannedServer server;
        const quint16 port = server.start();
        QVERIFY(port != 0);
        server.status = status;
        server.body = body;
        // This registry holds an empty store and a client pointed at the loopback server, so none
        // of these requests reach the sandbox.
        ServiceRegistry local;
        auto *store = local.put<SecureStore>(new MemorySecureStore);
        local.put(new ApiClient(QStringLiteral("http://127.0.0.1:%1").arg(port), store));
        ScheduleMessageController other(local);
        // The list is seeded with the sandbox's records so the test can show that a malformed
        // answer does not replace them.
        other.scheduledMessages()->setItems(c->scheduledMessages()->items());
        // The pattern covers both the fetch and the create log prefixes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Erro ao (buscar|criar) mensage")));
        QVERIFY_THROWS_EXCEPTION(ZarviError,
                                 testsupport::await(operation == QLatin1String("create")
                                                        ? other.createScheduledMessage(formMap())
                                                        : other.fetchScheduledMessages()));
        QVERIFY(!other.isLoading());
        QCOMPARE(ids(*other.scheduledMessages()), before);
    }

    void deleteRemovesOnlyWhatIsListed()
    {
        auto c = makeController();
        testsupport::await(c->fetchScheduledMessagesByCostumer(QStringLiteral("5511987654321")));
        QCOMPARE(ids(*c->scheduledMessages()), (QList<qint64>{1}));
        // The server deletes record 3, but the list holds only record 1 and stays unchanged.
        testsupport::await(c->deleteScheduledMessage(3)); // on the server, not in this list
        QCOMPARE(ids(*c->scheduledMessages()), (QList<qint64>{1}));
        testsupport::await(c->deleteScheduledMessage(1));
        QVERIFY(c->scheduledMessages()->isEmpty());
    }

    void fillingTheFormOnceKeepsLaterChanges()
    {
        auto c = makeController();
        testsupport::await(c->fetchScheduledMessages());
        // With no record to load from, nothing is filled and the form is not marked as loaded.
        c->loadDataFromMessage(std::nullopt);
        QVERIFY(!c->isDataLoaded());

        // A channel id unrelated to the record, so the check below shows that loading a record
        // switches the selected channel to the record's own.
        account->setSelectedChannelId(QVariant(qint64(987)));
        c->loadDataFromMessage(record(*c, 3));
        QCOMPARE(account->selectedChannelId().toLongLong(), record(*c, 3).channelId);
        QCOMPARE(c->message(), QStringLiteral("Olá, Marcos! Chegou o modelo que você pediu."));
        QCOMPARE(c->messageField(), c->message());
        // 14:30 UTC is 11:30 in São Paulo.
        QCOMPARE(c->scheduledAt(), QStringLiteral("2026-12-17 11:30:00.000"));
        // dateField shows day/month/year and minutes, while scheduledAt keeps the "date time.ms"
        // form that the form map sends.
        QCOMPARE(c->dateField(), QStringLiteral("17/12/2026 11:30"));
        QCOMPARE(c->costumerToken(), QStringLiteral("5531991234567"));
        QCOMPARE(c->phoneField(), QStringLiteral("5531991234567"));
        QCOMPARE(c->contactId(), qint64(305));
        QCOMPARE(c->transferredOperatorId(), qint64(8));
        QVERIFY(c->isDataLoaded());

        c->setMessage(QStringLiteral("mudado"));
        c->loadDataFromMessage(record(*c, 1)); // a rebuilt form fills again: nothing changes
        QCOMPARE(c->message(), QStringLiteral("mudado"));
        QCOMPARE(c->contactId(), qint64(305));

        c->setContactSearchField(QStringLiteral("Ana"));
        // resetFields clears every field and both ids. The contact search text and the loaded flag
        // are kept; only clearForm unsets the flag.
        c->resetFields();
        QCOMPARE(c->message() + c->scheduledAt() + c->costumerToken(), QString());
        QCOMPARE(c->messageField() + c->dateField() + c->phoneField(), QString());
        QCOMPARE(c->contactId(), qint64(0));
        QCOMPARE(c->transferredOperatorId(), qint64(0));
        QCOMPARE(c->contactSearchField(), QStringLiteral("Ana"));
        QVERIFY(c->isDataLoaded());
        c->clearForm();
        QVERIFY(!c->isDataLoaded());

        // A record without a contact or a transfer gives 0 for both.
        c->setTransferredOperatorId(9);
        c->loadDataFromMessage(record(*c, 1));
        QCOMPARE(c->contactId(), qint64(0));
        QCOMPARE(c->transferredOperatorId(), qint64(0));
        c->setTransferredOperatorId(9);
        c->resetOperatorSelection();
        QCOMPARE(c->transferredOperatorId(), qint64(0));
    }

    void formMaps()
    {
        auto c = makeController();
        // The form starts incomplete. It still needs a message after the channel and the date are
        // set.
        QVERIFY(!c->isFormComplete());
        account->setSelectedChannelId(2);
        c->setScheduledDateTime(QDateTime(QDate(2030, 3, 1), QTime(14, 30), Qt::LocalTime));
        QCOMPARE(c->dateField(), QStringLiteral("01/03/2030 14:30"));
        QVERIFY(!c->isFormComplete()); // no message yet
        c->setMessage(QStringLiteral("Bom dia!"));
        QVERIFY(c->isFormComplete());

        QVERIFY(!account->contactMode());
        account->toggleContactMode();
        // Picking a contact keeps only the digits: "+55 (11) 99876-5432" becomes "5511998765432".
        // It also turns contact mode back off.
        c->pickContact(QStringLiteral("+55 (11) 99876-5432"), 301);
        QCOMPARE(c->phoneField(), QStringLiteral("5511998765432"));
        QVERIFY(!account->contactMode());
        // The spaces added around the phone are trimmed before the map is built, so costumer_token
        // below has none.
        c->setPhoneField(QStringLiteral("  ") + c->phoneField() + QStringLiteral(" "));
        c->setTransferredOperatorId(9);

        QCOMPARE(c->generalFormMap(),
                 parse("{\"session_id\":null,\"user_id\":7,\"message\":\"Bom dia!\","
                       "\"scheduled_at\":\"2030-03-01 14:30:00.000\",\"status\":\"pending\",\"message_type\":\"text\","
                       "\"costumer_token\":\"5511998765432\",\"channel_id\":2,\"contact_id\":301,"
                       "\"transferred_operator_id\":9}"));

        // With the chat of session 103 open, the session map takes its id and customer token.
        // After resetting the operator selection it has no contact and no transfer target.
        testsupport::await(chat->getChat(103));
        c->resetOperatorSelection();
        QCOMPARE(c->sessionFormMap(),
                 parse("{\"session_id\":103,\"user_id\":7,\"message\":\"Bom dia!\","
                       "\"scheduled_at\":\"2030-03-01 14:30:00.000\",\"status\":\"pending\",\"message_type\":\"text\","
                       "\"costumer_token\":\"5521998877665\",\"channel_id\":2,\"contact_id\":null,"
                       "\"transferred_operator_id\":null}"));
        // Both maps are what the server takes.
        testsupport::await(c->createScheduledMessage(c->sessionFormMap()));
    }

    void transferTargetName()
    {
        auto c = makeController();
        c->setTransferredOperatorId(9);
        // When no operator with the chosen id is known, the name falls back to "Não Transferir".
        QCOMPARE(c->transferTargetName(), QStringLiteral("Não Transferir")); // no operators known
        testsupport::await(chat->getOperatorsManager());
        QCOMPARE(c->transferTargetName(), QStringLiteral("Carlos Souza"));
        // An id that no known operator has gives the same fallback as an empty operator list.
        c->setTransferredOperatorId(42); // no such operator
        QCOMPARE(c->transferTargetName(), QStringLiteral("Não Transferir"));
    }
};

QTEST_GUILESS_MAIN(TestScheduleMessages)
#include "test_schedule_messages.moc"
