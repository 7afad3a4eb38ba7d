/*
 * Wraps the operator-account calls: fetching the user, asking whether conversations may be
 * started, searching contacts, starting a conversation and logging out. Each public coroutine
 * awaits one ApiClient request and hands the response to a decoder in this file. The decoders
 * handle a bad status in different ways. getUser gives null on 401 or 403, and the can-start and
 * contact reads throw ZarviError. startConversation puts the failure text next to the decoded
 * session, and logout returns that text instead of throwing.
 */
#include "providers/user_provider.h"

#include "app/zarvi_error.h"
#include "net/routes.h"
#include "utils/json_reader.h"

#include <QJsonObject>

namespace {

// Bodies are built outside the coroutines: gcc 12 rejects initializer lists in a coroutine frame.
QJsonObject searchBody(const QString &search)
{
    QJsonObject body;
    body.insert(QStringLiteral("search"), search);
    return body;
}

QJsonObject startBody(qint64 channelId, const QString &phone)
{
    QJsonObject body;
    body.insert(QStringLiteral("channel"), channelId);
    body.insert(QStringLiteral("phone"), phone);
    return body;
}

QSharedPointer<User> decodeUser(const ApiResponse &answer)
{
    // Only 401 and 403 become null. Any other status, 500 included, goes on to parsing, so an
    // error body there ends in the JSON reader rather than in a null user.
    if (answer.status == 401 || answer.status == 403)
        return {};
    const JsonDocument doc = JsonDocument::parse(answer.rawBody, "User");
    return User::fromJson(doc.object("User"));
}

// Everything is read before anything is returned, so a bad answer changes nothing.
UserProvider::StartPermission decodePermission(const ApiResponse &answer)
{
    if (answer.status != 200)
        throw ZarviError(QStringLiteral("Erro ao buscar canais: ") + answer.bodyForMessage());
    const JsonDocument doc = JsonDocument::parse(answer.rawBody, "can-start");
    const JsonReader reader(doc.object("can-start"), "can-start");
    UserProvider::StartPermission permission;
    // A missing "can_start" reads as false, while a missing "channels" fails the whole answer.
    permission.canStart = reader.boolean("can_start", false);
    const auto channels = reader.optArray("channels");
    if (!channels)
        reader.fail("channels", "is missing");
    permission.channels = readJsonList<Channel>(*channels);
    return permission;
}

QList<Contact> decodeContacts(const ApiResponse &answer)
{
    if (answer.status != 200)
        throw ZarviError(QStringLiteral("Erro ao buscar contatos: ") + answer.bodyForMessage());
    const JsonDocument doc = JsonDocument::parse(answer.rawBody, "contacts");
    const JsonReader reader(doc.object("contacts"), "contacts");
    // "data" is required even for a search that matched nothing.
    const auto data = reader.optArray("data");
    if (!data)
        reader.fail("data", "is missing");
    return readJsonList<Contact>(*data);
}

UserProvider::StartedConversation decodeStarted(const ApiResponse &answer)
{
    const JsonDocument doc = JsonDocument::parse(answer.rawBody, "Session");
    UserProvider::StartedConversation started;
    // The session is decoded before the status is looked at. A non-200 answer must therefore still
    // carry a session object, or the parse throws and no failure text is built.
    started.session = Session::fromJson(doc.object("Session"));
    if (answer.status != 200)
        started.failure = QStringLiteral("Erro ao iniciar conversa: ") + answer.bodyForMessage();
    return started;
}

QString logoutFailure(const ApiResponse &answer)
{
    // Success is the empty string, so the returned text itself tells the outcome.
    return answer.status == 200 ? QString() : QStringLiteral("Erro durante o logout ") + answer.bodyForMessage();
}

} // namespace

QCoro::Task<QSharedPointer<User>> UserProvider::getUser()
{
    const ApiResponse answer = co_await m_api.get(Routes::user);
    co_return decodeUser(answer);
}

QCoro::Task<UserProvider::StartPermission> UserProvider::canStartConversation()
{
    const ApiResponse answer = co_await m_api.get(Routes::canStartConversation);
    co_return decodePermission(answer);
}

QCoro::Task<QList<Contact>> UserProvider::filterContacts(const QString &search)
{
    const ApiResponse answer = co_await m_api.postJson(Routes::filterContacts, searchBody(search));
    co_return decodeContacts(answer);
}

QCoro::Task<UserProvider::StartedConversation> UserProvider::startConversation(qint64 channelId, const QString &phone)
{
    const ApiResponse answer = co_await m_api.postJson(Routes::startConversation, startBody(channelId, phone));
    co_return decodeStarted(answer);
}

QCoro::Task<QString> UserProvider::logout()
{
    const ApiResponse answer = co_await m_api.postEmpty(Routes::logout);
    co_return logoutFailure(answer);
}
