// Incoming messages end to end: a loopback realtime server sends bursts of "NewActiveMessageEvent"
// frames for 500 active sessions as fast as it can; the client decodes each, dispatches it and
// applies it to the active list, the unseen counters and the session's messages (desktop
// notifications switched off). In the same run the reference client, pusher-js in Node, receives
// the same bursts from the same server and only decodes and dispatches them to a handler that
// does nothing. The server runs on a thread of its own, so it serves both clients alike.

#include "app/navigator.h"
#include "app/service_registry.h"
#include "bench_support.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/controllers_setup.h"
#include "controllers/notification_controller.h"
#include "controllers/pusher_controller.h"
#include "controllers/user_controller.h"
#include "net/api_client.h"
#include "net/secure_store.h"

#include <QAbstractHttpServer>
#include <QCoreApplication>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>

#ifndef ZARVI_SOURCE_DIR
#error "ZARVI_SOURCE_DIR must name the source tree (bench/CMakeLists.txt sets it)"
#endif

namespace {

// Each burst carries this many frames, and a round ends when the last of them has been handled;
// the rate is kEvents / (ms / 1000), so 10000 events in 125 ms read as 80000 events/s.
constexpr int kEvents = 10000;
// Session ids run from kFirstSessionId to kFirstSessionId + 499, that is 1001 to 1500, both in
// makeSessions and in the ids makeBurst draws.
constexpr int kSessions = 500;
// With 7 values, median() picks index 3, the fourth smallest time.
constexpr int kRounds = 7; // bursts per client; the median is reported
constexpr qint64 kUserId = 7;
constexpr qint64 kCompanyId = 3;
// Each costumer id is its session id plus 100000, so session 1001 has costumer 101001, both in
// makeSessions and in messageJson.
constexpr qint64 kFirstSessionId = 1001;
// makeSessions draws last message ids below this value, so every event moves its session ahead of
// any session that has not received one; checkApplied relies on that order.
constexpr qint64 kFirstEventMessageId = 50000001; // newer than every session's last message
// LoopbackServer files each socket under the "client" query item of its URL, so these names choose
// which socket a burst goes to and which subscription the waits look for.
const char *const kQtClient = "zarvi-qt";         // the "client" each library names in its URL
const char *const kJsClient = "js";
// Passed as the client's key and echoed back by LoopbackApi in the channel authorisation, as
// "benchkey:sig".
const char *const kAppKey = "benchkey";

// Nanoseconds on the steady clock; a difference divided by 1e6 gives milliseconds.
qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The data goes in as a string, so a client decodes the frame and then its data text; with an
// empty channel the frame has no "channel" key at all.
QString frame(const QString &event, const QString &data, const QString &channel = QString())
{
    QJsonObject f;
    f.insert(QStringLiteral("event"), event);
    if (!channel.isEmpty())
        f.insert(QStringLiteral("channel"), channel);
    f.insert(QStringLiteral("data"), data);
    return compact(f);
}

const QStringList &costumerNames()
{
    // Built once; messageJson and makeSessions index it modulo its size.
    static const QStringList names = {QStringLiteral("Maria Oliveira"), QStringLiteral("João Santos"),
                                      QStringLiteral("Ana Costa"),      QStringLiteral("Pedro Ribeiro"),
                                      QStringLiteral("Patrícia Gomes"), QStringLiteral("Lucas Martins"),
                                      QStringLiteral("Otávio Dias"),    QStringLiteral("Camila Mendes")};
    return names;
}

const QStringList &texts()
{
    // Message n gets text n % 8, so the eight texts repeat through the burst.
    static const QStringList t = {
        QStringLiteral("Olá, *bom dia*!"),
        QStringLiteral("Gostaria de saber o status do meu pedido, por favor."),
        QStringLiteral("Obrigado"),
        QStringLiteral("Segue o comprovante do pagamento que fiz ontem à tarde. Podem confirmar se já caiu?"),
        QStringLiteral("Vocês abrem no sábado? Preciso passar aí para trocar um produto que veio com defeito."),
        QStringLiteral("ok 👍"),
        QStringLiteral("Meu CPF é o mesmo do cadastro, _confere_ aí por favor"),
        QStringLiteral("https://exemplo.com.br/pedido/123456 este link não abre")};
    return t;
}

// One message as the server serialises it.
QJsonObject messageJson(qint64 id, qint64 sessionId, int n)
{
    // Only the id, the session, the text and the time differ between event messages; every message
    // comes from the costumer as unstarred, unedited text.
    QJsonObject m;
    m.insert(QStringLiteral("id"), id);
    m.insert(QStringLiteral("chat_session_id"), sessionId);
    m.insert(QStringLiteral("token"), QStringLiteral("wamid.HBgNNTUxMTk%1").arg(id));
    m.insert(QStringLiteral("from"), QStringLiteral("costumer"));
    m.insert(QStringLiteral("type"), QStringLiteral("text"));
    m.insert(QStringLiteral("has_media"), 0);
    m.insert(QStringLiteral("is_forwarded"), 0);
    m.insert(QStringLiteral("is_status"), 0);
    m.insert(QStringLiteral("is_starred"), 0);
    m.insert(QStringLiteral("is_edited"), 0);
    m.insert(QStringLiteral("broadcast"), 0);
    m.insert(QStringLiteral("message"), texts().at(n % texts().size()));
    m.insert(QStringLiteral("status"), QStringLiteral("0"));
    // The time comes from n in seconds after 10:00: n = 3725 gives hours 10 + 1, minutes 62 % 60 =
    // 2 and seconds 5, that is "T11:02:05"; the largest n, 9999, stays within hour 12.
    const QString at = QStringLiteral("2026-12-16T%1:%2:%3.000000Z")
                           .arg(10 + n / 3600, 2, 10, QLatin1Char('0'))
                           .arg(n / 60 % 60, 2, 10, QLatin1Char('0'))
                           .arg(n % 60, 2, 10, QLatin1Char('0'));
    m.insert(QStringLiteral("created_at"), at);
    m.insert(QStringLiteral("updated_at"), at);
    m.insert(QStringLiteral("costumer_id"), sessionId + 100000);
    m.insert(QStringLiteral("user_id"), QJsonValue::Null);
    m.insert(QStringLiteral("human_date"), QStringLiteral("agora"));
    m.insert(QStringLiteral("location"), QJsonValue::Null);
    m.insert(QStringLiteral("reply_to"), QJsonValue::Null);
    m.insert(QStringLiteral("reactions"), QJsonArray());
    return m;
}

// The two lists run in parallel: sessionOf[i] is the session whose message frames[i] carries.
struct Burst
{
    QStringList frames;
    QList<qint64> sessionOf; // per frame
};

// The data is a JSON text holding {"message": {...}}, as the server's broadcaster sends it.
Burst makeBurst()
{
    // A fixed seed gives every run the same sequence of sessions, so runs are comparable.
    QRandomGenerator rng(20261216);
    Burst burst;
    for (int i = 0; i < kEvents; ++i) {
        // bounded(kSessions) yields 0 to 499, so a session may get many events or none.
        const qint64 sessionId = kFirstSessionId + rng.bounded(kSessions);
        QJsonObject data;
        data.insert(QStringLiteral("message"), messageJson(kFirstEventMessageId + i, sessionId, i));
        // Sent on the channel the client subscribes, the same name onText watches for.
        burst.frames << frame(QStringLiteral("NewActiveMessageEvent"), compact(data), QStringLiteral("private-user.7"));
        burst.sessionOf << sessionId;
    }
    return burst;
}

// 500 active sessions, a few pinned, each with an older last message.
QList<QSharedPointer<Session>> makeSessions()
{
    // A fixed seed makes every call return equal lists, so each round can start from the same
    // state.
    QRandomGenerator rng(7);
    QList<QSharedPointer<Session>> sessions;
    for (int i = 0; i < kSessions; ++i) {
        Session::Fields f;
        f.id = kFirstSessionId + i;
        f.costumer = QSharedPointer<Costumer>::create(f.id + 100000, costumerNames().at(i % costumerNames().size()),
                                                      QStringLiteral("55119%1").arg(80000000 + i), QString());
        f.status = QStringLiteral("active");
        f.createdAt = QStringLiteral("2026-12-16T08:00:00Z");
        // Sessions 0, 25, 50 … 475 are pinned, 20 in all.
        f.isFixed = i % 25 == 0;
        Message::Fields m;
        // The id falls in 1 … 50000000, below every event message id; two sessions may draw the
        // same id.
        m.id = rng.bounded(1, int(kFirstEventMessageId));
        m.chatSessionId = f.id;
        m.from = QStringLiteral("costumer");
        m.type = QStringLiteral("text");
        m.message = QStringLiteral("Bom dia");
        m.status = QStringLiteral("4");
        f.lastMessage = QSharedPointer<Message>::create(m);
        sessions << QSharedPointer<Session>::create(f);
    }
    return sessions;
}

// Just enough of the realtime protocol: the connection's socket id, every subscription
// granted, pongs, and on demand one burst of prepared frames to one client. Lives on its own
// thread: every call goes through that thread's loop.
class LoopbackServer
{
public:
    // The frames are kept and sent in this order on every burst, to whichever client asks.
    explicit LoopbackServer(QStringList frames) : m_frames(std::move(frames)) {}

    // Called on the server thread with the name of the client that subscribed the user channel.
    std::function<void(const QString &client)> userChannelSubscribed;
    // Atomic because burst() writes it on the server thread while main reads it after each round.
    std::atomic<qint64> burstStartNs{0};

    // Must run on the server thread so that the QWebSocketServer and its sockets belong to it;
    // port 0 lets the system pick a free one, and 0 is returned when listening fails, which main
    // checks.
    quint16 listen()
    {
        m_server = new QWebSocketServer(QStringLiteral("bench"), QWebSocketServer::NonSecureMode);
        // m_server as the context keeps the slot on the server's thread.
        QObject::connect(m_server, &QWebSocketServer::newConnection, m_server, [this] { onConnection(); });
        return m_server->listen(QHostAddress::LocalHost, 0) ? m_server->serverPort() : 0;
    }

    // An unknown client name returns without sending, and then main's wait runs into its 30 s
    // limit.
    void burst(const QString &client)
    {
        QWebSocket *socket = m_clients.value(client);
        if (!socket)
            return;
        // Stamped before the first frame is queued, so the measured time includes sending all
        // frames.
        burstStartNs.store(nowNs());
        for (const QString &f : std::as_const(m_frames))
            socket->sendTextMessage(f);
        socket->flush();
    }

    void close()
    {
        // Each socket is a child of m_server, so this deletes them too; the hash then holds stale
        // pointers, hence the clear.
        delete m_server; // with its sockets
        m_server = nullptr;
        m_clients.clear();
    }

private:
    void onConnection()
    {
        // Drains every pending connection, not only the first, since one signal may stand for
        // several.
        while (QWebSocket *socket = m_server->nextPendingConnection()) {
            socket->setParent(m_server);
            // A later connection with the same client name replaces the earlier one in the hash.
            const QString client = QUrlQuery(socket->requestUrl()).queryItemValue(QStringLiteral("client"));
            m_clients.insert(client, socket);
            QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                             [this, socket, client](const QString &text) { onText(socket, client, text); });
            QJsonObject established;
            // The id uses the client count after the insert: the first connection gets
            // "1001.4242".
            established.insert(QStringLiteral("socket_id"),
                               QStringLiteral("%1.%2").arg(1000 + m_clients.size()).arg(4242));
            established.insert(QStringLiteral("activity_timeout"), 120);
            socket->sendTextMessage(frame(QStringLiteral("pusher:connection_established"), compact(established)));
        }
    }

    void onText(QWebSocket *socket, const QString &client, const QString &text)
    {
        // Text that is not a JSON object yields an empty event and is ignored.
        const QJsonObject f = QJsonDocument::fromJson(text.toUtf8()).object();
        const QString event = f.value(QStringLiteral("event")).toString();
        if (event == QLatin1String("pusher:ping")) {
            socket->sendTextMessage(frame(QStringLiteral("pusher:pong"), QStringLiteral("{}")));
        } else if (event == QLatin1String("pusher:subscribe")) {
            // The data is accepted both as an object and as a JSON text holding one.
            QJsonValue data = f.value(QStringLiteral("data"));
            if (data.isString())
                data = QJsonDocument::fromJson(data.toString().toUtf8()).object();
            const QString channel = data.toObject().value(QStringLiteral("channel")).toString();
            socket->sendTextMessage(
                frame(QStringLiteral("pusher_internal:subscription_succeeded"), QStringLiteral("{}"), channel));
            // Only the user channel of kUserId 7 is reported, and only when a callback is set.
            if (channel == QLatin1String("private-user.7") && userChannelSubscribed)
                userChannelSubscribed(client);
        }
    }

    QStringList m_frames;
    QWebSocketServer *m_server = nullptr;
    QHash<QString, QWebSocket *> m_clients;
};

// The REST side the client needs before it subscribes: the operator's account and the channel
// authorisation, plus empty answers to the start-up loads. Everything else is answered 404,
// which the controllers swallow.
class LoopbackApi : public QAbstractHttpServer
{
public:
    // Port 0 picks a free port; main treats a returned 0 as a failure to listen.
    quint16 start() { return listen(QHostAddress::LocalHost, 0); }

protected:
    // Always returns true, so every request is answered here, 404 included.
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        const QString path = request.url().path();
        int status = 200;
        QByteArray body;
        if (path == QLatin1String("/app/user")) {
            // The account's id must be kUserId, since main waits until the loaded user has that
            // id.
            body = QStringLiteral("{\"id\":%1,\"company_id\":%2,\"name\":\"Operador\",\"email\":\"operador@zarvi.dev\","
                                  "\"hash_slug\":\"op7\",\"can_add_as_contact\":true}")
                       .arg(kUserId)
                       .arg(kCompanyId)
                       .toUtf8();
        } else if (path == QLatin1String("/broadcasting/auth")) {
            // The signature is never checked: onText grants every subscription.
            body = QByteArray("{\"auth\":\"") + kAppKey + ":sig\"}";
        } else if (path == QLatin1String("/app/start-conversation/can-start")) {
            body = "{\"can_start\":false,\"channels\":[]}";
        } else if (path.startsWith(QLatin1String("/app/operator/get-operators"))) {
            body = "[]";
        } else {
            status = 404;
            body = "{}";
        }
        auto responder = makeResponder(request, socket);
        responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(status));
        responder.writeHeader("Content-Type", "application/json");
        // The length is written out so the client knows where the body ends.
        responder.writeHeader("Content-Length", QByteArray::number(body.size()));
        responder.writeBody(body);
        return true;
    }
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}
};

// Runs the event loop until done() holds or the time is up.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    // A condition that already holds returns at once, without starting a loop.
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer elapsed;
    elapsed.start();
    // Polled every 2 ms; the result is done() after the loop, so a timeout gives false.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || elapsed.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start(2);
    loop.exec();
    return done();
}

template <typename F>
void onServerThread(QObject *context, F &&f)
{
    // The call waits until f has run on the context's thread, so what f writes, such as wsPort, is
    // set on return; the context must live on another thread than the caller.
    QMetaObject::invokeMethod(context, std::forward<F>(f), Qt::BlockingQueuedConnection);
}

// Sorts a copy and takes the upper middle, index size / 2; an empty list gives 0.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// The lists after one burst must be what the handlers promise: every message appended to its
// session, the unseen counts grown by as much, the list in display order with the session of
// the last frame on top of the unpinned ones.
bool checkApplied(ActiveSessionsController *active, NotificationController *notifications, const Burst &burst)
{
    // The number of frames each session received in one burst; a session with none expects 0.
    QHash<qint64, int> expected;
    for (qint64 id : burst.sessionOf)
        ++expected[id];
    // Starting at the largest value lets the first unpinned session pass the order check.
    qint64 previous = std::numeric_limits<qint64>::max();
    bool pinnedPart = true;
    const Session *firstUnpinned = nullptr;
    // Message and unseen counts must equal one burst's frames, which holds because each round
    // rebuilds the sessions and marks them seen first.
    for (const auto &s : *active->sessions()) {
        if (s->messages()->size() != expected.value(s->id())
            || notifications->unseenMessages()->count(s->id()) != expected.value(s->id()))
            return false;
        // Pinned sessions must all come first; one after an unpinned session fails.
        if (s->isFixed()) {
            if (!pinnedPart)
                return false;
            continue;
        }
        if (pinnedPart) {
            pinnedPart = false;
            firstUnpinned = s.data();
        }
        // Unpinned sessions must run from the newest last message id to the oldest; equal ids
        // pass.
        if (s->lastMessage()->id() > previous)
            return false;
        previous = s->lastMessage()->id();
    }
    // Fails when no session is unpinned; otherwise the last frame's session must head the unpinned
    // ones unless it is itself pinned.
    return firstUnpinned
        && (active->findSession(burst.sessionOf.last())->isFixed() || firstUnpinned->id() == burst.sessionOf.last());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Per-frame diagnostics are debug lines; a deployment runs without them.
    QLoggingCategory::setFilterRules(QStringLiteral("zarvi.*.debug=false\nzarvi.*.info=false"));

    // Built once: every round and both clients get the same frames.
    const Burst burst = makeBurst();

    LoopbackApi api;
    const quint16 apiPort = api.start();
    QThread serverThread;
    serverThread.start();
    // A bare QObject on the server thread, used only as a target for code that must run there.
    auto *serverContext = new QObject;
    serverContext->moveToThread(&serverThread);
    LoopbackServer server(burst.frames);
    QStringList subscribed; // client names, main thread only
    // Runs on the server thread, so the append is queued to the application object and subscribed
    // is touched only on the main thread.
    server.userChannelSubscribed = [&subscribed](const QString &client) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&subscribed, client] { subscribed << client; });
    };
    quint16 wsPort = 0;
    // Blocks until listen() has returned, so wsPort is set for the check below.
    onServerThread(serverContext, [&] { wsPort = server.listen(); });
    if (apiPort == 0 || wsPort == 0) {
        std::printf("bench_realtime: cannot listen on the loopback interface\n");
        return 1;
    }

    ServiceRegistry registry;
    auto *navigator = registry.put(new Navigator);
    registry.setNavigator(navigator);
    auto *store = registry.put<SecureStore>(new MemorySecureStore);
    store->write(QStringLiteral("token"), QStringLiteral("bench-token")); // completes at once
    registry.put(new ApiClient(QStringLiteral("http://127.0.0.1:%1").arg(apiPort), store));
    registerControllers(registry); // the account loads from the loopback API
    auto *notifications = registry.find<NotificationController>();
    notifications->setDesktopNotificationsEnabled(false);
    auto *active = registry.find<ActiveSessionsController>();
    auto *user = registry.find<UserController>();
    navigator->push(QStringLiteral("/"));
    // The account comes from /app/user on the loopback API; without it the client would not reach
    // the user channel.
    if (!waitUntil([user] { return user->user() && user->user()->id() == kUserId; }, 10000)) {
        std::printf("bench_realtime: the account did not load\n");
        return 1;
    }
    active->sessions()->setItems(makeSessions());
    active->getActiveSessions(); // a filled list counts as loaded without asking the server

    PusherClient::Options options;
    options.key = QLatin1String(kAppKey);
    options.host = QStringLiteral("127.0.0.1");
    options.port = wsPort;
    options.tls = false;
    // 16 MiB.
    options.maxIncomingBytes = 16 * 1024 * 1024;
    auto *pusher = registry.put(new PusherController(registry, options));
    pusher->start();
    // Waits for both sides: the server saw the zarvi-qt subscription and the client reports its
    // user channel subscribed.
    if (!waitUntil(
            [&] {
                return subscribed.contains(QLatin1String(kQtClient)) && pusher->userChannel()
                    && pusher->userChannel()->isSubscribed();
            },
            10000)) {
        std::printf("bench_realtime: the client did not subscribe the user channel\n");
        return 1;
    }

    // The reference client, when Node and pusher-js are at hand.
    QProcess node;
    QStringList nodeLines;
    QString nodeProblem;
    // Empty when node is not on the PATH; the comparison is then skipped and only our own rate is
    // reported.
    const QString nodeBinary = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString script = QStringLiteral(ZARVI_SOURCE_DIR "/bench/pusher_js_receiver.js");
    if (nodeBinary.isEmpty()) {
        nodeProblem = QStringLiteral("node is not installed");
    } else {
        // Only whole lines are taken; a partial line waits for the next signal.
        QObject::connect(&node, &QProcess::readyReadStandardOutput, &node, [&] {
            while (node.canReadLine())
                nodeLines << QString::fromUtf8(node.readLine()).trimmed();
        });
        node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        node.start(nodeBinary, {script, QString::number(wsPort), QString::number(kEvents)});
        const bool ready = waitUntil(
            [&] {
                // Stops on READY together with the server-seen "js" subscription, on any ERROR
                // line, or when node exits.
                return (nodeLines.contains(QLatin1String("READY")) && subscribed.contains(QLatin1String(kJsClient)))
                    || !nodeLines.filter(QStringLiteral("ERROR")).isEmpty() || node.state() == QProcess::NotRunning;
            },
            20000);
        // A wait that ended through an error or an exit leaves no READY, so the reason is kept and
        // node is stopped.
        if (!ready || !nodeLines.contains(QLatin1String("READY"))) {
            const QStringList errors = nodeLines.filter(QStringLiteral("ERROR"));
            nodeProblem = errors.isEmpty() ? QStringLiteral("pusher-js did not subscribe") : errors.first();
            node.kill();
            node.waitForFinished(2000);
        }
    }

    // Counted on the last step of each event's handling.
    int applied = 0;
    qint64 lastAppliedNs = 0;
    QEventLoop *waiting = nullptr;
    // Runs on the main thread once per handled event; the 10000th stamps the end time and leaves
    // the round's loop.
    QObject::connect(notifications, &NotificationController::notificationRequested, notifications, [&] {
        if (++applied == kEvents) {
            lastAppliedNs = nowNs();
            if (waiting)
                waiting->quit();
        }
    });

    QList<double> oursMs, jsMs;
    QString jsClockNote;
    for (int round = 0; round < kRounds; ++round) {
        // Each burst starts from the same lists.
        active->sessions()->setItems(makeSessions());
        active->sortSessionsByLastMessageId();
        // Sets every unseen count back to zero.
        for (int i = 0; i < kSessions; ++i)
            notifications->markSessionAsSeen(kFirstSessionId + i);
        applied = 0;
        {
            QEventLoop loop;
            waiting = &loop;
            // A 30 s cap; a loop left this way has applied below kEvents and the run fails.
            QTimer::singleShot(30000, &loop, &QEventLoop::quit);
            // Queued without blocking, so the main loop is already running while the frames
            // arrive.
            QMetaObject::invokeMethod(serverContext, [&server] { server.burst(QLatin1String(kQtClient)); });
            loop.exec();
            waiting = nullptr;
        }
        if (applied != kEvents) {
            std::printf("bench_realtime: only %d of %d events applied\n", applied, kEvents);
            return 1;
        }
        if (!checkApplied(active, notifications, burst)) {
            std::printf("bench_realtime: the lists after the burst are not what the events asked for\n");
            return 1;
        }
        // From the first frame queued to the last notification, in milliseconds.
        oursMs << double(lastAppliedNs - server.burstStartNs.load()) / 1e6;

        if (nodeProblem.isEmpty()) {
            // The number of ROUND lines before this burst; one more marks its end.
            const int before = nodeLines.filter(QStringLiteral("ROUND ")).size();
            QMetaObject::invokeMethod(serverContext, [&server] { server.burst(QLatin1String(kJsClient)); });
            if (!waitUntil([&] { return nodeLines.filter(QStringLiteral("ROUND ")).size() > before; }, 30000)) {
                nodeProblem = QStringLiteral("pusher-js did not receive the burst");
                // With nodeProblem set, the later rounds skip pusher-js and its figure is left out
                // of the report.
                continue;
            }
            // Both clocks are the monotonic one; should they ever disagree (a burst that ends
            // before it starts, or beyond any wait), pusher-js's own first-to-last time counts.
            const QStringList fields = nodeLines.filter(QStringLiteral("ROUND ")).last().split(QLatin1Char(' '));
            // Field 3 is taken as a steady-clock nanosecond stamp and field 1 as milliseconds; a
            // field 3 that lies 120000000 ns after the burst start gives 120 ms.
            const double fromFirstSent = double(fields.value(3).toLongLong() - server.burstStartNs.load()) / 1e6;
            const double firstToLast = fields.value(1).toDouble();
            // A time from the first frame sent cannot be shorter than pusher-js's own
            // first-to-last span, nor reach the 30 s wait; either case falls back to field 1.
            const bool sameClock = fromFirstSent >= firstToLast && fromFirstSent < 30000;
            jsMs << (sameClock ? fromFirstSent : firstToLast);
            if (!sameClock)
                jsClockNote = QStringLiteral(" (its own first-to-last time: the clocks disagree)");
        }
    }

    const double ms = median(oursMs);
    const double ours = kEvents / (ms / 1000);
    if (nodeProblem.isEmpty()) {
        const double js = kEvents / (median(jsMs) / 1000);
        std::printf("realtime: %d events for %d sessions, first frame sent to last handled, median of %d bursts: "
                    "ours %.0f events/s (%.1f ms), pusher-js %.0f events/s (%.1f ms%s)\n",
                    kEvents, kSessions, kRounds, ours, ms, js, median(jsMs), qPrintable(jsClockNote));
        // Passes when our rate at least equals pusher-js's.
        bench::report("realtime.events_vs_pusher_js", ours / js, "x", ">=", 1.0);
    } else {
        std::printf("realtime: %d events for %d sessions: ours %.0f events/s (%.1f ms); pusher-js skipped: %s\n",
                    kEvents, kSessions, ours, ms, qPrintable(nodeProblem));
    }
    // Budget: at most 300 ms for the 10000 events.
    bench::report("realtime.first_to_last_applied", ms, "ms", "<=", 300);

    if (node.state() != QProcess::NotRunning) {
        // Closing node's input lets it end by itself; it is killed after 3 s.
        node.closeWriteChannel();
        if (!node.waitForFinished(3000))
            node.kill();
    }
    // The client disconnects before the server closes its sockets.
    pusher->pusherClient()->disconnect();
    // Closed on the server thread, which owns the server and its sockets.
    onServerThread(serverContext, [&server] { server.close(); });
    serverThread.quit();
    serverThread.wait();
    // Deleted only after the thread has finished, so nothing is still running on it.
    delete serverContext;
    return 0;
}
