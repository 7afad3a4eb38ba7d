// The open conversation against a real sandbox: fetch, sends and their echoes, session
// actions, the lists of its dialogs.

#include "app/navigator.h"
#include "app/service_registry.h"
#include "app/zarvi_error.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/chat_controller.h"
#include "controllers/holding_sessions_controller.h"
#include "controllers/user_controller.h"
#include "net/api_client.h"
#include "net/routes.h"
#include "net/secure_store.h"
#include "sandbox_process.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Route of the session fetch; tests both filter the sandbox's request log by it and inject faults
// or delays on it.
const QString kSessionPath = QStringLiteral("/app/operator/session");
// Route that text sends go to; comparing how many logged requests hit it, before and after a send,
// shows whether a send left the controller at all.
const QString kTextPath = QStringLiteral("/app/message/text");

// Parses a logged request body back into an object, so bodies are compared key by key rather than
// as serialized text; text that is not a JSON object yields an empty object.
QJsonObject jsonOf(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// Runs a call and reduces how it ended to one string: the ZarviError's message, "other: " plus
// what() for another std::exception, or "no error". A single QCOMPARE can then pin the exact
// user-facing failure text, and a failure of the wrong type shows up as a mismatch instead of
// aborting the test.
QString zarviMessage(const std::function<void()> &call)
{
    try {
        call();
    } catch (const ZarviError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QStringLiteral("other: ") + QString::fromUtf8(e.what());
    }
    return QStringLiteral("no error");
}

} // namespace

// Each test function gets a registry and controllers built in init and deleted in cleanup. The
// sandbox process and the temporary directory are created once and live for the whole run.
class TestChatController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void startsEmpty();
    void getChatOpensTheFetchedSession();
    void failedFetchEndsLoadingWithARetryableError();
    void aLateAnswerDoesNotReplaceTheNewerPick();
    void sendTextEchoesAndQuotes_data();
    void sendTextEchoesAndQuotes();
    void addMessageOutsideTheActiveListChangesOnlyTheOpenSession();
    void documentKindByExtension_data();
    void documentKindByExtension();
    void audioOfAMissingFileSendsNothing();
    void placeAndContactBodiesAndFailures();
    void sessionActions_data();
    void sessionActions();
    void sessionActionWithoutBooleanSuccessFails();
    void dialogsSeeTheServersAnswer_data();
    void dialogsSeeTheServersAnswer();
    void anActionClosesOnlyItsOwnSession();
    void addContactFromTheDialog();
    void templatesAndLists();
    void contactPlaceholderAndClearing();
    void contactCardsFindTheirContact();
    void composerStateBelongsToItsConversation();
    void anEchoGoesToTheConversationItWasWrittenIn();
    void signOutForgetsTheOperator();

private:
    // Returns the logged requests whose path equals the given one, in log order, so last() is the
    // most recent.
    QList<QJsonObject> requestsTo(const QString &path);
    // Opens a conversation the way a list pick does: the listed record is handed over first, then
    // fetched.
    QSharedPointer<Session> openFetched(qint64 id);

    // Started once in initTestCase and reset in every init.
    SandboxProcess m_sandbox;
    // Holds the files that the document and audio tests write and then send.
    QTemporaryDir m_files;
    // cleanup deletes only this pointer; the ones below keep their values until the next init sets
    // them again.
    ServiceRegistry *m_registry = nullptr;
    Navigator *m_navigator = nullptr;
    ActiveSessionsController *m_active = nullptr;
    HoldingSessionsController *m_holding = nullptr;
    ChatController *m_chat = nullptr;
};

// A sandbox that fails to start aborts the run with its own error text. The directory must be
// valid because later tests write their files into it.
void TestChatController::initTestCase()
{
    QVERIFY2(m_sandbox.start(), qPrintable(m_sandbox.error()));
    QVERIFY(m_files.isValid());
}

// Order matters: the token is stored and awaited before the ApiClient that reads the store is
// created. The user is refreshed before the conversation controller exists. The two session lists
// are fetched last, so findSession and departments() are populated when a test starts.
void TestChatController::init()
{
    // Every test starts from a reset sandbox and a new login; an empty token fails the test before
    // any controller is built.
    QVERIFY(m_sandbox.reset());
    const QString token = m_sandbox.login(QStringLiteral("operador@zarvi.dev"));
    QVERIFY(!token.isEmpty());
    m_registry = new ServiceRegistry;
    m_navigator = m_registry->put(new Navigator);
    auto *store = m_registry->put<SecureStore>(new MemorySecureStore);
    testsupport::await(store->write(QStringLiteral("token"), token));
    m_registry->put(new ApiClient(m_sandbox.baseUrl(), store, 10));
    auto *user = m_registry->put(new UserController(*m_registry));
    // The operator loaded here is the name that text echoes carry ("Operador Demo" in
    // sendTextEchoesAndQuotes).
    testsupport::await(user->refreshUser());
    m_holding = m_registry->put(new HoldingSessionsController(*m_registry));
    m_active = m_registry->put(new ActiveSessionsController(*m_registry));
    m_chat = m_registry->put(new ChatController(*m_registry));
    testsupport::await(m_active->getActiveSessions());
    testsupport::await(m_holding->getHoldingSessions());
}

// Deleting the registry ends the per-test objects; the pointer is nulled so no stale registry is
// reused.
void TestChatController::cleanup()
{
    delete m_registry;
    m_registry = nullptr;
}

// Records are read as objects with at least a "path", a "body" string and a "headers" array of
// name/value pairs, as the tests below use them.
QList<QJsonObject> TestChatController::requestsTo(const QString &path)
{
    QList<QJsonObject> out;
    for (const QJsonValue &r : m_sandbox.requests())
        if (r.toObject().value(QStringLiteral("path")).toString() == path)
            out << r.toObject();
    return out;
}

// Returns the fetched session, which replaces the listed record as m_chat->session().
QSharedPointer<Session> TestChatController::openFetched(qint64 id)
{
    m_chat->setSession(m_active->findSession(id));
    return testsupport::await(m_chat->getChat(id));
}

// A new controller has no session, nothing loading or selected, no reply, and empty operator,
// contact and template lists.
void TestChatController::startsEmpty()
{
    QVERIFY(!m_chat->hasSession());
    QCOMPARE(m_chat->chatLoaded(), false);
    QCOMPARE(m_chat->isLoading(), false);
    QCOMPARE(m_chat->selectedSessionId(), 0);
    QCOMPARE(m_chat->selectedContactId(), 0);
    QCOMPARE(m_chat->isSendingContact(), false);
    QCOMPARE(m_chat->hasText(), false);
    QVERIFY(!m_chat->replyMessage());
    QVERIFY(m_chat->operators()->isEmpty() && m_chat->contacts()->isEmpty() && m_chat->messageTemplates()->isEmpty());

    // The null session is a placeholder rather than a null pointer: id 0, empty status and
    // creation time, a costumer with id 0, no messages, and a last message with id 0 and status
    // "1".
    const QSharedPointer<Session> empty = ChatController::getNullSession();
    QCOMPARE(empty->id(), 0);
    QVERIFY(empty->status().isEmpty() && empty->createdAt().isEmpty());
    QCOMPARE(empty->costumer()->id(), 0);
    QVERIFY(empty->messages()->isEmpty());
    QCOMPARE(empty->lastMessage()->id(), 0);
    QCOMPARE(empty->lastMessage()->status(), QStringLiteral("1"));
    // The placeholder's last message is stamped with the current time when it is built; a 5 s
    // tolerance allows for slow runs.
    QVERIFY(qAbs(empty->lastMessage()->createdAt().secsTo(QDateTime::currentDateTime())) < 5);
    // Each call builds a new object, so "no session" must be recognized by id 0, never by
    // comparing pointers.
    QVERIFY(ChatController::getNullSession() != empty);
}

// Fetching a session that the list handed over must replace it with the server's record, mark it
// selected and loaded, and announce it once.
void TestChatController::getChatOpensTheFetchedSession()
{
    const QSharedPointer<Session> listed = m_active->findSession(101);
    m_chat->setSession(listed);
    QList<bool> loading;
    // Records isLoading at each change signal; exactly true then false is expected, with no
    // repeats.
    connect(m_chat, &ChatController::isLoadingChanged, this, [&] { loading << m_chat->isLoading(); });
    QSignalSpy opened(m_chat, &ChatController::sessionOpened);

    const QSharedPointer<Session> open = testsupport::await(m_chat->getChat(101));
    QCOMPARE(open, m_chat->session());
    QVERIFY(open != listed); // the fetched record replaces the one the list handed over
    // The sandbox's seed gives session 101 seven messages; the listed record does not carry them.
    QCOMPARE(open->messages()->size(), 7);
    QCOMPARE(m_chat->selectedSessionId(), 101);
    QCOMPARE(m_chat->chatLoaded(), true);
    QCOMPARE(loading, (QList<bool>{true, false}));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.at(0).at(0).toLongLong(), 101);

    // The fetch posts {"id": 101} to the session route.
    const QJsonObject request = requestsTo(kSessionPath).last();
    QCOMPARE(jsonOf(request.value(QStringLiteral("body")).toString()), QJsonObject({{QStringLiteral("id"), 101}}));
    QStringList names;
    for (const QJsonValue &h : request.value(QStringLiteral("headers")).toArray())
        names << h.toArray().at(0).toString().toLower();
    // Other headers are dropped before comparing, so the test pins only that these three are
    // present and in this order.
    names.removeIf([](const QString &n) {
        return n != QLatin1String("accept") && n != QLatin1String("content-type")
            && n != QLatin1String("authorization");
    });
    QCOMPARE(names,
             (QStringList{QStringLiteral("accept"), QStringLiteral("content-type"), QStringLiteral("authorization")}));
}

// A failed fetch must end loading, leave the chat unloaded and expose a message that the UI can
// offer to retry.
void TestChatController::failedFetchEndsLoadingWithARetryableError()
{
    m_chat->setSession(m_active->findSession(101));
    QVERIFY(m_sandbox.fault(kSessionPath, 500));
    // ignoreMessage also fails the test if this warning is never logged, so logging it is part of
    // what is checked.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Erro ao carregar a sessão 101")));
    QVERIFY_THROWS_EXCEPTION(std::exception, testsupport::await(m_chat->getChat(101)));
    QCOMPARE(m_chat->isLoading(), false);
    QCOMPARE(m_chat->chatLoaded(), false);
    // The stored error is the controller's fixed loadFailedMessage, not the server's text.
    QCOMPARE(m_chat->loadError(), ChatController::loadFailedMessage);

    QSignalSpy loaded(m_chat, &ChatController::chatLoadedChanged);
    // retryChat takes no id and returns nothing to await; the session set above is fetched again,
    // and the injected fault does not hit this second request.
    m_chat->retryChat();
    // The change signal is the only sign that the retry has finished, hence the wait of up to 5 s.
    QVERIFY(loaded.wait(5000));
    QCOMPARE(m_chat->chatLoaded(), true);
    QCOMPARE(m_chat->loadError(), QString());
    QCOMPARE(m_chat->session()->messages()->size(), 7);
}

// With the session route slowed by 400 ms, the first fetch starts but is not awaited while a
// second one for 102 completes.
void TestChatController::aLateAnswerDoesNotReplaceTheNewerPick()
{
    QVERIFY(m_sandbox.delay(kSessionPath, 400));
    auto first = m_chat->getChat(101);
    const QSharedPointer<Session> second = testsupport::await(m_chat->getChat(102));
    QCOMPARE(second->id(), 102);
    // The older answer arrives last; it must neither replace 102 as the open session nor leave the
    // loading flag set.
    testsupport::await(std::move(first));
    QCOMPARE(m_chat->session()->id(), 102);
    QCOMPARE(m_chat->selectedSessionId(), 102);
    QCOMPARE(m_chat->isLoading(), false);
}

// Columns are the text to send, whether a message is quoted, and whether a request is expected.
void TestChatController::sendTextEchoesAndQuotes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("reply");
    QTest::addColumn<bool>("sent");
    QTest::newRow("plain") << QStringLiteral("Olá!") << false << true;
    QTest::newRow("spaces kept, with a quote") << QStringLiteral("  até já  ") << true << true;
    // Text made only of whitespace sends nothing and adds no bubble; the earlier row keeps its
    // surrounding spaces in both the body and the echo.
    QTest::newRow("only spaces: nothing") << QStringLiteral(" \t\n ") << false << false;
}

void TestChatController::sendTextEchoesAndQuotes()
{
    QFETCH(QString, text);
    QFETCH(bool, reply);
    QFETCH(bool, sent);
    // Precondition: 103 is not already third, so finding it there at the end proves that the send
    // reordered the list.
    QVERIFY(m_active->sessions()->at(2)->id() != 103);
    const QSharedPointer<Session> open = openFetched(103);
    // The third message of the fetched 103 is the one quoted; the seed must give 103 at least
    // three messages.
    const QSharedPointer<Message> quoted = open->messages()->at(2);
    if (reply)
        m_chat->startReply(quoted);
    // Counts are taken before the send, so each check below is about this one send.
    const qsizetype before = requestsTo(kTextPath).size();
    const int count = open->messages()->size();
    QSignalSpy jump(m_chat, &ChatController::jumpToMessage);

    // Awaited even when nothing is to be sent; the task then completes without a request.
    testsupport::await(m_chat->sendMessage(text));

    const auto requests = requestsTo(kTextPath);
    if (!sent) {
        QCOMPARE(requests.size(), before);
        QCOMPARE(open->messages()->size(), count);
        return;
    }
    QCOMPARE(requests.size(), before + 1);
    const QJsonObject body = jsonOf(requests.last().value(QStringLiteral("body")).toString());
    QCOMPARE(body.value(QStringLiteral("session")).toInteger(), 103);
    QCOMPARE(body.value(QStringLiteral("message")).toString(), text);
    // "quoted" is always in the body: the quoted message's id with a reply, JSON null without one.
    QVERIFY(body.contains(QStringLiteral("quoted")));
    QCOMPARE(body.value(QStringLiteral("quoted")), reply ? QJsonValue(quoted->id()) : QJsonValue(QJsonValue::Null));

    QCOMPARE(open->messages()->size(), count + 1);
    const QSharedPointer<Message> echo = open->messages()->at(count);
    QVERIFY(echo->id() > 0);
    QCOMPARE(echo->chatSessionId(), 103);
    QCOMPARE(echo->from(), QStringLiteral("user"));
    QCOMPARE(echo->type(), QStringLiteral("text"));
    // The echo is built locally: the operator's name in bold, then the text exactly as typed.
    QCOMPARE(echo->message(), QStringLiteral("<b>Operador Demo</b>: ") + text);
    // The echo reads "Agora", has status "1" and an empty token, carries no media, edit mark,
    // costumer or user id, and its id is above 0.
    QCOMPARE(echo->humanDate(), QStringLiteral("Agora"));
    QCOMPARE(echo->status(), QStringLiteral("1"));
    QCOMPARE(echo->token(), QString());
    QVERIFY(!echo->hasMedia() && !echo->isEdited() && !echo->costumerId() && !echo->userId());
    QCOMPARE(echo->replyTo().isNull(), !reply);
    if (reply) {
        QCOMPARE(echo->replyTo()->id(), quoted->id());
        QVERIFY(echo->replyTo() != quoted); // a copy
    }
    // A reply is consumed by the send; the echo becomes the session's last message.
    QVERIFY(!m_chat->replyMessage());
    QCOMPARE(open->lastMessage(), echo);

    // The session's row shows the echo, and the list is in order again: 103 first after the
    // two pinned sessions.
    const QSharedPointer<Session> listed = m_active->findSession(103);
    QCOMPARE(listed->lastMessage(), echo);
    QVERIFY(m_active->sessions()->at(0)->isFixed() && m_active->sessions()->at(1)->isFixed());
    QCOMPARE(m_active->sessions()->at(2)->id(), 103);
    // jumpToMessage comes after the send returns, so it is waited for; its index, count, is the
    // echo's position in the message list.
    QVERIFY(jump.wait(1000));
    QCOMPARE(jump.last().at(0).toInt(), count);
}

// A message for a session outside the active list must reach only that session and its own last
// message.
void TestChatController::addMessageOutsideTheActiveListChangesOnlyTheOpenSession()
{
    // The first session of the first waiting department in the holding list; it was never fetched.
    QSharedPointer<Session> waiting = m_holding->departments()->at(0)->sessions()->at(0);
    m_chat->setSession(waiting);
    const QList<QSharedPointer<Session>> before = m_active->sessions()->items();
    QList<QSharedPointer<Message>> lastBefore;
    for (const auto &s : before)
        lastBefore << s->lastMessage();

    // Fields are filled directly so that each value the controller might change can be checked
    // afterwards.
    Message::Fields f;
    f.id = 999001;
    f.chatSessionId = waiting->id();
    f.from = QStringLiteral("costumer");
    f.type = QStringLiteral("text");
    f.message = QStringLiteral("oi");
    f.status = QStringLiteral("1");
    // A fixed past time: had the controller restamped the message, comparing it with f.createdAt
    // would fail.
    f.createdAt = QDateTime(QDate(2026, 1, 1), QTime(8, 0));
    auto message = QSharedPointer<Message>::create(f);
    m_chat->addMessage(message);

    QCOMPARE(waiting->messages()->last(), message);
    QCOMPARE(waiting->lastMessage(), message);
    QCOMPARE(message->createdAt(), f.createdAt); // not in the active list: keeps its time
    // The active list keeps its order and every row keeps its previous last message.
    QCOMPARE(m_active->sessions()->items(), before);
    for (int i = 0; i < before.size(); ++i)
        QCOMPARE(before.at(i)->lastMessage(), lastBefore.at(i));

    // No holder: nothing at all.
    m_chat->setSession({});
    m_chat->addMessage(message);
}

// Columns are the file name and the message type expected for its echo.
void TestChatController::documentKindByExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::newRow("pdf") << QStringLiteral("boleto.pdf") << QStringLiteral("document");
    // An upper-case MP4 is expected as "document", while .webm and .mov become "video".
    QTest::newRow("upper-case MP4") << QStringLiteral("VIDEO.MP4") << QStringLiteral("document");
    QTest::newRow("webm") << QStringLiteral("clip.webm") << QStringLiteral("video");
    QTest::newRow("mov") << QStringLiteral("clip.mov") << QStringLiteral("video");
}

void TestChatController::documentKindByExtension()
{
    QFETCH(QString, name);
    QFETCH(QString, type);
    // Five bytes are written so the file exists; a missing file sends nothing (see
    // audioOfAMissingFileSendsNothing).
    const QString path = m_files.filePath(name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("bytes") == 5);
    file.close();
    const QSharedPointer<Session> open = openFetched(101);

    testsupport::await(m_chat->sendDocument(path, 101));
    const QSharedPointer<Message> echo = open->messages()->last();
    QCOMPARE(echo->type(), type);
    QVERIFY(echo->hasMedia());
    // A media echo's text is JSON whose "title" is the file name and whose "url" starts with
    // "http".
    const QJsonObject content = jsonOf(echo->message());
    QCOMPARE(content.value(QStringLiteral("title")).toString(), name);
    QVERIFY(content.value(QStringLiteral("url")).toString().startsWith(QStringLiteral("http")));
    // The echo's creation time is in local time.
    QCOMPARE(echo->createdAt().timeSpec(), Qt::LocalTime);
    QVERIFY(echo->id() > 0);
}

// Missing files must produce no upload through either audio method; an existing recording must
// send and echo.
void TestChatController::audioOfAMissingFileSendsNothing()
{
    openFetched(101);
    // Counted before both attempts, so an upload from either one would change the total.
    const qsizetype before = requestsTo(QStringLiteral("/app/attach/audio")).size();
    testsupport::await(m_chat->sendAudioMessage(m_files.filePath(QStringLiteral("absent.ogg")), 101));
    testsupport::await(m_chat->sendRecordedAudioMessage(m_files.filePath(QStringLiteral("absent.m4a")), 101));
    QCOMPARE(requestsTo(QStringLiteral("/app/attach/audio")).size(), before);

    // Once the file exists, the same recorded-audio path uploads and echoes an "audio" message
    // whose text is a URL.
    const QString path = m_files.filePath(QStringLiteral("gravacao.m4a"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("audio") == 5);
    file.close();
    testsupport::await(m_chat->sendRecordedAudioMessage(path, 101));
    const QSharedPointer<Message> echo = m_chat->session()->messages()->last();
    QCOMPARE(echo->type(), QStringLiteral("audio"));
    QVERIFY(echo->message().startsWith(QStringLiteral("http")));
    QCOMPARE(echo->chatSessionId(), 101);
}

// Location and contact bodies are compared as whole objects, so an extra key would fail the test.
void TestChatController::placeAndContactBodiesAndFailures()
{
    const QSharedPointer<Session> open = openFetched(101);
    // Without a reply the location body has no "quoted" key at all; the contact body below gains
    // one only because a reply is active.
    testsupport::await(m_chat->sendLocation(101, 1));
    QCOMPARE(jsonOf(requestsTo(QStringLiteral("/app/attach/location")).last().value(QStringLiteral("body")).toString()),
             QJsonObject({{QStringLiteral("session"), 101}, {QStringLiteral("location"), 1}}));
    QCOMPARE(open->messages()->last()->type(), QStringLiteral("location"));

    // Quoting the second message shows a card send carrying the reply into both the body and the
    // echo, then clearing it.
    const QSharedPointer<Message> quoted = open->messages()->at(1);
    m_chat->startReply(quoted);
    testsupport::await(m_chat->sendContact(101, 301));
    QCOMPARE(jsonOf(requestsTo(QStringLiteral("/app/attach/contact")).last().value(QStringLiteral("body")).toString()),
             QJsonObject({{QStringLiteral("session"), 101},
                          {QStringLiteral("contact"), 301},
                          {QStringLiteral("quoted"), quoted->id()}}));
    const QSharedPointer<Message> echo = open->messages()->last();
    QCOMPARE(echo->type(), QStringLiteral("contact"));
    QCOMPARE(echo->replyTo()->id(), quoted->id());
    QVERIFY(!m_chat->replyMessage());

    // Refused cards stay as failed bubbles with their reasons.
    const int count = open->messages()->size();
    // Id 987654 is refused by the sandbox; each send throws a ZarviError with its own fixed text,
    // which zarviMessage returns unchanged only for that type.
    QCOMPARE(zarviMessage([&] { testsupport::await(m_chat->sendLocation(101, 987654)); }),
             QStringLiteral("Falha ao enviar localização."));
    QCOMPARE(zarviMessage([&] { testsupport::await(m_chat->sendContact(101, 987654)); }),
             QStringLiteral("Falha ao enviar contato."));
    // Each refused card still leaves one bubble, whose status is "-1".
    QCOMPARE(open->messages()->size(), count + 2);
    QCOMPARE(open->messages()->last()->status(), QStringLiteral("-1"));
    // Both failures are recorded, one entry each.
    QCOMPARE(m_chat->sendErrors().size(), 2);
}

// One row per session action; each is run on 104.
void TestChatController::sessionActions_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("transfer") << QStringLiteral("transfer");
    QTest::newRow("hold") << QStringLiteral("hold");
    QTest::newRow("finish") << QStringLiteral("finish");
}

// Each action must succeed, drop 104 from the active list, and leave the open page without
// touching the overlay.
void TestChatController::sessionActions()
{
    QFETCH(QString, action);
    const QSharedPointer<Session> listed = m_active->findSession(104);
    openFetched(104);
    // Two routes are pushed so leaving the conversation has a page to return to.
    m_navigator->push(QStringLiteral("/"));
    m_navigator->push(QStringLiteral("/chat"));
    // An open dialog, which the action must leave in place.
    m_navigator->openOverlay(Navigator::OverlayKind::Dialog, QStringLiteral("confirm"));

    bool done = false;
    if (action == QLatin1String("transfer"))
        done = testsupport::await(m_chat->transferChat(104, 8));
    else if (action == QLatin1String("hold"))
        done = testsupport::await(m_chat->putOnHold(104));
    else
        done = testsupport::await(m_chat->finishChat(104));
    QVERIFY(done);
    QVERIFY(!m_active->findSession(104));
    // Hold changes the status on the same object the list held, so this reference sees it.
    if (action == QLatin1String("hold"))
        QCOMPARE(listed->status(), QStringLiteral("hold"));
    // The conversation's page is left beneath the overlay, which is not the action's to close.
    QCOMPARE(m_navigator->overlayCount(), 1);
    QCOMPARE(m_navigator->currentRoute(), QStringLiteral("/"));
    // After the action the open session is the placeholder (id 0); nothing stays selected and no
    // reply remains.
    QCOMPARE(m_chat->session()->id(), 0);
    QCOMPARE(m_chat->selectedSessionId(), 0);
    QVERIFY(!m_chat->replyMessage());

    // Refused by the server ("success": false): nothing changes. 104 is no longer ours.
    const int rows = m_active->sessions()->size();
    m_chat->setSession(listed);
    // For "finish" no call is made: again is false by construction, so that row only checks that
    // nothing moved.
    const bool again = action == QLatin1String("transfer") ? testsupport::await(m_chat->transferChat(104, 8))
        : action == QLatin1String("hold")                  ? testsupport::await(m_chat->putOnHold(104))
                                                           : false;
    QVERIFY(!again);
    QCOMPARE(m_active->sessions()->size(), rows);
    QCOMPARE(m_chat->session(), listed);
}

// Columns are the action, the route it calls, the status code to inject, and the message expected
// in the finished signal.
void TestChatController::dialogsSeeTheServersAnswer_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("fault"); // 0: the server accepts
    QTest::addColumn<QString>("message");
    QTest::newRow("transfer accepted") << "transfer"
                                       << "/app/operator/transfer-session" << 0
                                       << ChatController::transferSucceededMessage;
    QTest::newRow("transfer refused") << "transfer"
                                      << "/app/operator/transfer-session" << 500
                                      << ChatController::transferFailedMessage;
    QTest::newRow("hold accepted") << "hold"
                                   << "/app/operator/put-on-hold" << 0 << ChatController::holdSucceededMessage;
    QTest::newRow("hold refused") << "hold"
                                  << "/app/operator/put-on-hold" << 422 << ChatController::holdFailedMessage;
    QTest::newRow("end accepted") << "finish"
                                  << "/app/operator/end-session" << 0 << ChatController::finishSucceededMessage;
    QTest::newRow("end refused") << "finish"
                                 << "/app/operator/end-session" << 500 << ChatController::finishFailedMessage;
}

// The dialogs' forms: pressed once, the dialog held open while the call runs, the outcome told
// only once the server has answered; success closes the dialog by its own overlay and leaves
// the narrow page, a failure changes nothing (an ended session gets its status back).
void TestChatController::dialogsSeeTheServersAnswer()
{
    QFETCH(QString, action);
    QFETCH(QString, path);
    QFETCH(int, fault);
    QFETCH(QString, message);
    const bool accepted = fault == 0;
    // Narrow layout, where a successful action also leaves the conversation's page.
    m_chat->setDesktopLayout(false);
    const QSharedPointer<Session> listed = m_active->findSession(104);
    openFetched(104);
    m_navigator->push(QStringLiteral("/"));
    m_navigator->push(QStringLiteral("/chat"));
    // A second dialog lies beneath the confirming one; only the confirming dialog's id is passed,
    // so a success must close exactly that one.
    const int other = m_navigator->openOverlay(Navigator::OverlayKind::Dialog, QStringLiteral("other"));
    const int dialog = m_navigator->openOverlay(Navigator::OverlayKind::Dialog, QStringLiteral("confirm"));
    if (!accepted) {
        QVERIFY(m_sandbox.fault(path, fault));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Erro ao agir sobre o atendimento 104: ")));
    }
    // A 200 ms delay keeps the call running while the double press and back() are tried below.
    QVERIFY(m_sandbox.delay(path, 200));
    QSignalSpy finished(m_chat, &ChatController::sessionActionFinished);
    QSignalSpy acting(m_chat, &ChatController::isActingChanged);

    auto start = [&] {
        if (action == QLatin1String("transfer"))
            m_chat->startTransfer(104, 8, dialog);
        else if (action == QLatin1String("hold"))
            m_chat->startPutOnHold(104, dialog);
        else
            m_chat->startFinish(104, dialog);
    };
    start();
    start(); // a second press while the first runs sends nothing
    QVERIFY(m_chat->isActing());
    QVERIFY(!m_navigator->back()); // the running dialog is not dismissed
    QCOMPARE(m_navigator->overlayCount(), 2);
    // While the call runs, an end marks the row "hold" ahead of the answer, and transfer and hold
    // leave it "active"; a refused end restores "active" (checked below).
    QCOMPARE(listed->status(), action == QLatin1String("finish") ? QStringLiteral("hold") : QStringLiteral("active"));
    QVERIFY(finished.isEmpty()); // nothing is told before the answer

    // Arguments are the session id, success, the user-facing message, and a number that is 4000
    // only for an accepted transfer and 0 otherwise.
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toLongLong(), 104);
    QCOMPARE(finished.at(0).at(1).toBool(), accepted);
    QCOMPARE(finished.at(0).at(2).toString(), message);
    QCOMPARE(finished.at(0).at(3).toInt(), accepted && action == QLatin1String("transfer") ? 4000 : 0);
    QTRY_VERIFY(!m_chat->isActing());
    // Acting switched on once and off once: the second press changed nothing.
    QCOMPARE(acting.count(), 2);
    // Exactly one request despite two presses.
    QCOMPARE(requestsTo(path).size(), 1);
    if (accepted) {
        QVERIFY(!m_active->findSession(104));
        QCOMPARE(m_navigator->currentRoute(), QStringLiteral("/"));
        QCOMPARE(m_navigator->overlays().size(), 1);
        QCOMPARE(m_navigator->overlays().at(0).id, other);
        // After success the conversation is either cleared or the placeholder.
        QVERIFY(!m_chat->session() || m_chat->session()->id() == 0);
    } else {
        // A failure restores everything: the same row, "active", the open session, the page, and
        // the dialog on top.
        QCOMPARE(m_active->findSession(104), listed);
        QCOMPARE(listed->status(), QStringLiteral("active"));
        QCOMPARE(m_chat->session()->id(), 104);
        QCOMPARE(m_navigator->currentRoute(), QStringLiteral("/chat"));
        QCOMPARE(m_navigator->overlays().last().id, dialog);
        QVERIFY(m_navigator->back()); // dismissable again
        QCOMPARE(m_navigator->overlayCount(), 1);
    }
}

// The answer acts on the session it was given: another conversation opened meanwhile stays
// open, with its page.
void TestChatController::anActionClosesOnlyItsOwnSession()
{
    // Session 105 is open while an action runs on 104.
    m_chat->setDesktopLayout(false);
    openFetched(105);
    m_navigator->push(QStringLiteral("/"));
    m_navigator->push(QStringLiteral("/chat"));
    const int dialog = m_navigator->openOverlay(Navigator::OverlayKind::Dialog, QStringLiteral("confirm"));
    QSignalSpy finished(m_chat, &ChatController::sessionActionFinished);
    // The confirming dialog is the only overlay, so its closing leaves none.
    m_chat->startTransfer(104, 8, dialog);
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(finished.at(0).at(1).toBool());
    QVERIFY(!m_active->findSession(104));
    QVERIFY(m_active->findSession(105));
    QCOMPARE(m_chat->session()->id(), 105);
    // 105 stays open and keeps its page, because the action concerned another session.
    QCOMPARE(m_navigator->currentRoute(), QStringLiteral("/chat"));
    QCOMPARE(m_navigator->overlayCount(), 0);
}

// Adding a contact from the dialog: one request per run, its own busy flag, and the dialog closed
// only on success.
void TestChatController::addContactFromTheDialog()
{
    openFetched(104);
    // Token of the fetched session's costumer; it is sent as the contact's "token".
    const QString token = m_chat->session()->costumer()->token();
    const int dialog = m_navigator->openOverlay(Navigator::OverlayKind::Dialog, QStringLiteral("addAsContact"));
    QSignalSpy finished(m_chat, &ChatController::contactAddFinished);

    // Delayed so the second press and back() happen while the first call runs.
    QVERIFY(m_sandbox.delay(QStringLiteral("/app/operator/add-contact"), 200));
    m_chat->startAddContact(QStringLiteral("obs"), token, QStringLiteral("Nome"), QStringLiteral("Apelido"), dialog);
    m_chat->startAddContact(QStringLiteral("obs"), token, QStringLiteral("Nome"), QStringLiteral("Apelido"), dialog);
    QVERIFY(m_chat->isAddingContact());
    QVERIFY(!m_chat->isActing()); // a busy state of its own
    QVERIFY(!m_navigator->back());
    QTRY_COMPARE(finished.count(), 1);
    // The finished signal carries success and the controller's fixed message.
    QCOMPARE(finished.at(0), (QVariantList{true, ChatController::contactAddedMessage}));
    QVERIFY(!m_chat->isAddingContact());
    QCOMPARE(m_navigator->overlayCount(), 0);
    const QList<QJsonObject> sent = requestsTo(QStringLiteral("/app/operator/add-contact"));
    QCOMPARE(sent.size(), 1);
    // The first argument of startAddContact travels as "additional_data"; name and nickname map
    // directly.
    QCOMPARE(QJsonDocument::fromJson(sent.at(0).value(QStringLiteral("body")).toString().toUtf8()).object(),
             (QJsonObject{{QStringLiteral("name"), QStringLiteral("Nome")},
                          {QStringLiteral("nickname"), QStringLiteral("Apelido")},
                          {QStringLiteral("token"), token},
                          {QStringLiteral("additional_data"), QStringLiteral("obs")}}));

    // The same number again: the server refuses, the dialog stays.
    const int again = m_navigator->openOverlay(Navigator::OverlayKind::Dialog, QStringLiteral("addAsContact"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Erro ao adicionar contato: ")));
    // Empty extra data and nickname; the sandbox refuses the repeated token, logs the expected
    // warning, and the new dialog stays open.
    m_chat->startAddContact(QString(), token, QStringLiteral("Nome"), QString(), again);
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(finished.at(1), (QVariantList{false, ChatController::contactFailedMessage}));
    QCOMPARE(m_navigator->overlayCount(), 1);
}

// A fault on the end route makes finishChat throw a ZarviError instead of returning false; the
// session stays listed and open.
void TestChatController::sessionActionWithoutBooleanSuccessFails()
{
    openFetched(105);
    QVERIFY(m_sandbox.fault(QStringLiteral("/app/operator/end-session"), 500));
    // Contrast with sessionActions: a well-formed "success": false gives false, while this faulted
    // answer throws.
    QVERIFY_THROWS_EXCEPTION(ZarviError, testsupport::await(m_chat->finishChat(105)));
    QVERIFY(m_active->findSession(105));
    QCOMPARE(m_chat->session()->id(), 105);
}

// Templates load under their own flag, and the conversation's loading flag must not move.
void TestChatController::templatesAndLists()
{
    // Template searches have their own busy flag: the conversation's stays untouched.
    QList<bool> loading;
    int conversationLoading = 0;
    connect(m_chat, &ChatController::isLoadingTemplatesChanged, this, [&] { loading << m_chat->isLoadingTemplates(); });
    connect(m_chat, &ChatController::isLoadingChanged, this, [&] { ++conversationLoading; });
    // An empty search is sent as JSON null, as the exact body below shows.
    testsupport::await(m_chat->getModelMessages(QString()));
    QVERIFY(!m_chat->messageTemplates()->isEmpty());
    QCOMPARE(loading, (QList<bool>{true, false}));
    QCOMPARE(conversationLoading, 0);
    const QJsonObject request = requestsTo(QStringLiteral("/app/operator/message-templates")).last();
    // The whole body text is compared, so key order and spacing are pinned as well.
    QCOMPARE(request.value(QStringLiteral("body")).toString(), QStringLiteral("{\"search\":null}"));
    QStringList names;
    for (const QJsonValue &h : request.value(QStringLiteral("headers")).toArray())
        names << h.toArray().at(0).toString().toLower();
    // On this route content-type comes before accept, the reverse of the order the session fetch
    // shows.
    QVERIFY(names.indexOf(QStringLiteral("content-type")) < names.indexOf(QStringLiteral("accept")));

    QVERIFY(m_sandbox.fault(QStringLiteral("/app/operator/message-templates"), 500));
    const QString error = zarviMessage([&] { testsupport::await(m_chat->getModelMessages(QStringLiteral("x"))); });
    // The failure message starts with a fixed prefix followed by text beginning with a brace.
    QVERIFY2(error.startsWith(QStringLiteral("Erro ao buscar templates: {")), qPrintable(error));
    QCOMPARE(m_chat->isLoadingTemplates(), false);
    QVERIFY(!m_chat->messageTemplates()->isEmpty()); // a failed search leaves the list

    // Overlapping searches: the slow first answer does not replace the newer one's, and the
    // list is busy until both have ended.
    const int all = m_chat->messageTemplates()->count();
    // Slows the template route; the first search is unfiltered, so its answer, if it were applied,
    // would fill the list.
    QVERIFY(m_sandbox.delay(QStringLiteral("/app/operator/message-templates"), 600, 1));
    m_chat->loadTemplates(QString());
    // A search expected to match nothing; its empty result must be what stays once both have
    // ended.
    m_chat->loadTemplates(QStringLiteral("zzz-nada"));
    QTRY_VERIFY(requestsTo(QStringLiteral("/app/operator/message-templates")).count() >= 3);
    QTRY_COMPARE_WITH_TIMEOUT(m_chat->isLoadingTemplates(), false, 5000);
    // A non-empty full list proves that the empty final list comes from the newer search, not from
    // there being no templates.
    QVERIFY(all > 0);
    QCOMPARE(m_chat->messageTemplates()->count(), 0);

    // Operators fill the list; with a fault injected the next fetch throws.
    testsupport::await(m_chat->getOperators());
    QVERIFY(!m_chat->operators()->isEmpty());
    QVERIFY(m_sandbox.fault(QStringLiteral("/app/operator/get-operators"), 500));
    QVERIFY_THROWS_EXCEPTION(std::exception, testsupport::await(m_chat->getOperators()));
    // The manager variant still yields operators after the fault, and the location list is
    // non-empty.
    testsupport::await(m_chat->getOperatorsManager());
    QVERIFY(!m_chat->operators()->isEmpty());
    QVERIFY(!testsupport::await(m_chat->getLocations()).isEmpty());
}

// Lookup, text-presence and clearing rules, none of which needs a fetched conversation except the
// last part.
void TestChatController::contactPlaceholderAndClearing()
{
    Contact c;
    c.id = 5;
    c.name = QStringLiteral("Ana");
    m_chat->contacts()->append(c);
    QCOMPARE(m_chat->getContactById(5).name, QStringLiteral("Ana"));
    // An unknown id gives a placeholder with id 0 and fixed "not found" name and number texts,
    // never an empty record.
    const Contact missing = m_chat->getContactById(6);
    QCOMPARE(missing.id, 0);
    QCOMPARE(missing.name, QStringLiteral("Contato não encontrado"));
    QCOMPARE(missing.phoneNumber, QStringLiteral("Número não disponível"));
    QCOMPARE(missing.token, QStringLiteral("Número não disponível"));

    // Whitespace-only text counts as no text; a single visible character counts.
    m_chat->onTextChanged(QStringLiteral("  \n"));
    QCOMPARE(m_chat->hasText(), false);
    m_chat->onTextChanged(QStringLiteral(" a"));
    QCOMPARE(m_chat->hasText(), true);

    openFetched(101);
    m_chat->setDesktopLayout(true);
    // On desktop, clearing leaves the placeholder session (id 0) and no selection.
    m_chat->clearChatDependingOnPlatform();
    QCOMPARE(m_chat->session()->id(), 0);
    QCOMPARE(m_chat->selectedSessionId(), 0);
    m_chat->setDesktopLayout(false);
    // On the narrow layout, clearing removes the session entirely.
    m_chat->clearChatDependingOnPlatform();
    QVERIFY(!m_chat->hasSession());
    // resetChat brings back the placeholder.
    m_chat->resetChat();
    QCOMPARE(m_chat->session()->id(), 0);
}

// A conversation holding a contact card loads the address book, so the card names its contact;
// an address book answering after a sign-out is dropped.
void TestChatController::contactCardsFindTheirContact()
{
    // Sending a card does not load the address book, so the card's contact is not found yet.
    openFetched(101);
    testsupport::await(m_chat->sendContact(101, 301));
    QCOMPARE(m_chat->getContactById(301).id, 0); // nothing had loaded the address book
    openFetched(101);
    // Reopening a conversation that holds a contact card loads the book without being awaited,
    // hence the retry until the contact appears.
    QTRY_COMPARE(m_chat->getContactById(301).id, 301);
    QVERIFY(m_chat->getContactById(301).name != QStringLiteral("Contato não encontrado"));
    QVERIFY(!m_chat->getContactById(301).name.isEmpty());

    // A choice is sendable only while its contact is listed and nothing is being sent; opening
    // the picker clears it.
    QSignalSpy sendable(m_chat, &ChatController::canSendContactChanged);
    // Sendable only while the chosen contact is listed and no send is running; each change emits
    // canSendContactChanged, at least four times in all.
    m_chat->setSelectedContactId(301);
    QVERIFY(m_chat->canSendContact());
    m_chat->setIsSendingContact(true);
    QVERIFY(!m_chat->canSendContact());
    m_chat->setIsSendingContact(false);
    // Removing 301 from the listed contacts makes the choice unsendable.
    QList<Contact> others = m_chat->contacts()->items();
    others.removeIf([](const Contact &c) { return c.id == 301; });
    m_chat->contacts()->setItems(others);
    QVERIFY(!m_chat->canSendContact());
    QVERIFY(sendable.count() >= 4);
    // Opening the picker clears the choice and reloads the book, bringing 301 back.
    m_chat->openContactPicker();
    QCOMPARE(m_chat->selectedContactId(), 0);
    QTRY_COMPARE(m_chat->getContactById(301).id, 301); // the book loaded again

    // Sign-out empties the contacts.
    m_chat->clearForSignOut();
    QCOMPARE(m_chat->contacts()->size(), 0);
    // Delays the contact search so the load below is still waiting when the second sign-out
    // happens.
    QVERIFY(m_sandbox.delay(QString(Routes::filterContacts), 300));
    QCoro::Task<void> late = m_chat->loadContacts();
    // A load started before a sign-out must not refill the list when its answer arrives.
    m_chat->clearForSignOut();
    testsupport::await(std::move(late));
    QCOMPARE(m_chat->contacts()->size(), 0);
}

// A reply and a draft stay with the session they were made in; moving to another session and
// back brings them back, and a failed load's error does not follow the operator.
void TestChatController::composerStateBelongsToItsConversation()
{
    // Reply, draft and text state are made in 101 ("maria").
    const QSharedPointer<Session> maria = openFetched(101);
    const QSharedPointer<Message> quoted = maria->messages()->at(0);
    m_chat->startReply(quoted);
    m_chat->setDraft(QStringLiteral("oi Maria"));
    m_chat->onTextChanged(QStringLiteral("oi Maria"));

    QVERIFY(m_sandbox.fault(kSessionPath, 500));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Erro ao carregar a sessão 102")));
    // Switching sessions clears the composer at once, before any fetch; the fetch of 102 then
    // fails with the expected warning.
    m_chat->setSession(m_active->findSession(102));
    QVERIFY(!m_chat->replyMessage());
    QCOMPARE(m_chat->hasText(), false);
    QCOMPARE(m_chat->draft(), QString());
    QVERIFY_THROWS_EXCEPTION(std::exception, testsupport::await(m_chat->getChat(102)));
    QCOMPARE(m_chat->loadError(), ChatController::loadFailedMessage);

    // Returning to 101 drops the other session's load error and brings back its reply, draft and
    // text state.
    m_chat->setSession(maria);
    QCOMPARE(m_chat->loadError(), QString());
    QCOMPARE(m_chat->replyMessage(), quoted);
    QCOMPARE(m_chat->draft(), QStringLiteral("oi Maria"));
    QCOMPARE(m_chat->hasText(), true);

    // The fetched record of the same session keeps them; a blank draft is no text.
    testsupport::await(m_chat->getChat(101));
    // Fetching the open session again keeps its reply.
    QCOMPARE(m_chat->replyMessage(), quoted);
    // A draft of spaces is saved, and on return it counts as no text.
    m_chat->setDraft(QStringLiteral("   "));
    m_chat->setSession(m_active->findSession(103));
    m_chat->setSession(maria);
    QCOMPARE(m_chat->hasText(), false);
}

// The answer of a text sent in one conversation arrives after the operator opened another:
// the echo goes to the first, the reply it answered is done, the open one is untouched.
void TestChatController::anEchoGoesToTheConversationItWasWrittenIn()
{
    // The send to 101 is delayed, so 103 is opened before its answer arrives.
    const QSharedPointer<Session> maria = openFetched(101);
    m_chat->startReply(maria->messages()->at(0));
    QVERIFY(m_sandbox.delay(kTextPath, 300));
    auto send = m_chat->sendMessage(QStringLiteral("já volto"));
    // Opening 103 while the send runs; its message count is taken to show the echo does not land
    // there.
    const QSharedPointer<Session> ana = openFetched(103);
    const int anaBefore = ana->messages()->size();
    testsupport::await(std::move(send));

    // The echo lands in 101's listed row, carrying its reply; 103 is untouched.
    QCOMPARE(ana->messages()->size(), anaBefore);
    QVERIFY(!m_chat->replyMessage());
    const QSharedPointer<Session> listed = m_active->findSession(101);
    QVERIFY(listed->lastMessage()->message().endsWith(QStringLiteral("já volto")));
    QVERIFY(listed->lastMessage()->replyTo());
    m_chat->setSession(listed);
    QVERIFY(!m_chat->replyMessage()); // not brought back: it was sent
    // The body names 101, the session the text was written in.
    QCOMPARE(jsonOf(requestsTo(kTextPath).last().value(QStringLiteral("body")).toString())
                 .value(QStringLiteral("session"))
                 .toInt(),
             101);
}

void TestChatController::signOutForgetsTheOperator()
{
    // Sign-out must drop the open session, the composer and an in-flight fetch.
    openFetched(101);
    m_chat->startReply(m_chat->session()->messages()->at(0));
    m_chat->setDraft(QStringLiteral("segredo"));
    m_chat->onTextChanged(QStringLiteral("segredo"));
    // A fetch still on its way when the operator leaves is dropped.
    QVERIFY(m_sandbox.delay(kSessionPath, 300));
    // Delayed fetch of 102, still running when the sign-out happens.
    auto late = m_chat->getChat(102);
    m_chat->clearForSignOut();
    testsupport::await(std::move(late));

    // After the late answer the state is still the placeholder, with nothing loading or selected.
    QCOMPARE(m_chat->session()->id(), 0);
    QCOMPARE(m_chat->selectedSessionId(), 0);
    QCOMPARE(m_chat->chatLoaded(), false);
    QCOMPARE(m_chat->isLoading(), false);
    QVERIFY(!m_chat->replyMessage());
    QCOMPARE(m_chat->hasText(), false);
    // Reopening 101 brings back neither the draft nor the reply.
    m_chat->setSession(m_active->findSession(101));
    QCOMPARE(m_chat->draft(), QString());
    QVERIFY(!m_chat->replyMessage());
}

// QTEST_MAIN supplies main() and runs every private slot. The class is declared in this .cpp, so
// the generated .moc must be included here.
QTEST_MAIN(TestChatController)
#include "test_chat_controller.moc"
