#include "providers/chat_provider.h"

#include "utils/json_reader.h"

#include <QJsonObject>
#include <QJsonValue>

namespace {

// Bodies are built outside the coroutines: gcc 12 rejects initializer lists in a coroutine frame.
QJsonObject idBody(const char *key, qint64 id)
{
    QJsonObject body;
    body.insert(QLatin1String(key), id);
    return body;
}

QJsonObject attachBody(qint64 sessionId, const char *key, qint64 id, std::optional<qint64> quotedId)
{
    QJsonObject body;
    body.insert(QLatin1String("session"), sessionId);
    body.insert(QLatin1String(key), id);
    if (quotedId)
        body.insert(QLatin1String("quoted"), *quotedId);
    return body;
}

QJsonObject transferBody(qint64 sessionId, qint64 operatorId)
{
    QJsonObject body;
    body.insert(QLatin1String("session"), sessionId);
    body.insert(QLatin1String("operator"), operatorId);
    return body;
}

QJsonObject contactBody(const QString &name, const QString &nickname, const QString &token, const QString &additional)
{
    QJsonObject body;
    body.insert(QLatin1String("name"), name);
    body.insert(QLatin1String("nickname"), nickname);
    body.insert(QLatin1String("token"), token);
    body.insert(QLatin1String("additional_data"), additional);
    return body;
}

QJsonObject searchBody(const QString &search)
{
    QJsonObject body;
    body.insert(QLatin1String("search"), search.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(search));
    return body;
}

QueryItems uploadFields(qint64 sessionId, std::optional<qint64> quotedId)
{
    QueryItems fields{{QStringLiteral("session"), QString::number(sessionId)}};
    if (quotedId)
        fields.append({QStringLiteral("quoted"), QString::number(*quotedId)});
    return fields;
}

QStringList onePath(const QString &path)
{
    return QStringList{path};
}

QList<Location> decodeLocations(const QByteArray &body)
{
    const JsonDocument doc = JsonDocument::parse(body, "Location");
    return readJsonList<Location>(doc.array("Location"));
}

QList<Operator> decodeOperators(const QByteArray &body)
{
    const JsonDocument doc = JsonDocument::parse(body, "Operator");
    return readJsonList<Operator>(doc.array("Operator"));
}

} // namespace

QCoro::Task<ApiResponse> ChatProvider::getSession(qint64 sessionId)
{
    co_return co_await m_api.postJson(QLatin1String("/app/operator/session"), idBody("id", sessionId),
                                      ApiClient::HeaderSet::JsonCallAcceptFirst);
}

QCoro::Task<ApiResponse> ChatProvider::sendMessage(const QJsonObject &body)
{
    co_return co_await m_api.postJson(QLatin1String("/app/message/text"), body,
                                      ApiClient::HeaderSet::JsonCallAcceptFirst);
}

QCoro::Task<ApiResponse> ChatProvider::upload(const QString &path, qint64 sessionId, const QString &filePath,
                                              std::optional<qint64> quotedId)
{
    co_return co_await m_api.postMultipart(path, uploadFields(sessionId, quotedId), onePath(filePath));
}

QCoro::Task<ApiResponse> ChatProvider::sendAudio(qint64 sessionId, const QString &filePath, std::optional<qint64> quotedId)
{
    co_return co_await upload(QLatin1String("/app/attach/audio"), sessionId, filePath, quotedId);
}

QCoro::Task<ApiResponse> ChatProvider::sendRecordedAudio(qint64 sessionId, const QString &filePath,
                                                         std::optional<qint64> quotedId)
{
    co_return co_await upload(QLatin1String("/app/attach/audio"), sessionId, filePath, quotedId);
}

QCoro::Task<ApiResponse> ChatProvider::sendImage(qint64 sessionId, const QString &filePath, std::optional<qint64> quotedId)
{
    co_return co_await upload(QLatin1String("/app/attach/image"), sessionId, filePath, quotedId);
}

QCoro::Task<ApiResponse> ChatProvider::sendDocument(qint64 sessionId, const QString &filePath,
                                                    std::optional<qint64> quotedId)
{
    co_return co_await upload(QLatin1String("/app/attach/document"), sessionId, filePath, quotedId);
}

QCoro::Task<ApiResponse> ChatProvider::sendLocation(qint64 sessionId, qint64 locationId, std::optional<qint64> quotedId)
{
    co_return co_await m_api.postJson(QLatin1String("/app/attach/location"),
                                      attachBody(sessionId, "location", locationId, quotedId),
                                      ApiClient::HeaderSet::JsonCallAcceptFirst);
}

QCoro::Task<ApiResponse> ChatProvider::sendContact(qint64 sessionId, qint64 contactId, std::optional<qint64> quotedId)
{
    co_return co_await m_api.postJson(QLatin1String("/app/attach/contact"),
                                      attachBody(sessionId, "contact", contactId, quotedId),
                                      ApiClient::HeaderSet::JsonCallAcceptFirst);
}

QCoro::Task<QList<Location>> ChatProvider::fetchLocations()
{
    const ApiResponse response = co_await m_api.get(QLatin1String("/app/operator/get-locations"), {},
                                                    ApiClient::HeaderSet::JsonCallAcceptFirst);
    co_return decodeLocations(response.body.toUtf8());
}

QCoro::Task<QList<Operator>> ChatProvider::operators(const QString &path)
{
    const ApiResponse response = co_await m_api.get(path, {}, ApiClient::HeaderSet::JsonCallAcceptFirst);
    co_return decodeOperators(response.body.toUtf8());
}

QCoro::Task<QList<Operator>> ChatProvider::fetchOperators()
{
    co_return co_await operators(QLatin1String("/app/operator/get-operators"));
}

QCoro::Task<QList<Operator>> ChatProvider::fetchOperatorsManager()
{
    co_return co_await operators(QLatin1String("/app/operator/get-operators-manager"));
}

QCoro::Task<ApiResponse> ChatProvider::transferSession(qint64 sessionId, qint64 operatorId)
{
    co_return co_await m_api.postJson(QLatin1String("/app/operator/transfer-session"),
                                      transferBody(sessionId, operatorId), ApiClient::HeaderSet::JsonCallAcceptFirst);
}

QCoro::Task<ApiResponse> ChatProvider::putOnHoldSession(qint64 sessionId)
{
    co_return co_await m_api.postJson(QLatin1String("/app/operator/put-on-hold"), idBody("session", sessionId),
                                      ApiClient::HeaderSet::JsonCallAcceptFirst);
}

QCoro::Task<ApiResponse> ChatProvider::endSession(qint64 sessionId)
{
    co_return co_await m_api.postJson(QLatin1String("/app/operator/end-session"), idBody("session", sessionId),
                                      ApiClient::HeaderSet::JsonCallAcceptFirst);
}

QCoro::Task<ApiResponse> ChatProvider::addAsContact(const QString &name, const QString &nickname, const QString &token,
                                                    const QString &additionalData)
{
    co_return co_await m_api.postJson(QLatin1String("/app/operator/add-contact"),
                                      contactBody(name, nickname, token, additionalData),
                                      ApiClient::HeaderSet::JsonCallAcceptFirst);
}

QCoro::Task<ApiResponse> ChatProvider::getMessageTemplates(const QString &search)
{
    co_return co_await m_api.postJson(QLatin1String("/app/operator/message-templates"), searchBody(search),
                                      ApiClient::HeaderSet::JsonCall);
}
