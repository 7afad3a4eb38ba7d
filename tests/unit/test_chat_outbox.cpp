// The operator's texts on their way against a real sandbox: pending and failed bubbles, retry
// and discard, a send whose answer never came, the realtime echo racing the answer; and the
// drafts kept across a restart.

#include "app/draft_store.h"
#include "app/navigator.h"
#include "app/service_registry.h"
#include "app/zarvi_error.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/chat_controller.h"
#include "controllers/holding_sessions_controller.h"
#include "controllers/user_controller.h"
#include "net/api_client.h"
#include "net/secure_store.h"
#include "sandbox_process.h"
#include "test_support.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Drives a ChatController, built over a sandbox server process, through sends that the server
// refuses, delays or never answers, and checks what the open conversation, the send-error map and
// the unsettled-send count hold afterwards. Each test starts from a reset sandbox and a fresh
// login token, and build() assembles a whole client. cleanup() deletes the registry, so the next
// test, or a restart inside a test, begins with no controllers. The sandbox records every request
// it receives, so textRequests() and the path of the last request show what actually reached the
// server. kTextPath is the endpoint that text and reply sends hit, and kSessionPath is where the
// client is expected to look after an unanswered send.
const QString kTextPath = QStringLiteral("/app/message/text");
const QString kSessionPath = QStringLiteral("/app/operator/session");

// Awaits the task to its end and returns the message of any ZarviError it throws, or an empty
// string when it finishes without one; other exception types propagate to the test. An empty
// result therefore means the controller counted the send as done, as in the unanswered-but-stored
// case.
QString failureOf(QCoro::Task<void> task)
{
    try {
        testsupport::await(std::move(task));
    } catch (const ZarviError &e) {
        return e.message();
    }
    return QString();
}

} // namespace

// One sandbox is started for the whole run, while the client is rebuilt for each test; the raw
// controller pointers point into m_registry and are only valid between build() and cleanup().
class TestChatOutbox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void aRefusedSendStaysAsAFailedBubble();
    void retrySendsOnceAndDiscardRemoves();
    void anUnansweredSendThatArrivedIsNotSentAgain();
    void anUnansweredSendThatDidNotArriveFails();
    void theRealtimeEchoSettlesThePendingBubble();
    void aRefetchKeepsTheFailedBubble();
    void aFailedVoiceNoteKeepsItsRecording();
    void draftsSurviveARestartButNotASignOut();
    void draftStoreReadsOnlyItsOperatorsSaneFile();

private:
    // Called by init() and again inside the drafts test after cleanup(); it needs m_token already
    // set, because it writes that token into the in-memory secure store.
    void build();
    // The tests pass ": " plus the typed text, so a result of 1 means that text appears exactly
    // once, whatever the controller puts before it.
    int countOf(const Session &session, const QString &suffix) const;
    int textRequests();
    QSharedPointer<Session> openFetched(qint64 id);

    SandboxProcess m_sandbox;
    // Holds drafts.json and the voice-note file and lives for the whole run, so the drafts file
    // persists across cleanup() and build() within a test; init() removes it between tests.
    QTemporaryDir m_dir;
    // Set by init(); build() reuses it, so a rebuilt client signs in as the same operator without
    // logging in again.
    QString m_token;
    ServiceRegistry *m_registry = nullptr;
    ApiClient *m_api = nullptr;
    ActiveSessionsController *m_active = nullptr;
    ChatController *m_chat = nullptr;
};

void TestChatOutbox::initTestCase()
{
    // Started once for all tests; init() only resets its state.
    QVERIFY2(m_sandbox.start(), qPrintable(m_sandbox.error()));
    QVERIFY(m_dir.isValid());
}

void TestChatOutbox::init()
{
    // Reset before each test so recorded requests, armed faults and messages stored by an earlier
    // test don't leak into this one's counts.
    QVERIFY(m_sandbox.reset());
    // The file sits in the shared temporary dir, so without this an earlier test's drafts would
    // load into the new client.
    QFile::remove(m_dir.filePath(QStringLiteral("drafts.json")));
    m_token = m_sandbox.login(QStringLiteral("operador@zarvi.dev"));
    QVERIFY(!m_token.isEmpty());
    build();
}

// A whole client: what a restart makes again.
void TestChatOutbox::build()
{
    // Services are put in dependency order: the token is written before the ApiClient that reads
    // the store is created, and the active sessions are loaded last so findSession() can locate
    // 101 and 103.
    m_registry = new ServiceRegistry;
    m_registry->put(new Navigator);
    auto *store = m_registry->put<SecureStore>(new MemorySecureStore);
    testsupport::await(store->write(QStringLiteral("token"), m_token));
    m_api = m_registry->put(new ApiClient(m_sandbox.baseUrl(), store, 10));
    m_registry->put(new DraftStore(m_dir.filePath(QStringLiteral("drafts.json"))));
    auto *user = m_registry->put(new UserController(*m_registry));
    testsupport::await(user->refreshUser());
    m_registry->put(new HoldingSessionsController(*m_registry));
    m_active = m_registry->put(new ActiveSessionsController(*m_registry));
    m_chat = m_registry->put(new ChatController(*m_registry));
    testsupport::await(m_active->getActiveSessions());
}

void TestChatOutbox::cleanup()
{
    // Deleting the registry is what a quit means here; the drafts test relies on it to make
    // DraftStore write its file.
    delete m_registry;
    // Nulled so that a repeated cleanup() with no build() in between deletes nothing twice.
    m_registry = nullptr;
}

int TestChatOutbox::countOf(const Session &session, const QString &suffix) const
{
    int n = 0;
    for (const QSharedPointer<Message> &m : *session.messages())
        n += m->message().endsWith(suffix) ? 1 : 0;
    return n;
}

// Counts requests to kTextPath since the last reset, so most tests compare against a value taken
// just before the send rather than an absolute number.
int TestChatOutbox::textRequests()
{
    int n = 0;
    for (const QJsonValue &r : m_sandbox.requests())
        n += r.toObject().value(QStringLiteral("path")).toString() == kTextPath ? 1 : 0;
    return n;
}

// Selects the session on the controller before fetching, then returns the fetched session object;
// the tests keep this object and watch its message list change as sends resolve.
QSharedPointer<Session> TestChatOutbox::openFetched(qint64 id)
{
    m_chat->setSession(m_active->findSession(id));
    return testsupport::await(m_chat->getChat(id));
}

void TestChatOutbox::aRefusedSendStaysAsAFailedBubble()
{
    // Session 101 must hold at least one message, which is used as the quote.
    const QSharedPointer<Session> open = openFetched(101);
    const QSharedPointer<Message> quoted = open->messages()->at(0);
    m_chat->startReply(quoted);
    const int count = open->messages()->size();
    // A 500 on the text endpoint; the controller is expected to turn it into the fixed error text
    // compared below.
    QVERIFY(m_sandbox.fault(kTextPath, 500));
    QSignalSpy failed(m_chat, &ChatController::sendFailed);

    QCOMPARE(failureOf(m_chat->sendMessage(QStringLiteral("texto digitado"))),
             QStringLiteral("Erro ao enviar mensagem."));

    // Nothing is lost: the text stands in the conversation, with its quote, failed.
    QCOMPARE(open->messages()->size(), count + 1);
    const QSharedPointer<Message> bubble = open->messages()->last();
    // A failed bubble has id 0 and status "-1"; later tests show a retried one at "0" while in
    // flight and at "1" once the server's message takes its place.
    QCOMPARE(bubble->id(), 0);
    QCOMPARE(bubble->status(), QStringLiteral("-1"));
    QVERIFY(bubble->message().endsWith(QStringLiteral(": texto digitado")));
    QVERIFY(bubble->replyTo() && bubble->replyTo()->id() == quoted->id());
    // Errors are keyed by the bubble's token rather than its id, since every unsent bubble shares
    // id 0.
    QCOMPARE(m_chat->sendErrors().value(bubble->token()).toString(), QStringLiteral("Erro ao enviar mensagem."));
    QVERIFY(!m_chat->replyMessage()); // the reply went with the bubble
    // sendFailed carries the typed text first and the session id third; the second argument is not
    // checked.
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("texto digitado"));
    QCOMPARE(failed.at(0).at(2).toLongLong(), qint64(101));

    // A send with no conversation open reports the text back instead.
    m_chat->setSession({});
    m_chat->submitMessage(QStringLiteral("sem conversa"));
    QCOMPARE(failed.size(), 2);
    QCOMPARE(failed.at(1).at(2).toLongLong(), qint64(0));
}

void TestChatOutbox::retrySendsOnceAndDiscardRemoves()
{
    const QSharedPointer<Session> open = openFetched(101);
    const QSharedPointer<Message> quoted = open->messages()->at(0);
    m_chat->startReply(quoted);
    // Armed with a count of 2: both sends below fail, and the later retry is expected to get
    // through.
    QVERIFY(m_sandbox.fault(kTextPath, 503, 2));
    QVERIFY(!failureOf(m_chat->sendMessage(QStringLiteral("primeiro"))).isEmpty());
    QVERIFY(!failureOf(m_chat->sendMessage(QStringLiteral("segundo"))).isEmpty());
    QCOMPARE(m_chat->sendErrors().size(), 2);
    const int count = open->messages()->size();
    const QSharedPointer<Message> first = open->messages()->at(count - 2);
    const QSharedPointer<Message> second = open->messages()->at(count - 1);
    const int before = textRequests();

    // Retry: one request, a second click while it runs does nothing, and the bubble becomes
    // the server's message in place, quote and all.
    QSignalSpy errors(m_chat, &ChatController::sendErrorsChanged);
    // retrySend returns true when it starts a request and sets the bubble to pending at once; the
    // second call returns false because a request is already in flight.
    QVERIFY(m_chat->retrySend(first.data()));
    QCOMPARE(first->status(), QStringLiteral("0"));
    QVERIFY(!m_chat->retrySend(first.data()));
    // When the retry finishes, the first bubble's error entry is dropped and the second's stays.
    QTRY_COMPARE_WITH_TIMEOUT(m_chat->sendErrors().size(), 1, 5000);
    // The remaining unsettled send is the still-failed second bubble, so a failed bubble counts
    // until it is sent or discarded.
    QTRY_COMPARE(m_chat->unsettledSends(), 1);
    QCOMPARE(textRequests(), before + 1);
    // The sandbox records the body as a JSON string. Parsing it shows that the retry resent the
    // quote captured when the bubble was made, even though the first send cleared the reply state.
    const QJsonObject body =
        QJsonDocument::fromJson(
            m_sandbox.requests().last().toObject().value(QStringLiteral("body")).toString().toUtf8())
            .object();
    QCOMPARE(body.value(QStringLiteral("quoted")).toInteger(), quoted->id());
    // The size is unchanged and the sent message sits at count - 2, where the first bubble was, so
    // the retry replaced the bubble in place rather than appending.
    QCOMPARE(open->messages()->size(), count);
    const QSharedPointer<Message> sent = open->messages()->at(count - 2);
    QVERIFY(sent->id() > 0);
    QCOMPARE(sent->status(), QStringLiteral("1"));
    QVERIFY(sent->replyTo() && sent->replyTo()->id() == quoted->id());
    QCOMPARE(countOf(*open, QStringLiteral(": primeiro")), 1);

    // Discard: the bubble goes, nothing is sent; it cannot be retried afterwards, and a sent
    // message cannot be discarded.
    QVERIFY(!m_chat->discardSend(sent.data()));
    QVERIFY(m_chat->discardSend(second.data()));
    QCOMPARE(open->messages()->size(), count - 1);
    QCOMPARE(countOf(*open, QStringLiteral(": segundo")), 0);
    QVERIFY(m_chat->sendErrors().isEmpty());
    // The discarded bubble is still alive only through this test's pointer; retrySend refuses it,
    // and the request count stays at before + 1.
    QVERIFY(!m_chat->retrySend(second.data()));
    QCOMPARE(textRequests(), before + 1);
    QCOMPARE(m_chat->unsettledSends(), 0);
}

// The server stored the message, but its answer came after the client gave up: the client
// finds it in the conversation and counts it as sent.
void TestChatOutbox::anUnansweredSendThatArrivedIsNotSentAgain()
{
    const QSharedPointer<Session> open = openFetched(101);
    // A 500 ms stall timeout against a 1500 ms server delay makes the client give up before the
    // answer arrives, while the server still stores the message.
    m_api->setStallTimeoutMs(500);
    QVERIFY(m_sandbox.delay(kTextPath, 1500));
    const int before = textRequests();

    QCOMPARE(failureOf(m_chat->sendMessage(QStringLiteral("chegou mesmo assim"))), QString());

    // Exactly one request, so giving up did not trigger a resend.
    QCOMPARE(textRequests(), before + 1);
    QCOMPARE(countOf(*open, QStringLiteral(": chegou mesmo assim")), 1);
    const QSharedPointer<Message> last = open->messages()->last();
    QVERIFY(last->id() > 0);
    QVERIFY(m_chat->sendErrors().isEmpty());
    QCOMPARE(m_chat->unsettledSends(), 0);
    // The server holds it once.
    const QSharedPointer<Session> server = openFetched(101);
    QCOMPARE(countOf(*server, QStringLiteral(": chegou mesmo assim")), 1);
}

void TestChatOutbox::anUnansweredSendThatDidNotArriveFails()
{
    const QSharedPointer<Session> open = openFetched(101);
    m_api->setStallTimeoutMs(500);
    QVERIFY(m_sandbox.fault(kTextPath, 0, 1, true)); // the server holds the call and does nothing

    const QString reason = failureOf(m_chat->sendMessage(QStringLiteral("perdida")));

    QCOMPARE(reason, QStringLiteral("Sem resposta do servidor."));
    QCOMPARE(open->messages()->last()->status(), QStringLiteral("-1"));
    // It was looked for before the retry was offered.
    const QJsonArray requests = m_sandbox.requests();
    // The session lookup is the last request, so the controller searched the conversation after
    // giving up and failed only when the text was not there.
    QCOMPARE(requests.last().toObject().value(QStringLiteral("path")).toString(), kSessionPath);
    // The timeout is raised again before retrying; the fault was armed with a count of 1, and the
    // retry is expected to be stored once.
    m_api->setStallTimeoutMs(10000);
    QVERIFY(m_chat->retrySend(open->messages()->last().data()));
    QTRY_COMPARE_WITH_TIMEOUT(m_chat->unsettledSends(), 0, 5000);
    QCOMPARE(countOf(*openFetched(101), QStringLiteral(": perdida")), 1);
}

// The realtime event of the operator's own message can come before the call's answer: one
// message either way.
void TestChatOutbox::theRealtimeEchoSettlesThePendingBubble()
{
    const QSharedPointer<Session> open = openFetched(101);
    // A 3000 ms delay holds the answer back long enough to deliver the echo first; the stall
    // timeout is left at its built value here.
    QVERIFY(m_sandbox.delay(kTextPath, 3000));
    // Not awaited yet, so the bubble stays pending while the test plays the realtime handler's
    // part.
    auto send = m_chat->sendMessage(QStringLiteral("eco"));
    QCOMPARE(open->messages()->last()->status(), QStringLiteral("0"));
    // The server stores a call when it arrives and holds only the answer.
    QTRY_VERIFY_WITH_TIMEOUT(textRequests() == 1, 5000);

    // What the realtime handler gets: the stored message, new to the conversation.
    const QSharedPointer<Session> server = testsupport::await(m_chat->provider().getSession(101));
    const QSharedPointer<Message> stored = server->messages()->last();
    QVERIFY(stored->message().endsWith(QStringLiteral(": eco")));
    // The pending bubble is replaced by the stored message object itself, as the pointer
    // comparison below shows.
    QVERIFY(m_chat->absorbOwnEcho(stored));
    QCOMPARE(open->messages()->last(), stored);
    QVERIFY(!m_chat->absorbOwnEcho(stored)); // only once
    // The late answer must not add a second copy; the count stays at 1.
    testsupport::await(std::move(send));
    QCOMPARE(countOf(*open, QStringLiteral(": eco")), 1);
    QCOMPARE(m_chat->unsettledSends(), 0);
}

// Opening the conversation again (another pick, a resync) fetches it anew; the failed text
// is still there.
void TestChatOutbox::aRefetchKeepsTheFailedBubble()
{
    openFetched(101);
    QVERIFY(m_sandbox.fault(kTextPath, 500));
    QVERIFY(!failureOf(m_chat->sendMessage(QStringLiteral("não perca"))).isEmpty());
    // Switching to 103 and back fetches 101 anew, and the failed bubble is expected in the new
    // session object too.
    openFetched(103);
    const QSharedPointer<Session> again = openFetched(101);
    QCOMPARE(countOf(*again, QStringLiteral(": não perca")), 1);
    QCOMPARE(again->messages()->last()->status(), QStringLiteral("-1"));
    // A retry from the refetched object still ends with one copy once it settles.
    QVERIFY(m_chat->retrySend(again->messages()->last().data()));
    QTRY_COMPARE_WITH_TIMEOUT(m_chat->unsettledSends(), 0, 5000);
    QCOMPARE(countOf(*again, QStringLiteral(": não perca")), 1);
}

void TestChatOutbox::aFailedVoiceNoteKeepsItsRecording()
{
    const QSharedPointer<Session> open = openFetched(101);
    const QString path = m_dir.filePath(QStringLiteral("nota.m4a"));
    QFile file(path);
    // Any non-empty file will do for the upload; the 5 confirms that all five bytes were written.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("audio") == 5);
    file.close();
    const int count = open->messages()->size();
    // Voice notes report failure through recordedAudioFailed, not sendFailed.
    QSignalSpy failed(m_chat, &ChatController::recordedAudioFailed);
    QVERIFY(m_sandbox.fault(QStringLiteral("/app/attach/audio"), 500));
    QVERIFY(!failureOf(m_chat->sendRecordedAudioMessage(path, 101)).isEmpty());
    QCOMPARE(failed.size(), 1);
    QVERIFY(failed.at(0).at(0).toString().startsWith(QStringLiteral("Erro ao enviar áudio: ")));
    QCOMPARE(open->messages()->size(), count + 1);
    const QSharedPointer<Message> bubble = open->messages()->last();
    QCOMPARE(bubble->status(), QStringLiteral("-1"));

    // An upload whose answer never came but that the server stored counts as sent.
    m_api->setStallTimeoutMs(500);
    QVERIFY(m_sandbox.delay(QStringLiteral("/app/attach/audio"), 1500));
    QVERIFY(m_chat->retrySend(bubble.data()));
    QTRY_COMPARE_WITH_TIMEOUT(m_chat->unsettledSends(), 0, 8000);
    // Still count + 1: the stored audio took the failed bubble's place instead of adding to it.
    QCOMPARE(open->messages()->size(), count + 1);
    QCOMPARE(open->messages()->last()->type(), QStringLiteral("audio"));
    QVERIFY(open->messages()->last()->id() > 0);
    // The retry raised no second failure signal.
    QCOMPARE(failed.size(), 1);
    int uploads = 0;
    for (const QJsonValue &r : m_sandbox.requests())
        uploads += r.toObject().value(QStringLiteral("path")).toString() == QStringLiteral("/app/attach/audio") ? 1 : 0;
    // Two uploads, the refused one and the retry; the stall caused no resend.
    QCOMPARE(uploads, 2);
}

void TestChatOutbox::draftsSurviveARestartButNotASignOut()
{
    openFetched(101);
    // setDraft applies to whichever conversation is currently set on the controller.
    m_chat->setDraft(QStringLiteral("rascunho da Maria"));
    openFetched(103);
    m_chat->setDraft(QStringLiteral("rascunho da Ana"));
    m_chat->setDraft(QString()); // emptied: nothing kept
    m_chat->setDraft(QStringLiteral("outro da Ana"));

    // The client quits (the store writes on destruction) and starts again.
    cleanup();
    const QString file = m_dir.filePath(QStringLiteral("drafts.json"));
    QVERIFY(QFile::exists(file));
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(!written.readAll().contains(m_token.toUtf8())); // never beside the token
    // Reuses m_token and m_dir, so the new client reads the same file for the same operator.
    build();
    m_chat->setSession(m_active->findSession(101));
    QCOMPARE(m_chat->draft(), QStringLiteral("rascunho da Maria"));
    QVERIFY(m_chat->hasText());
    m_chat->setSession(m_active->findSession(103));
    QCOMPARE(m_chat->draft(), QStringLiteral("outro da Ana"));

    // The file is gone right after this call, before any destruction, so sign-out deletes it
    // directly.
    m_chat->clearForSignOut();
    QVERIFY(!QFile::exists(file));
    cleanup();
    // A client built after sign-out finds no draft for 101.
    build();
    m_chat->setSession(m_active->findSession(101));
    QCOMPARE(m_chat->draft(), QString());
}

void TestChatOutbox::draftStoreReadsOnlyItsOperatorsSaneFile()
{
    const QString path = m_dir.filePath(QStringLiteral("store.json"));
    // expected is the number of drafts load() returns for that file and operator id.
    struct Case
    {
        const char *name;
        QByteArray content;
        qint64 operatorId;
        int expected;
    };
    // The file's operator must match the one asked for; unparseable JSON yields nothing;
    // non-numeric or negative keys, non-string values and empty text are all dropped; asking with
    // operator id 0 loads nothing.
    const Case cases[] = {
        {"its own", R"({"operator":7,"drafts":{"101":"oi","102":"tchau"}})", 7, 2},
        {"another operator's", R"({"operator":8,"drafts":{"101":"oi"}})", 7, 0},
        {"not JSON", "{\"operator\":7,", 7, 0},
        {"bad keys and values dropped", R"({"operator":7,"drafts":{"x":"a","-1":"b","5":3,"6":""}})", 7, 0},
        {"no operator yet", R"({"operator":7,"drafts":{"101":"oi"}})", 0, 0},
    };
    for (const Case &c : cases) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        // A fresh store for each row, so each row reads only the content just written.
        DraftStore store(path);
        QVERIFY2(store.load(c.operatorId).size() == c.expected, c.name);
    }
    DraftStore store(path);
    store.save(7, {{101, QStringLiteral("<b>não é markup</b>")}});
    QCOMPARE(store.load(7).value(101), QStringLiteral("<b>não é markup</b>")); // before the write
    // flush() writes the file; a second store on the same path reads the text back unchanged, tags
    // included.
    store.flush();
    QCOMPARE(DraftStore(path).load(7).value(101), QStringLiteral("<b>não é markup</b>"));
}

QTEST_MAIN(TestChatOutbox)
#include "test_chat_outbox.moc"
