// Every server call the client makes, against every way a server answers badly: an error
// status, a hang past the stall limit, a body that is not JSON, JSON of the wrong shape, an
// empty body, a 20 MB body. Each must end (no endless wait), must not pass for a success when
// the server refused, must say what failed in a short text of its own (never the raw body),
// must leave the client usable for the same call right after, and a 401 must sign the
// operator out here. A failure text may quote the server's answer, a few hundred characters of
// it at most.

#include "app/navigator.h"
#include "app/service_registry.h"
#include "app/zarvi_error.h"
#include "controllers/user_controller.h"
#include "net/api_client.h"
#include "net/routes.h"
#include "net/secure_store.h"
#include "providers/active_sessions_provider.h"
#include "providers/chat_provider.h"
#include "providers/costumer_provider.h"
#include "providers/delete_message_provider.h"
#include "providers/edit_message_provider.h"
#include "providers/fix_session_provider.h"
#include "providers/holding_sessions_provider.h"
#include "providers/login_provider.h"
#include "providers/reaction_provider.h"
#include "providers/schedule_message_provider.h"
#include "providers/suggestion_message_provider.h"
#include "providers/tags_provider.h"
#include "providers/user_provider.h"
#include "providers/versions_provider.h"
#include "sandbox_process.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <functional>

namespace {

constexpr int kStallMs = 1000;

// What a call reported: nothing (a success), or the failure text the operator would read.
using Outcome = std::optional<QString>;
using Run = std::function<QCoro::Task<Outcome>(ApiClient &)>;

struct Call
{
    const char *name;
    // The sandbox matches this path against the "path" key that is added to the fault's control
    // object. It should therefore be the route that the runner's request reaches.
    QString path;
    Run run;
    // Only the login row is made without the operator's token. For that row a 401 is not expected
    // to sign anyone out, and no fresh token is written before its second run.
    bool authorized = true; // made with the operator's token
};

// A call whose success is a value of T: the harness only needs it to finish.
template <typename T>
Run value(std::function<QCoro::Task<T>(ApiClient &)> call)
{
    // The call's value is thrown away, so a failure can only surface as an exception, which
    // runCall turns into text. Under a refusal fault, such a row passes only if the call throws.
    return [call](ApiClient &api) -> QCoro::Task<Outcome> {
        co_await call(api);
        co_return std::nullopt;
    };
}

// A call that answers failure through a false result: the controller shows its own text.
Run flag(std::function<QCoro::Task<bool>(ApiClient &)> call, QString failure)
{
    // Both are captured by copy, so the returned coroutine keeps its own call and text after flag
    // returns.
    return [call, failure](ApiClient &api) -> QCoro::Task<Outcome> {
        const bool done = co_await call(api);
        // A false result becomes the fixed text given to flag. The clarity check then sees that
        // text and never anything the server sent.
        co_return done ? Outcome() : Outcome(failure);
    };
}

// Built outside the coroutines: gcc 12 miscompiles brace-initialised objects inside them.
QByteArray scheduleBody()
{
    // Fields of a schedule request. scheduleEdit reparses this same body, so the create and edit
    // rows send matching data.
    const QJsonObject body{{"session_id", 101},
                           {"message", "Lembrete"},
                           {"scheduled_at", "2030-01-10T10:00:00.000000Z"},
                           {"message_type", "text"},
                           {"costumer_token", "5511987654321"},
                           {"channel_id", 1}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// The schedule body with only "message" replaced, used by the edit-schedule row.
QJsonObject scheduleEdit()
{
    // A round trip through the JSON text gives an object that can be changed. The body parsed here
    // is the one built just above.
    QJsonObject edit = QJsonDocument::fromJson(scheduleBody()).object();
    edit.insert(QStringLiteral("message"), QStringLiteral("Novo texto"));
    return edit;
}

// One way the sandbox answers badly. It is applied to a single call's path before that call runs.
struct Fault
{
    const char *name;
    QJsonObject control; // the /__sandbox/replies or /__sandbox/faults body, without "path"
    // Chooses /__sandbox/faults over /__sandbox/replies. It is true only for the bare 500, 401,
    // 403 and 404 rows and for the hang.
    bool viaFaults = false;
    bool refusal = true; // the server did not do what was asked: a success is a lie
};

// Rebuilt each time it is called. Aggregate initialisation fills name, control, viaFaults and
// refusal in that order. So {"500", {...}, true} goes through faults with refusal left true, and
// {"not JSON", {...}, false, false} goes through replies and accepts a success.
QList<Fault> faults()
{
    return {
        {"500", {{"status", 500}}, true},
        {"401", {{"status", 401}}, true},
        {"403", {{"status", 403}}, true},
        {"404", {{"status", 404}}, true},
        {"422 unexpected body", {{"status", 422}, {"body", QJsonArray{"unexpected", QJsonObject{{"errors", 5}}}}}},
        {"hang", {{"hang", true}}, true},
        {"not JSON", {{"status", 200}, {"body", "<html><body>Bad Gateway</body></html>"}}, false, false},
        {"wrong shape",
         {{"status", 200},
          {"body",
           QJsonObject{{"data", QJsonArray{QJsonObject{{"id", "seven"}, {"status", QJsonValue()}}}}, {"message", 42}}}},
         false,
         false},
        {"empty body", {{"status", 200}}, false, false},
        {"20 MB body", {{"status", 200}, {"filler_bytes", 20 * 1024 * 1024}}, false, false},
        {"500 with a 20 MB body", {{"status", 500}, {"filler_bytes", 20 * 1024 * 1024}}},
    };
}

} // namespace

// Runs each call against each fault with a fresh registry and client per case. Problems are
// collected instead of failing at the first one, so a single run reports the whole matrix.
class TestFaultMatrix : public QObject
{
    Q_OBJECT

    SandboxProcess sandbox;
    // Holds the generated PDF; files in it last as long as the test object.
    QTemporaryDir files;
    // Set in initTestCase. calls() copies them into its lambdas, so calls() must run after
    // initTestCase.
    QString image, audio, document;

    QList<Call> calls()
    {
        // The session used by the chat rows. The "pin" row uses 102 and "take" uses 201 instead.
        const qint64 session = 101;
        // Local copies, so the lambdas capture the strings themselves and not this.
        const QString img = image, aud = audio, doc = document;
        return {
            {"login", QString(Routes::login),
             [](ApiClient &api) -> QCoro::Task<Outcome> {
                 const auto answer = co_await LoginProvider(api).login(
                     QStringLiteral("operador@zarvi.dev"), QStringLiteral("zarvi-demo"), QStringLiteral("test"));
                 // Only a token answer counts as success; every other kind becomes one short fixed
                 // text.
                 co_return answer.kind == LoginProvider::Answer::Kind::Token ? Outcome()
                                                                             : Outcome(QStringLiteral("login refused"));
             },
             false},
            {"user", QString(Routes::user),
             value<QSharedPointer<User>>([](ApiClient &api) -> QCoro::Task<QSharedPointer<User>> {
                 QSharedPointer<User> user = co_await UserProvider(api).getUser();
                 // A null user is turned into a thrown ZarviError so that value() sees the
                 // refusal. Without this, a null result would pass for a success.
                 if (!user)
                     throw ZarviError(QStringLiteral("conta recusada"));
                 co_return user;
             })},
            {"logout", QString(Routes::logout),
             [](ApiClient &api) -> QCoro::Task<Outcome> {
                 const QString failure = co_await UserProvider(api).logout();
                 // logout reports failure as text, and an empty string means success.
                 co_return failure.isEmpty() ? Outcome() : Outcome(failure);
             }},
            {"can start", QString(Routes::canStartConversation),
             value<UserProvider::StartPermission>(
                 [](ApiClient &api) { return UserProvider(api).canStartConversation(); })},
            {"filter contacts", QString(Routes::filterContacts), value<QList<Contact>>([](ApiClient &api) {
                 return UserProvider(api).filterContacts(QStringLiteral("Ro"));
             })},
            {"start conversation", QString(Routes::startConversation),
             [](ApiClient &api) -> QCoro::Task<Outcome> {
                 const auto started = co_await UserProvider(api).startConversation(1, QStringLiteral("5511912345678"));
                 // Success here is an empty failure field on the result; any text in it is the
                 // outcome.
                 co_return started.failure.isEmpty() ? Outcome() : Outcome(started.failure);
             }},
            // No answer is "could not check": the check is quiet, nothing is offered.
            {"latest version", QString(Routes::latestVersion),
             [](ApiClient &api) -> QCoro::Task<Outcome> {
                 const auto version = co_await VersionsProvider(api).getLatestVersion();
                 co_return version ? Outcome() : Outcome(QStringLiteral("sem versão"));
             }},
            {"suggestion", QString(Routes::suggestionMessage),
             [](ApiClient &api) -> QCoro::Task<Outcome> {
                 const auto text = co_await SuggestionMessageProvider(api).sendSuggestionMessage(
                     QStringLiteral("oi, tudo bem?"), QStringLiteral("fix"));
                 co_return text ? Outcome() : Outcome(QStringLiteral("sem sugestão"));
             }},
            {"active sessions", QString(Routes::activeSessions),
             value<QList<QSharedPointer<Session>>>(
                 [](ApiClient &api) { return ActiveSessionsProvider(api).getActiveSessions(); })},
            {"holding sessions", QString(Routes::holdingSessions),
             value<QList<QSharedPointer<Department>>>(
                 [](ApiClient &api) { return HoldingSessionsProvider(api).getHoldingSessions(); })},
            {"take", QString(Routes::initSession),
             [](ApiClient &api) -> QCoro::Task<Outcome> {
                 const auto take = co_await HoldingSessionsProvider(api).initSession(201);
                 // Any Take other than Taken counts as a refusal.
                 co_return take == HoldingSessionsProvider::Take::Taken ? Outcome()
                                                                        : Outcome(QStringLiteral("recusado"));
             }},
            {"open conversation", QString(Routes::session), value<QSharedPointer<Session>>([session](ApiClient &api) {
                 return ChatProvider(api).getSession(session);
             })},
            {"send text", QString(Routes::textMessage), value<qint64>([session](ApiClient &api) {
                 return ChatProvider(api).sendMessage(session, QStringLiteral("Olá da matriz"), std::nullopt);
             })},
            {"send audio", QString(Routes::attachAudio), value<SentMessage>([session, aud](ApiClient &api) {
                 // aud, img and doc are the copies made above, so each upload row reads the file
                 // paths set in initTestCase.
                 return ChatProvider(api).sendRecordedAudio(session, aud, std::nullopt);
             })},
            {"send image", QString(Routes::attachImage), value<SentMessage>([session, img](ApiClient &api) {
                 return ChatProvider(api).sendImage(session, img, std::nullopt);
             })},
            {"send document", QString(Routes::attachDocument), value<SentMessage>([session, doc](ApiClient &api) {
                 return ChatProvider(api).sendDocument(session, doc, std::nullopt);
             })},
            {"send place", QString(Routes::attachLocation), value<SentMessage>([session](ApiClient &api) {
                 return ChatProvider(api).sendLocation(session, 1, std::nullopt);
             })},
            {"send contact", QString(Routes::attachContact), value<SentMessage>([session](ApiClient &api) {
                 return ChatProvider(api).sendContact(session, 301, std::nullopt);
             })},
            {"places", QString(Routes::locations),
             value<QList<Location>>([](ApiClient &api) { return ChatProvider(api).fetchLocations(); })},
            {"operators", QString(Routes::operators),
             value<QList<Operator>>([](ApiClient &api) { return ChatProvider(api).fetchOperators(); })},
            {"operators (manager)", QString(Routes::operatorsManager),
             value<QList<Operator>>([](ApiClient &api) { return ChatProvider(api).fetchOperatorsManager(); })},
            {"transfer", QString(Routes::transferSession),
             flag([session](ApiClient &api) { return ChatProvider(api).transferSession(session, 8); },
                  QStringLiteral("transfer refused"))},
            {"put on hold", QString(Routes::putOnHold),
             flag([session](ApiClient &api) { return ChatProvider(api).putOnHoldSession(session); },
                  QStringLiteral("hold refused"))},
            {"end", QString(Routes::endSession),
             flag([session](ApiClient &api) { return ChatProvider(api).endSession(session); },
                  QStringLiteral("end refused"))},
            {"add contact", QString(Routes::addContact),
             [](ApiClient &api) -> QCoro::Task<Outcome> {
                 // The result is ignored, so this row fails only if addAsContact throws.
                 co_await ChatProvider(api).addAsContact(QStringLiteral("Maria Oliveira"), QStringLiteral("Maria"),
                                                         QStringLiteral("5511987654321"), QString());
                 co_return std::nullopt;
             }},
            {"templates", QString(Routes::messageTemplates),
             value<QList<QSharedPointer<TemplateMessage>>>(
                 [](ApiClient &api) { return ChatProvider(api).getMessageTemplates(QString()); })},
            {"customer", QString(Routes::costumer), value<QSharedPointer<Costumer>>([](ApiClient &api) {
                 return CostumerProvider(api).getCostumer(QJsonValue(501));
             })},
            {"tags", QString(Routes::tags),
             value<QList<Tag>>([](ApiClient &api) { return TagProvider(api).getCompanyTags(); })},
            {"toggle tag", QString(Routes::toggleTag),
             [session](ApiClient &api) -> QCoro::Task<Outcome> {
                 // Same as add contact: only a thrown error counts as a failure.
                 co_await TagProvider(api).tagToggle(session, 3);
                 co_return std::nullopt;
             }},
            {"pin", Routes::fixedSession(102),
             flag([](ApiClient &api) { return FixSessionProvider(api).setFixed(true, 102); },
                  QStringLiteral("pin refused"))},
            // On a message just written: only a recent one of the operator's may change.
            {"edit message", QString(Routes::editMessage),
             [session](ApiClient &api) -> QCoro::Task<Outcome> {
                 // The send goes to the text-message route, which is not the path faulted for this
                 // row. So only the edit meets the fault, and it acts on a real message id.
                 const qint64 id =
                     co_await ChatProvider(api).sendMessage(session, QStringLiteral("erro"), std::nullopt);
                 co_await EditMessageProvider(api).editMessage(id, QStringLiteral("corrigido"));
                 co_return std::nullopt;
             }},
            {"delete message", QString(Routes::deleteMessage),
             [session](ApiClient &api) -> QCoro::Task<Outcome> {
                 // As in the edit row, a real message is sent first, and only the delete meets the
                 // fault.
                 const qint64 id =
                     co_await ChatProvider(api).sendMessage(session, QStringLiteral("engano"), std::nullopt);
                 co_await DeleteMessageProvider(api).deleteMessage(id);
                 co_return std::nullopt;
             }},
            {"react", QString(Routes::reactToMessage),
             [](ApiClient &api) -> QCoro::Task<Outcome> {
                 co_await ReactionProvider(api).sendReaction(1001, QStringLiteral("👍"));
                 co_return std::nullopt;
             }},
            {"scheduled messages", QString(Routes::scheduledMessages),
             value<QList<ScheduleMessage>>(
                 [](ApiClient &api) { return ScheduleMessageProvider(api).getScheduledMessages(); })},
            {"customer's scheduled messages", QString(Routes::costumerScheduledMessages),
             value<QList<ScheduleMessage>>([](ApiClient &api) {
                 return ScheduleMessageProvider(api).getScheduledMessagesByCostumer(QStringLiteral("5511987654321"));
             })},
            {"schedule", QString(Routes::createScheduledMessage),
             [](ApiClient &api) -> QCoro::Task<Outcome> {
                 // The body is built by the free function outside this coroutine.
                 co_await ScheduleMessageProvider(api).createScheduledMessage(scheduleBody());
                 co_return std::nullopt;
             }},
            {"edit schedule", Routes::editScheduledMessage(1),
             [](ApiClient &api) -> QCoro::Task<Outcome> {
                 co_await ScheduleMessageProvider(api).updateScheduledMessage(1, scheduleEdit());
                 co_return std::nullopt;
             }},
            {"delete schedule", Routes::deleteScheduledMessage(2),
             [](ApiClient &api) -> QCoro::Task<Outcome> {
                 co_await ScheduleMessageProvider(api).deleteScheduledMessage(2);
                 co_return std::nullopt;
             }},
        };
    }

    // Runs the call to its end (or to the harness's limit): the outcome, or "hang".
    Outcome runCall(ApiClient &api, const Call &call, bool *hung)
    {
        *hung = false;
        try {
            // The run gets kStallMs + 5000 ms before testsupport::await gives up. The client's own
            // limit should therefore end a hang well inside the harness's wait.
            return testsupport::await(call.run(api), kStallMs + 5000);
        } catch (const ZarviError &e) {
            // A ZarviError's message is the text the operator would read, so it is checked as it
            // is.
            return e.message();
        } catch (const std::runtime_error &e) {
            // A runtime_error whose text contains "did not finish" is treated as the harness's own
            // time-out. It sets hung and returns the text "hang".
            if (QByteArray(e.what()).contains("did not finish")) {
                *hung = true;
                return QStringLiteral("hang");
            }
            // Any other exception gets an "UNCLEAR" prefix. clarityProblem reports that as a
            // problem and shows its first 300 characters.
            return QStringLiteral("UNCLEAR std::runtime_error: ") + QString::fromUtf8(e.what());
        } catch (const std::exception &e) {
            return QStringLiteral("UNCLEAR ") + QString::fromUtf8(typeid(e).name()) + QStringLiteral(": ")
                + QString::fromUtf8(e.what());
        }
    }

    // Returns why a failure text breaks the rules, or an empty string when it passes.
    static QString clarityProblem(const QString &text)
    {
        // A text of only whitespace counts as empty.
        if (text.trimmed().isEmpty())
            return QStringLiteral("an empty failure text");
        if (text.startsWith(QLatin1String("UNCLEAR")))
            return text.left(300);
        // More than 400 characters is taken to be a raw body. For example, a 420-character text
        // yields "a failure text of 420 characters (a body?)", while a 380-character quote passes.
        if (text.size() > 400)
            return QStringLiteral("a failure text of %1 characters (a body?)").arg(text.size());
        return {};
    }

private Q_SLOTS:
    // Starts the sandbox and prepares the three upload files. If the start fails, the test case
    // stops with the sandbox's error.
    void initTestCase()
    {
        QVERIFY2(sandbox.start(), qPrintable(sandbox.error()));
        // The image and audio come from the test data tree and must already exist, as checked
        // below. The PDF is written fresh into the temporary directory.
        image = QStringLiteral(ZARVI_TEST_DATA "/../../sandbox/media/demo/caixa-amassada.jpg");
        audio = QStringLiteral(ZARVI_TEST_DATA "/media/voice.aac");
        document = files.filePath(QStringLiteral("pedido.pdf"));
        QFile pdf(document);
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        // A tiny file that begins with a PDF header, enough to have something to upload.
        pdf.write("%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n");
        pdf.close();
        QVERIFY(QFileInfo::exists(image));
        QVERIFY(QFileInfo::exists(audio));
    }

    void everyCallAgainstEveryFault()
    {
        // hangs and revocations only feed the summary line; whether the test passes depends on
        // problems alone.
        int cases = 0, hangs = 0, revocations = 0;
        QStringList problems;
        const QList<Call> all = calls();
        // ZARVI_FAULT_CALL=<name> runs one call's row (when looking into a failure).
        const QString only = qEnvironmentVariable("ZARVI_FAULT_CALL");
        for (const Call &call : all) {
            if (!only.isEmpty() && only != QLatin1String(call.name))
                continue;
            for (const Fault &fault : faults()) {
                ++cases;
                // Every case starts from a reset sandbox and its own registry, so no fault, token
                // or client state carries from one case into the next.
                QVERIFY(sandbox.reset());
                ServiceRegistry registry;
                auto *store = registry.put(new MemorySecureStore);
                registry.put<SecureStore>(store);
                auto *api = registry.put(new ApiClient(sandbox.baseUrl(), store));
                // The client's own stall limit, short enough that the hang fault ends inside the
                // harness's wait.
                api->setStallTimeoutMs(kStallMs);
                registry.put(new Navigator)->clearAndOpen(QStringLiteral("/"));
                const QString token = sandbox.login(QStringLiteral("operador@zarvi.dev"));
                // The real token is stored before the UserController is made, since that
                // controller loads the account with it.
                testsupport::await(store->write(QStringLiteral("token"), token));
                // It loads the account when it joins: done before any fault is set.
                auto *user = registry.put(new UserController(registry));
                // Waits for account id 7 to load, so that load cannot be the request that meets
                // the fault.
                QTRY_COMPARE_WITH_TIMEOUT(user->user()->id(), qint64(7), 10000);
                // Created after the load, so the spy counts only sign-outs caused by this case's
                // call.
                QSignalSpy revoked(user, &UserController::sessionRevoked);

                // The fault's control with this call's route added, for example
                // {"status":500,"path":<the call's route>}.
                QJsonObject control = fault.control;
                control.insert(QStringLiteral("path"), call.path);
                const auto set = sandbox.post(fault.viaFaults ? QStringLiteral("/__sandbox/faults")
                                                              : QStringLiteral("/__sandbox/replies"),
                                              control);
                // If the sandbox refuses the control, the test fails at once with the sandbox's
                // answer as the message.
                QVERIFY2(set.first == 200, set.second.constData());

                const QString where =
                    QStringLiteral("%1 × %2").arg(QLatin1String(call.name), QLatin1String(fault.name));
                bool hung = false;
                const Outcome first = runCall(*api, call, &hung);
                // A hang is reported alone. A success is a problem only under a refusal. Any
                // failure text, even under the 200 faults, is checked for clarity.
                if (hung) {
                    ++hangs;
                    problems << where + QStringLiteral(": did not end");
                } else if (!first && fault.refusal) {
                    problems << where + QStringLiteral(": reported a success");
                } else if (first) {
                    if (const QString problem = clarityProblem(*first); !problem.isEmpty())
                        problems << where + QStringLiteral(": ") + problem;
                }
                // Only authorised calls must sign out on a 401. The signal may already have
                // arrived before wait starts, so a timed-out wait still passes when the spy is not
                // empty.
                if (QByteArray(fault.name) == "401" && call.authorized) {
                    if (!revoked.wait(3000) && revoked.isEmpty())
                        problems << where + QStringLiteral(": the operator was not signed out");
                    else
                        ++revocations;
                }

                // The same call right after, with the server well again: the client is usable.
                QVERIFY(
                    sandbox.post(QStringLiteral("/__sandbox/replies"), QJsonObject{{"path", call.path}, {"count", 0}})
                        .first
                    == 200);
                // After a 401 on an authorised call, a new token is logged in and written.
                if (QByteArray(fault.name) == "401" && call.authorized) {
                    const QString again = sandbox.login(QStringLiteral("operador@zarvi.dev"));
                    testsupport::await(store->write(QStringLiteral("token"), again));
                }
                // The reset clears every reply and fault set above, so the second run meets a
                // server that answers well.
                QVERIFY(sandbox.reset());
                // A fresh token after the reset, written only for calls that are made with a
                // token.
                if (call.authorized) {
                    const QString fresh = sandbox.login(QStringLiteral("operador@zarvi.dev"));
                    testsupport::await(store->write(QStringLiteral("token"), fresh));
                }
                // Same client, same call. Any failure text now is a problem, shortened to 200
                // characters in the list.
                const Outcome second = runCall(*api, call, &hung);
                if (second)
                    problems << where + QStringLiteral(": not usable afterwards: ") + second->left(200);
            }
        }
        // Each problem is printed on its own line, cut to 300 characters.
        for (const QString &problem : std::as_const(problems))
            std::printf("problem: %s\n", qPrintable(problem.left(300)));
        // Printed only by a process that lived through every case: a crash ends the test.
        std::printf("reliability.fault_matrix calls=%d faults=%d cases=%d crashes=0 hangs=%d revocations=%d "
                    "problems=%d\n",
                    int(all.size()), int(faults().size()), cases, hangs, revocations, int(problems.size()));
        // Flushed so the summary reaches the output before QVERIFY2 can end the test function.
        std::fflush(stdout);
        // Fails with every problem joined, one per line.
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }
};

// Runs the test class without a GUI application.
QTEST_GUILESS_MAIN(TestFaultMatrix)
#include "test_fault_matrix.moc"
