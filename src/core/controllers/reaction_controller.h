#pragma once

#include "app/service_registry.h"
#include "providers/reaction_provider.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>

class Message;
class User;

// The operator's emoji reactions to the messages of the open conversation, and the local
// changes that keep a message's reactions in step with the server and with realtime events.
// The operator is whoever UserController holds at the moment of each change.
class ReactionController : public QObject, public Service
{
    Q_OBJECT
public:
    // Looks up ApiClient now; UserController each time the operator is needed.
    explicit ReactionController(ServiceRegistry &registry, QObject *parent = nullptr);

    // Each posts the reaction (or "remove") and, on status 200, changes the message's reactions.
    // Any other status throws "Erro ao reagir: " (adding) or "Erro ao remover reação: "
    // (removing) followed by the answer's body; a failed request throws the same prefix followed
    // by the failure. Nothing changes locally after a failure, nor when the message was
    // destroyed while the request ran.
    QCoro::Task<void> sendReaction(Message *message, QString emoji);
    QCoro::Task<void> removeReaction(Message *message);

    // Appends the operator's reaction (id 0, the operator's id and hash slug, no customer).
    // An earlier reaction of the operator stays: the next event or reload settles the list.
    void addReaction(Message &message, const QString &emoji);
    // Removes every reaction whose user id is the operator's or whose token is the operator's
    // hash slug (an empty slug matches nothing).
    void removeReactionLocally(Message &message);
    // Applies the "reaction" object of a realtime event to a message of the open conversation:
    // the reactor's earlier reaction goes and, unless the emoji is "remove", the new one is
    // appended. An event that names someone other than the operator (a customer, another
    // operator) changes only that reactor's reactions; one naming nobody counts as the
    // operator's. An object whose "reaction" is not a text changes nothing.
    void reactionFromEvent(Message &message, const QJsonObject &reaction);

    // The screens' forms: start the call without waiting (the emoji panel closes at once; a
    // tap on a reaction card removes the operator's reaction). Failures are only logged.
    Q_INVOKABLE void pickReaction(Message *message, const QString &emoji);
    Q_INVOKABLE void tapReaction(Message *message);

    ReactionProvider &provider() { return m_provider; }

private:
    QSharedPointer<User> currentUser() const;

    ServiceRegistry &m_registry;
    ReactionProvider m_provider;
};
