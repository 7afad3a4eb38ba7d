#pragma once

#include "app/service_registry.h"
#include "controllers/realtime_events.h"
#include "net/pusher_client.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <optional>

// The realtime connection: makes the protocol client from the settings, keeps the connected
// flag, and creates, binds and subscribes the private channels whose events RealtimeEvents
// handles. Made by the main page and removed with it.
class PusherController : public QObject, public Service
{
    Q_OBJECT
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)
    // The connection was up and is down now: the panel says it is reconnecting.
    Q_PROPERTY(bool isReconnecting READ isReconnecting NOTIFY isConnectedChanged)

public:
    // Looks up UserController, NotificationController, HoldingSessionsController,
    // ActiveSessionsController and ChatController now. Options default to the settings.
    explicit PusherController(ServiceRegistry &registry, std::optional<PusherClient::Options> options = std::nullopt,
                              QObject *parent = nullptr);
    ~PusherController() override;

    PusherClient *pusherClient() const { return m_client; }
    bool isConnected() const { return m_isConnected; }
    bool isReconnecting() const { return m_everConnected && !m_isConnected; }
    PusherChannel *userChannel() const { return m_userChannel; }
    PusherChannel *companyChannel() const { return m_companyChannel; }
    PusherChannel *sessionChannel() const { return m_sessionChannel; }
    const QSet<QString> &subscribedDepartmentChannels() const { return m_departmentChannels; }
    RealtimeEvents *events() const { return m_events; }

    // A new protocol client becomes the current one (an earlier one is closed and dropped,
    // with the channels made on it).
    QCoro::Task<void> instantiatePusher();
    // Brings the connection up unless it is up; the account is reloaded first when unknown.
    QCoro::Task<void> initialize();
    Q_INVOKABLE void start(); // initialize without waiting; failures are logged
    // The user and company channels, once per controller.
    void activeSessionsEvents();
    // Follows one opened conversation (its channel) and binds the status and deletion events.
    void activeSessionEvent(qint64 sessionId);
    // One channel per department of the holding list, each bound once. Made on the current
    // client (subscribed once it connects); without one, a client is made and connected.
    QCoro::Task<void> holdingSessionsEvents();
    Q_INVOKABLE void startHoldingSessionsEvents(); // without waiting; failures are logged
    // The deletion of waiting sessions' messages, on the company channel (bound when that
    // channel is made, if it is not there yet).
    Q_INVOKABLE void holdingSessionEvent();
    // The logout's step: closes the connection when it is up.
    void disconnectIfConnected();
    // A connection that may be dead without knowing it (the machine slept, the network came
    // back) is dropped and made again; the reconnection brings the resync.
    Q_INVOKABLE void reconnectNow();
    // What the protocol does not replay: events sent while the client was away. The active
    // list, the waiting queues and the open conversation are fetched again and merged into
    // what is on screen. Runs by itself once every channel is subscribed again after a
    // reconnection (or after a few seconds, whatever stays unsubscribed).
    void resync();
    // A wall-clock jump beyond the monotonic clock's means the machine slept.
    static bool sleptBetween(qint64 wallMs, qint64 monotonicMs) { return wallMs - monotonicMs > kSleepJumpMs; }
    static constexpr qint64 kSleepJumpMs = 20000;

Q_SIGNALS:
    void isConnectedChanged();
    // A resync has fetched and merged what it could.
    void resynced();

private:
    void setConnected(bool value);
    void resyncWhenSubscribed();
    QCoro::Task<void> runResync();
    void checkClocks();
    void networkChanged();
    // A new client with the connection listeners bound, connecting; the department channels
    // and the holding deletion event wanted so far are made on it again.
    void makeClient();
    void replaceClient();
    void subscribeDepartments();
    void bindHoldingDeletion();
    // Leaves the conversation channel followed, unless it is that session's.
    void leaveSessionChannelUnless(qint64 sessionId);
    template <typename Handler>
    void bindEvent(PusherChannel *channel, const char *event, Handler handler);

    ServiceRegistry &m_registry;
    PusherClient::Options m_options;
    RealtimeEvents *m_events;
    QPointer<PusherClient> m_client;
    QPointer<PusherChannel> m_userChannel;
    QPointer<PusherChannel> m_companyChannel;
    QPointer<PusherChannel> m_sessionChannel;
    QSet<QString> m_departmentChannels;
    bool m_isConnected = false;
    bool m_everConnected = false;
    QTimer *m_resyncWait;
    int m_resyncTicks = 0;
    // The sleep watch: the two clocks at the last tick.
    QTimer *m_clockTimer;
    qint64 m_lastWallMs = 0;
    QElapsedTimer m_monotonic;
    bool m_online = true;
    // What the holding list asked for, kept across a new client.
    bool m_wantsDepartments = false;
    bool m_wantsHoldingDeletion = false;
};
