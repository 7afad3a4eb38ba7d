/*
 * Reads, creates, edits and deletes scheduled messages on the server, and turns an unexpected
 * status into a ZarviError. The two list reads share readList, which demands 200 and then a JSON
 * object with a "data" array, decoding every element as a ScheduleMessage. The two edits share
 * post. Creation sends the caller's bytes unchanged and is the only call that needs 201. Deletion
 * is the only call whose message includes the server's body.
 */
#include "providers/schedule_message_provider.h"

#include "app/zarvi_error.h"
#include "net/routes.h"
#include "utils/json_reader.h"

namespace {

QJsonObject idBody(qint64 id)
{
    QJsonObject body;
    body.insert(QStringLiteral("id"), id);
    return body;
}

QueryItems tokenQuery(const QString &costumerToken)
{
    QueryItems query;
    query.append({QStringLiteral("costumer_token"), costumerToken});
    return query;
}

void requireStatus(const ApiResponse &answer, int expected, const QString &failure)
{
    // Exact match: creation passes 201 and the others pass 200, so a 200 answer to a creation
    // throws too.
    if (answer.status != expected)
        throw ZarviError(failure);
}

// The records under "data"; a body without a "data" array is refused like a bad status.
QList<ScheduleMessage> dataRecords(const QByteArray &body, const QString &failure)
{
    const JsonDocument doc = JsonDocument::parse(body, "ScheduleMessage");
    const JsonValueView root = doc.root();
    if (!root.isObject())
        throw ZarviError(failure);
    // optArray gives nothing when "data" is absent, and then the same text is thrown as for a bad
    // status, so the caller cannot tell the two apart. A body that is not JSON fails earlier,
    // inside JsonDocument::parse.
    const auto data = JsonReader(root.toObject(), "ScheduleMessage").optArray("data");
    if (!data)
        throw ZarviError(failure);
    return readJsonList<ScheduleMessage>(*data);
}

} // namespace

QCoro::Task<QList<ScheduleMessage>> ScheduleMessageProvider::getScheduledMessages()
{
    co_return co_await readList(Routes::scheduledMessages, QueryItems(),
                                QStringLiteral("Falha ao carregar mensagens agendadas"));
}

QCoro::Task<QList<ScheduleMessage>>
ScheduleMessageProvider::getScheduledMessagesByCostumer(const QString &costumerToken)
{
    co_return co_await readList(Routes::costumerScheduledMessages, tokenQuery(costumerToken),
                                QStringLiteral("Falha ao carregar mensagens agendadas para o cliente"));
}

QCoro::Task<void> ScheduleMessageProvider::createScheduledMessage(QByteArray body)
{
    // The bytes are not re-encoded, so the caller's key order reaches the server as it is.
    const ApiResponse answer = co_await m_api.postJsonBytes(Routes::createScheduledMessage, body);
    requireStatus(answer, 201, QStringLiteral("Falha ao agendar mensagem"));
}

QCoro::Task<void> ScheduleMessageProvider::updateScheduledMessage(qint64 id, const QJsonObject &body)
{
    co_await post(Routes::editScheduledMessage(id), body, 200, QStringLiteral("Falha ao atualizar mensagem"));
}

QCoro::Task<void> ScheduleMessageProvider::apiUpdateScheduledMessage(qint64 id, const QJsonObject &body)
{
    co_await post(Routes::apiEditScheduledMessage(id), body, 200, QStringLiteral("Falha ao atualizar mensagem"));
}

QCoro::Task<void> ScheduleMessageProvider::deleteScheduledMessage(qint64 id)
{
    const ApiResponse answer = co_await m_api.deleteJson(Routes::deleteScheduledMessage(id), idBody(id));
    // The message is built from whatever body came back before the status is checked, and it is
    // only thrown when the status is not 200.
    requireStatus(answer, 200, QStringLiteral("Erro ao deletar a mensagem: ") + answer.bodyForMessage());
}

QCoro::Task<QList<ScheduleMessage>> ScheduleMessageProvider::readList(QString path, QueryItems query, QString failure)
{
    const ApiResponse answer = co_await m_api.get(path, query);
    if (answer.status != 200)
        throw ZarviError(failure);
    // The status was already checked above, so dataRecords judges only the body's shape and reuses
    // the same failure text.
    co_return dataRecords(answer.rawBody, failure);
}

QCoro::Task<void> ScheduleMessageProvider::post(QString path, QJsonObject body, int expected, QString failure)
{
    const ApiResponse answer = co_await m_api.postJson(path, body);
    requireStatus(answer, expected, failure);
}
