/*
 * Keeps a message's reaction list in step with the operator's own reaction calls and with realtime
 * reaction events. sendReaction and removeReaction post through the provider, then change the list
 * locally through addReaction or removeReactionLocally, but only if the message still exists after
 * the request. reactionFromEvent decides whether the event's reactor is the operator, and then
 * replaces either the operator's reactions or only that reactor's. The operator is looked up in
 * the registry at each change. pickReaction and tapReaction start the coroutines detached, so
 * their failures are only logged.
 */
#include "controllers/reaction_controller.h"

#include "app/log_categories.h"
#include "app/zarvi_error.h"
#include "controllers/run_detached.h"
#include "controllers/user_controller.h"
#include "models/message.h"
#include "models/reaction.h"
#include "models/user.h"

#include <QPointer>

namespace {

// A JSON number is read as an integer only when it has no fraction: 42.0 gives 42, while 42.5 or
// the text "42" give nothing.
std::optional<qint64> integerOrNone(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // toInteger gives its default 0 for a fractional or out-of-range double, so the comparison
    // with d is what rejects those; a real 0 passes because 0 equals 0.0.
    const qint64 i = value.toInteger();
    return static_cast<double>(i) == d ? std::optional<qint64>(i) : std::nullopt;
}

} // namespace

ReactionController::ReactionController(ServiceRegistry &registry, QObject *parent)
    : QObject(parent), m_registry(registry), m_provider(*registry.find<ApiClient>())
{
}

QSharedPointer<User> ReactionController::currentUser() const
{
    // Without a UserController the placeholder user's id and hash slug are the ones stored and
    // compared.
    if (!m_registry.has<UserController>())
        return User::placeholder();
    return m_registry.find<UserController>()->user();
}

QCoro::Task<void> ReactionController::sendReaction(Message *message, QString emoji)
{
    if (!message)
        throw ZarviError(ReactionProvider::reactFailed + QStringLiteral("nenhuma mensagem"));
    // The guard detects a message destroyed during the await; only in that case is the local
    // change skipped.
    const QPointer<Message> guard(message);
    // A throw from the provider ends the coroutine here, before any local change.
    co_await m_provider.sendReaction(message->id(), emoji);
    if (!guard)
        co_return;
    // The server reads the marker as a removal, whichever call sent it.
    if (emoji == ReactionProvider::removeMarker)
        removeReactionLocally(*guard);
    else
        addReaction(*guard, emoji);
}

QCoro::Task<void> ReactionController::removeReaction(Message *message)
{
    if (!message)
        throw ZarviError(ReactionProvider::removeFailed + QStringLiteral("nenhuma mensagem"));
    const QPointer<Message> guard(message);
    co_await m_provider.removeReaction(message->id());
    if (guard)
        removeReactionLocally(*guard);
}

void ReactionController::addReaction(Message &message, const QString &emoji)
{
    const QSharedPointer<User> user = currentUser();
    Reaction reaction;
    // Id 0, as the header states; the server's id for this reaction is not known at this point.
    reaction.id = 0;
    reaction.chatMessageId = message.id();
    reaction.userId = user->id();
    reaction.token = user->hashSlug();
    reaction.reaction = emoji;
    message.reactions()->append(reaction);
}

void ReactionController::removeReactionLocally(Message &message)
{
    const QSharedPointer<User> user = currentUser();
    const qint64 id = user->id();
    const QString slug = user->hashSlug();
    // Either field matching removes a reaction, so entries carrying only the operator's id, or
    // only the slug, both go.
    message.reactions()->removeIf(
        [id, &slug](const Reaction &r) { return r.userId == id || (!slug.isEmpty() && r.token == slug); });
}

void ReactionController::reactionFromEvent(Message &message, const QJsonObject &reaction)
{
    const QJsonValue emoji = reaction.value(QLatin1String("reaction"));
    if (!emoji.isString())
        return;
    const bool remove = emoji.toString() == ReactionProvider::removeMarker;

    const std::optional<qint64> userId = integerOrNone(reaction.value(QLatin1String("user_id")));
    const std::optional<qint64> costumerId = integerOrNone(reaction.value(QLatin1String("customer_id")));
    const QString token = reaction.value(QLatin1String("token")).toString();
    const QSharedPointer<User> user = currentUser();
    // A reaction naming nobody counts as the operator's. Otherwise it is the operator's only when
    // user_id equals the operator's id or token equals the slug. Example: user_id 7 with operator
    // 7 counts as the operator's; customer_id 3 alone counts as someone else's.
    const bool namesSomeone = userId || costumerId || !token.isEmpty();
    const bool isOperator =
        !namesSomeone || (userId && *userId == user->id()) || (!token.isEmpty() && token == user->hashSlug());
    if (isOperator) {
        // The operator keeps one reaction here: the old ones go, and the new one is built from the
        // operator's fields, not from the event's id or token.
        removeReactionLocally(message);
        if (!remove)
            addReaction(message, emoji.toString());
        return;
    }

    // Someone else's reaction: replacing the operator's with it would show it as theirs.
    message.reactions()->removeIf([&](const Reaction &r) {
        // Any one matching field removes an entry, so a customer's earlier reaction goes on
        // customer_id even if its token differs.
        return (userId && r.userId == userId) || (costumerId && r.costumerId == costumerId)
            || (!token.isEmpty() && r.token == token);
    });
    if (remove)
        return;
    Reaction added;
    // The server's id when it is a whole number, else 0.
    added.id = integerOrNone(reaction.value(QLatin1String("id"))).value_or(0);
    added.chatMessageId = message.id();
    added.userId = userId;
    added.costumerId = costumerId;
    added.token = token;
    added.reaction = emoji.toString();
    message.reactions()->append(added);
}

void ReactionController::pickReaction(Message *message, const QString &emoji)
{
    // A null message starts no request.
    if (message)
        runDetached(this, sendReaction(message, emoji), FailureLog(lcReactions(), QString()));
}

void ReactionController::tapReaction(Message *message)
{
    if (message)
        runDetached(this, removeReaction(message), FailureLog(lcReactions(), QString()));
}
