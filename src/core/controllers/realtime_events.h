#pragma once

#include "app/service_registry.h"
#include "net/pusher_channel.h"
#include "providers/costumer_provider.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <optional>

class ActiveSessionsController;
class ChatController;
class EditMessageController;
class HoldingSessionsController;
class JsonDocument;
class Message;
class NotificationController;
class ReactionController;
class Session;
class UserController;

// What each realtime event does to the queues and the open conversation. One method per
// event, given the event's decoded data; the realtime controller binds them to its channels.
// A payload without a key a step needs, or with a key of another kind, ends that event's
// handling at that step (changes already made stay); nothing is shown for it.
class RealtimeEvents : public QObject
{
    Q_OBJECT

public:
    static const QString transferredText;     // "Um novo atendimento foi transferido para você."
    static const QString newHoldingText;      // "Novo atendimento em espera!"
    static const QString botDisconnectedText; // "O bot está desconectado! A mensagem não foi enviada!"

    // Looks up the controllers it changes in the registry now.
    explicit RealtimeEvents(ServiceRegistry &registry, QObject *parent = nullptr);

    // The user channel.
    QCoro::Task<void> transferSession(QJsonValue data);
    QCoro::Task<void> newActiveMessage(QJsonValue data);
    // The same, from the data as it arrived: the message is read from the document, without
    // a detour through QJsonValue.
    QCoro::Task<void> newActiveMessage(PusherEventData data);
    // What the realtime controller binds: the same steps, run at once when the active list is
    // loaded (nothing to wait for), through newActiveMessage otherwise.
    void handleNewActiveMessage(const PusherEventData &data);
    void reaction(const QJsonValue &data);
    void editedMessage(const QJsonValue &data);
    void notifySessionWasTransferred(const QJsonValue &data);
    void messageDeleted(const QJsonValue &data);
    // The company channel.
    QCoro::Task<void> newActiveSession(QJsonValue data);
    void finishActiveSession(const QJsonValue &data);
    void channelDisconnected(const QJsonValue &data);
    void newMessage(const QJsonValue &data);
    void endSession(const QJsonValue &data);
    void messageStatusUpdate(const QJsonValue &data);
    void holdingSessionMessageDeleted(const QJsonValue &data);
    // A department's channel.
    QCoro::Task<void> newHoldingSession(qint64 departmentId, QJsonValue data);
    void finishHoldingSession(const QJsonValue &data);
    void newHoldingMessage(const QJsonValue &data);

    // "O Atendimento de <name> foi iniciado por outro atendente."
    static QString takenElsewhereText(const QString &costumerName);

Q_SIGNALS:
    // The titled notice of a lost WhatsApp connection: the screen shows it at the bottom, on
    // light red, for 15 seconds.
    void notice(const QString &title, const QString &text, int durationMs);

private:
    // Step 1 of "NewActiveMessageEvent"; null (and logged) when the message is bad.
    static QSharedPointer<Message> activeMessageFrom(const std::shared_ptr<const JsonDocument> &doc);
    // Its steps 3 to 7.
    void applyActiveMessage(const JsonDocument &doc, const QSharedPointer<Message> &message);
    std::optional<qint64> openConversationId() const;
    void closeOpenConversation();
    QCoro::Task<bool> fillCostumer(QSharedPointer<Session> session, QJsonValue costumerId);
    qint64 operatorId() const;

    ServiceRegistry &m_registry;
    CostumerProvider m_costumers;
    UserController *m_user;
    NotificationController *m_notifications;
    HoldingSessionsController *m_holding;
    ActiveSessionsController *m_active;
    ChatController *m_chat;
};
