/*
 * Keeps the realtime connection and its channels for the signed-in operator. initialize or
 * holdingSessionsEvents creates a client through makeClient; on each connection the user and
 * company channels are subscribed once per client, department channels once per name, and the open
 * conversation's session channel follows ChatController. Every bound event is forwarded to
 * RealtimeEvents. After a reconnection a 50 ms poll waits for channels to subscribe before
 * runResync refetches the sessions, queues and open conversation. A 5 s clock check and
 * reachability changes force reconnectNow. replaceClient drops every channel handle, so state tied
 * to channels restarts with each client.
 */
#include "controllers/pusher_controller.h"

#include "app/log_categories.h"
#include "app/settings.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/chat_controller.h"
#include "controllers/holding_sessions_controller.h"
#include "controllers/notification_controller.h"
#include "controllers/run_detached.h"
#include "controllers/user_controller.h"
#include "net/api_client.h"

#include <QDateTime>
#include <QNetworkInformation>
#include <exception>

namespace {

void logResync()
{
    qCInfo(lcRealtime) << "resync after a reconnection";
}

} // namespace

PusherController::PusherController(ServiceRegistry &registry, std::optional<PusherClient::Options> options,
                                   QObject *parent)
    : QObject(parent), m_registry(registry),
      m_options(options ? *options : PusherClient::Options::fromSettings(Settings::current())),
      m_events(new RealtimeEvents(registry, this)), m_resyncWait(new QTimer(this)), m_clockTimer(new QTimer(this))
{
    // 50 ms poll used only after a reconnection; resyncWhenSubscribed stops it.
    m_resyncWait->setInterval(50);
    connect(m_resyncWait, &QTimer::timeout, this, &PusherController::resyncWhenSubscribed);
    // Every 5 s the wall clock and the monotonic timer are compared in checkClocks.
    m_clockTimer->setInterval(5000);
    connect(m_clockTimer, &QTimer::timeout, this, &PusherController::checkClocks);
    m_lastWallMs = QDateTime::currentMSecsSinceEpoch();
    m_monotonic.start();
    m_clockTimer->start();
    // Without a reachability backend m_online keeps its initial value and networkChanged is never
    // connected.
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        m_online = QNetworkInformation::instance()->reachability() != QNetworkInformation::Reachability::Disconnected;
        connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                &PusherController::networkChanged);
    }

    // The conversation on screen is followed on its own channel, and only that one.
    ChatController *chat = registry.find<ChatController>();
    connect(chat, &ChatController::sessionOpened, this, &PusherController::activeSessionEvent);
    // Called with 0 when no conversation is open, so the session channel is left.
    connect(chat, &ChatController::sessionChanged, this, [this, chat] {
        const QSharedPointer<Session> open = chat->session();
        leaveSessionChannelUnless(open ? open->id() : 0);
    });
}

PusherController::~PusherController()
{
    // Stops the client's connection before it is destroyed with this object.
    if (m_client)
        m_client->disconnect();
}

void PusherController::setConnected(bool value)
{
    if (m_isConnected == value)
        return;
    m_isConnected = value;
    Q_EMIT isConnectedChanged();
}

template <typename Handler>
void PusherController::bindEvent(PusherChannel *channel, const char *event, Handler handler)
{
    // Handler is a member-function pointer of RealtimeEvents; the raw events pointer is captured
    // because RealtimeEvents is a child of this controller.
    RealtimeEvents *events = m_events;
    channel->bind(QLatin1String(event), [events, handler](const QJsonValue &data) { (events->*handler)(data); });
}

QCoro::Task<void> PusherController::instantiatePusher()
{
    // Only swaps in a fresh client; unlike makeClient it binds no connection events and does not
    // connect.
    replaceClient();
    co_return;
}

void PusherController::replaceClient()
{
    // Channels belong to the client that made them: a new client starts without any, and an
    // older client must not keep reconnecting beside the new one.
    if (m_client) {
        m_client->disconnect();
        // deleteLater rather than delete, since this may run inside one of the old client's own
        // callbacks.
        m_client->deleteLater();
    }
    // Channel handles and the department-name set are cleared so that activeSessionsEvents and
    // subscribeDepartments subscribe again on the new client.
    m_userChannel.clear();
    m_companyChannel.clear();
    m_sessionChannel.clear();
    m_departmentChannels.clear();
    m_client = new PusherClient(m_options, m_registry.find<ApiClient>(), this);
}

QCoro::Task<void> PusherController::initialize()
{
    UserController *user = m_registry.find<UserController>();
    QPointer<PusherController> self(this);
    // A missing user or id 0 is refreshed first, since the channel names need the user and company
    // ids.
    if (!user->user() || user->user()->id() == 0)
        co_await user->refreshUser();
    // The object may have been destroyed or connected by another path during the refresh.
    if (!self || m_isConnected)
        co_return;
    // A client already on its way up (made by the holding list meanwhile) is kept: a new one
    // would drop the channels made on it.
    if (m_client && m_client->state() != PusherClient::State::Idle)
        co_return;
    makeClient();
}

void PusherController::makeClient()
{
    replaceClient();
    PusherClient *client = m_client;
    // The first establishment only subscribes; later ones (again is true) also start the resync
    // poll from tick 0. activeSessionsEvents returns early when the channels already exist on this
    // client.
    client->bind(QStringLiteral("pusher:connection_established"), [this](const QJsonValue &) {
        const bool again = m_everConnected;
        m_everConnected = true;
        setConnected(true);
        activeSessionsEvents();
        if (again) {
            m_resyncTicks = 0;
            m_resyncWait->start();
        }
    });
    client->bind(QStringLiteral("connection_error"), [this](const QJsonValue &) { setConnected(false); });
    // Server error frames are accepted and ignored.
    client->bind(QStringLiteral("pusher:error"), [](const QJsonValue &) {});
    client->bind(QStringLiteral("disconnected"), [this](const QJsonValue &) { setConnected(false); });
    // Departments are subscribed before connecting, so a client made for the holding list comes up
    // with them.
    if (m_wantsDepartments)
        subscribeDepartments();
    client->connect();
}

void PusherController::reconnectNow()
{
    // Idle means the client was never started or was signed out; nothing is reconnected then.
    if (!m_client || m_client->state() == PusherClient::State::Idle)
        return; // never started, or signed out
    qCInfo(lcRealtime) << "reconnecting: the connection may be dead";
    // Reconnects the same client, so its channels and bindings are kept.
    m_client->disconnect();
    setConnected(false);
    m_client->connect();
}

void PusherController::resyncWhenSubscribed()
{
    // Events sent before a channel is subscribed again are lost too: fetch after that, or
    // after 5 s for a channel the server keeps refusing.
    bool all = m_client != nullptr && m_client->isConnected();
    // Every channel of the client must report subscribed; any one not yet subscribed keeps the
    // poll going.
    if (all)
        for (const PusherChannel *channel : m_client->channels())
            all = all && channel->isSubscribed();
    // At most 100 ticks of 50 ms, i.e. 5 s; e.g. all subscribed at tick 7 resyncs about 350 ms
    // after the connection.
    if (!all && ++m_resyncTicks < 100)
        return;
    m_resyncWait->stop();
    // A connection lost during the wait skips the resync; the next establishment starts the poll
    // again.
    if (m_client && m_client->isConnected())
        resync();
}

void PusherController::resync()
{
    // Detached: failures are only logged.
    runDetached(this, runResync(), FailureLog(lcRealtime(), QStringLiteral("Erro ao sincronizar: ")));
}

QCoro::Task<void> PusherController::runResync()
{
    QPointer<PusherController> self(this);
    ActiveSessionsController *active = m_registry.find<ActiveSessionsController>();
    HoldingSessionsController *holding = m_registry.find<HoldingSessionsController>();
    ChatController *chat = m_registry.find<ChatController>();
    logResync();
    // Each part on its own: one that fails leaves what is on screen and the others go on.
    try {
        // Order is active sessions, holding queues, open conversation; self is checked after each
        // await because the controller may be destroyed meanwhile.
        co_await active->resync();
    } catch (const std::exception &error) {
        logFailure(lcRealtime(), QStringLiteral("Atendimentos não sincronizados: "), error);
    }
    if (!self)
        co_return;
    try {
        co_await holding->getHoldingSessions(true);
    } catch (const std::exception &error) {
        logFailure(lcRealtime(), QStringLiteral("Filas não sincronizadas: "), error);
    }
    if (!self)
        co_return;
    try {
        co_await chat->resyncOpenConversation();
    } catch (const std::exception &error) {
        logFailure(lcRealtime(), QStringLiteral("Conversa não sincronizada: "), error);
    }
    if (!self)
        co_return;
    if (m_wantsDepartments)
        subscribeDepartments(); // a queue that appeared meanwhile
    Q_EMIT resynced();
}

void PusherController::checkClocks()
{
    const qint64 wall = QDateTime::currentMSecsSinceEpoch();
    // restart returns the monotonic time elapsed since the last check and resets it, while
    // wallDelta is the wall time over the same interval; sleptBetween compares the two.
    const qint64 monotonic = m_monotonic.restart();
    const qint64 wallDelta = wall - m_lastWallMs;
    m_lastWallMs = wall;
    if (sleptBetween(wallDelta, monotonic))
        reconnectNow();
}

void PusherController::networkChanged()
{
    const bool online =
        QNetworkInformation::instance()->reachability() != QNetworkInformation::Reachability::Disconnected;
    // Only a change from offline to online reconnects; going offline does nothing here.
    const bool back = online && !m_online;
    m_online = online;
    if (back)
        reconnectNow();
}

void PusherController::start()
{
    // Detached: a failed initialization is only logged.
    runDetached(this, initialize(), FailureLog(lcRealtime(), QStringLiteral("Erro ao conectar ao tempo real: ")));
}

void PusherController::activeSessionsEvents()
{
    // Once per client: replaceClient clears m_userChannel, so a new client subscribes again.
    if (m_userChannel || !m_client)
        return;
    const QSharedPointer<User> user = m_registry.find<UserController>()->user();
    if (!user)
        return;
    // Created as "user.<id>"; the client's privateChannel names it with a "private-" prefix, as
    // leaveSessionChannelUnless relies on.
    m_userChannel = m_client->privateChannel(QStringLiteral("user.%1").arg(user->id()));
    bindEvent(m_userChannel, "TransferSessionEvent", &RealtimeEvents::transferSession);
    RealtimeEvents *events = m_events;
    // The busiest event reads its data straight from the frame's text.
    m_userChannel->bindData(QStringLiteral("NewActiveMessageEvent"),
                            [events](const PusherEventData &data) { events->handleNewActiveMessage(data); });
    bindEvent(m_userChannel, "ReactionEvent", &RealtimeEvents::reaction);
    bindEvent(m_userChannel, "EditedMessageEvent", &RealtimeEvents::editedMessage);
    bindEvent(m_userChannel, "NotifySessionWasTransferredEvent", &RealtimeEvents::notifySessionWasTransferred);
    m_userChannel->subscribe();

    m_companyChannel = m_client->privateChannel(QStringLiteral("company.%1").arg(user->companyId()));
    bindEvent(m_companyChannel, "NewActiveSession", &RealtimeEvents::newActiveSession);
    bindEvent(m_companyChannel, "FinishActiveSessionEvent", &RealtimeEvents::finishActiveSession);
    bindEvent(m_companyChannel, "ChannelDisconnectedEvent", &RealtimeEvents::channelDisconnected);
    bindEvent(m_companyChannel, "NewMessageEvent", &RealtimeEvents::newMessage);
    bindEvent(m_companyChannel, "EndSessionEvent", &RealtimeEvents::endSession);
    // Bound once with the channels: they act on whichever conversation is open when they come.
    bindEvent(m_companyChannel, "MessageStatusUpdateEvent", &RealtimeEvents::messageStatusUpdate);
    // Bound on the user channel, not the company channel.
    bindEvent(m_userChannel, "MessageDeletedEvent", &RealtimeEvents::messageDeleted);
    // Deletion of holding messages is bound here only when holdingSessionEvent asked for it before
    // these channels existed.
    if (m_wantsHoldingDeletion)
        bindHoldingDeletion();
    m_companyChannel->subscribe();
}

void PusherController::activeSessionEvent(qint64 sessionId)
{
    if (!m_client)
        return;
    // Leaves the previous session channel unless it is already this session's.
    leaveSessionChannelUnless(sessionId);
    m_sessionChannel = m_client->privateChannel(QStringLiteral("session.%1").arg(sessionId));
    m_sessionChannel->subscribe();
}

void PusherController::leaveSessionChannelUnless(qint64 sessionId)
{
    if (!m_sessionChannel || !m_client)
        return;
    // E.g. channel "private-session.42" with sessionId 42 is kept; with 7 or 0 it is unsubscribed
    // and cleared.
    if (m_sessionChannel->name() == QStringLiteral("private-session.%1").arg(sessionId))
        return;
    m_client->unsubscribe(m_sessionChannel->name());
    m_sessionChannel.clear();
}

QCoro::Task<void> PusherController::holdingSessionsEvents()
{
    QPointer<PusherController> self(this);
    // The departments must be loaded before their channels can be named.
    co_await m_registry.find<HoldingSessionsController>()->getHoldingSessions();
    if (!self)
        co_return;
    m_wantsDepartments = true;
    // A client that is missing or Idle is made anew, and makeClient subscribes the departments
    // because m_wantsDepartments is now set.
    if (!m_client || m_client->state() == PusherClient::State::Idle)
        makeClient(); // subscribes the departments
    else
        subscribeDepartments();
}

void PusherController::subscribeDepartments()
{
    if (!m_client)
        return;
    const DepartmentList *departments = m_registry.find<HoldingSessionsController>()->departments();
    for (const QSharedPointer<Department> &department : *departments) {
        const QString name = QStringLiteral("department.%1").arg(department->id());
        // A department already subscribed on this client is skipped, so repeated calls only add
        // new ones.
        if (m_departmentChannels.contains(name))
            continue;
        PusherChannel *channel = m_client->privateChannel(name);
        m_departmentChannels.insert(name);
        const qint64 departmentId = department->id();
        RealtimeEvents *events = m_events;
        // The department id is captured because newHoldingSession takes it alongside the event
        // data.
        channel->bind(QStringLiteral("NewHoldingSessionEvent"), [events, departmentId](const QJsonValue &data) {
            events->newHoldingSession(departmentId, data);
        });
        bindEvent(channel, "FinishHoldingSessionEvent", &RealtimeEvents::finishHoldingSession);
        bindEvent(channel, "NewHoldingMessageEvent", &RealtimeEvents::newHoldingMessage);
        channel->subscribe();
    }
}

void PusherController::startHoldingSessionsEvents()
{
    runDetached(this, holdingSessionsEvents(),
                FailureLog(lcRealtime(), QStringLiteral("Erro ao acompanhar as filas: ")));
}

void PusherController::holdingSessionEvent()
{
    // Only the first call acts; activeSessionsEvents binds the event again on each new company
    // channel because the flag stays set.
    if (m_wantsHoldingDeletion)
        return; // bound once per company channel
    m_wantsHoldingDeletion = true;
    // Without a company channel yet, activeSessionsEvents binds it when that channel is made.
    if (m_companyChannel)
        bindHoldingDeletion();
}

void PusherController::bindHoldingDeletion()
{
    bindEvent(m_companyChannel, "HoldingSessionMessageDeletedEvent", &RealtimeEvents::holdingSessionMessageDeleted);
}

void PusherController::disconnectIfConnected()
{
    // Disconnects only a connected client; the client object and its channel handles stay.
    if (m_client && m_client->isConnected())
        m_client->disconnect();
}
