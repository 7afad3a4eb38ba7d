/*
 * Each ChatProvider call builds its body or upload fields in a plain helper, awaits ApiClient
 * once, then hands the ApiResponse to a decoder below that returns the value or throws. Text, card
 * and contact calls gate on ActionAnswer with Refused and throw their own refusal text. Session
 * actions use Throws, so an answer they cannot read is an error, not a false. The uploads share
 * one multipart helper and differ only in route and decoder. The require* helpers turn a field of
 * the wrong kind into RecordError naming the record.
 */
#include "providers/chat_provider.h"

#include "app/zarvi_error.h"
#include "net/routes.h"
#include "providers/action_answer.h"
#include "utils/iso_date.h"
#include "utils/json_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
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

QJsonObject textBody(qint64 sessionId, const QString &text, std::optional<qint64> quoted)
{
    QJsonObject body;
    body.insert(QLatin1String("session"), sessionId);
    body.insert(QLatin1String("message"), text);
    // "quoted" is always sent, as JSON null when there is no quote; attachBody instead leaves the
    // key out.
    body.insert(QLatin1String("quoted"), quoted ? QJsonValue(*quoted) : QJsonValue(QJsonValue::Null));
    return body;
}

QJsonObject attachBody(qint64 sessionId, const char *key, qint64 id, std::optional<qint64> quotedId)
{
    QJsonObject body;
    body.insert(QLatin1String("session"), sessionId);
    body.insert(QLatin1String(key), id);
    // Without a quote the key is absent, not null.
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
    // A null QString is sent as JSON null, while an empty but non-null one is sent as "".
    body.insert(QLatin1String("search"), search.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(search));
    return body;
}

QueryItems uploadFields(qint64 sessionId, std::optional<qint64> quotedId)
{
    // Multipart fields are texts, so ids go as decimal strings: session 42 becomes "42".
    QueryItems fields{{QStringLiteral("session"), QString::number(sessionId)}};
    if (quotedId)
        fields.append({QStringLiteral("quoted"), QString::number(*quotedId)});
    return fields;
}

QStringList onePath(const QString &path)
{
    // postMultipart takes a list of paths; each upload here sends exactly one file.
    return QStringList{path};
}

// ---- reading the answers

// The answer as one JSON object; RecordError naming the record otherwise.
JsonDocument objectAnswer(const ApiResponse &response, const char *record)
{
    JsonDocument doc = JsonDocument::parse(response.body.toUtf8(), record);
    // Called only for its check that the root is an object; the view is dropped and callers ask
    // for it again.
    doc.object(record);
    return doc;
}

// Any JSON number without a fraction.
qint64 requireId(const JsonReader &object, const char *record)
{
    const JsonValueView v = object.value("id");
    // The double is read before the type check but used only after it passes.
    const double d = v.toDouble();
    // Rounding through qint64 tests for a fraction: 7.0 gives 7 and back 7.0, so it passes; 7.5
    // gives 7, so 7.0 != 7.5 throws. A string "7" fails isNumber.
    if (!v.isNumber() || d != static_cast<double>(static_cast<qint64>(d)))
        throw RecordError(QStringLiteral("%1: \"id\" is not an integer").arg(QLatin1String(record)));
    return static_cast<qint64>(d);
}

QString requireText(const JsonReader &object, const char *key, const char *record)
{
    const JsonValueView v = object.value(key);
    if (!v.isString())
        throw RecordError(QStringLiteral("%1: \"%2\" is not a text").arg(QLatin1String(record), QLatin1String(key)));
    return v.toString();
}

QDateTime requireLocalTime(const JsonReader &object, const char *key, const char *record)
{
    const std::optional<QDateTime> parsed = parseIsoDateTime(requireText(object, key, record));
    if (!parsed)
        throw RecordError(QStringLiteral("%1: \"%2\" is not a date").arg(QLatin1String(record), QLatin1String(key)));
    // Parsed times are returned in the local time zone.
    return parsed->toLocalTime();
}

// A number or boolean written as JSON writes it.
QString scalarText(const JsonValueView &v)
{
    // Integers keep their qint64 value instead of going through a double, which holds integers
    // exactly only up to 2^53.
    const QJsonValue value = v.isBool() ? QJsonValue(v.toBool())
        : v.isInteger()                 ? QJsonValue(v.toInteger())
                                        : QJsonValue(v.toDouble());
    // QJsonDocument only writes arrays or objects, so the value is wrapped and the brackets are
    // cut off: true gives "[true]" then "true", and 12 gives "[12]" then "12".
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

qint64 sentTextId(const ApiResponse &response)
{
    const JsonDocument doc = objectAnswer(response, "Message");
    // In Refused mode every answer but "success": true throws the fixed text, and the id is never
    // read then.
    if (!ActionAnswer::settled(doc.root(), ActionAnswer::WithoutSuccess::Refused))
        throw ZarviError(QStringLiteral("Erro ao enviar mensagem."));
    // The id is on the top-level object, beside "success".
    return requireId(JsonReader(doc.object("Message"), "Message"), "Message");
}

// An uploaded file's id and address, and its times when the echo takes the server's.
SentMessage sentFile(const ApiResponse &response, bool withTimes)
{
    const JsonDocument doc = objectAnswer(response, "Message");
    const JsonReader answer(doc.object("Message"), "Message");
    SentMessage sent;
    // No "success" check here: the upload echo is read directly, and a missing id or "message" is
    // a RecordError.
    sent.id = requireId(answer, "Message");
    sent.content = requireText(answer, "message", "Message");
    // Audio passes false, so createdAt and updatedAt keep their default, invalid QDateTime.
    if (withTimes) {
        sent.createdAt = requireLocalTime(answer, "created_at", "Message");
        sent.updatedAt = requireLocalTime(answer, "updated_at", "Message");
    }
    return sent;
}

SentMessage sentImage(const ApiResponse &response)
{
    // Read through JsonReader's own converters; "token" is the only field given a fallback value.
    const JsonDocument doc = JsonDocument::parse(response.body.toUtf8(), "Message");
    const JsonReader r(doc.object("Message"), "Message");
    SentMessage sent;
    sent.content = r.text("message");
    sent.id = r.integer("id");
    sent.token = r.text("token", QString());
    // Unlike requireLocalTime, these times are not converted with toLocalTime here.
    sent.createdAt = r.dateTime("created_at");
    sent.updatedAt = r.dateTime("updated_at");
    return sent;
}

// A place or contact card: the record under "message". A contact's text may be absent, null,
// a number or a boolean (written as its JSON); a place's must be a text.
SentMessage sentCard(const ApiResponse &response, const QString &refused, bool anyScalar)
{
    const JsonDocument doc = objectAnswer(response, "Message");
    // The verdict is read on the outer object before the nested record is touched.
    if (!ActionAnswer::settled(doc.root(), ActionAnswer::WithoutSuccess::Refused))
        throw ZarviError(refused);
    // The shape expected is {"success": true, "message": {"id": 5, "message": "...", "created_at":
    // ..., "updated_at": ...}}.
    const JsonValueView inner = JsonReader(doc.object("Message"), "Message").value("message");
    if (!inner.isObject())
        throw RecordError(QStringLiteral("Message: \"message\" is not an object"));
    const JsonReader m(inner.toObject(), "Message");
    const JsonValueView content = m.value("message");
    SentMessage sent;
    // With anyScalar (contacts) a content of 12 becomes "12", and null or absent becomes a null
    // QString; for places anything but a text throws.
    if (content.isString())
        sent.content = content.toString();
    else if (anyScalar && (content.isNull() || content.isUndefined()))
        sent.content = QString();
    else if (anyScalar && (content.isNumber() || content.isBool()))
        sent.content = scalarText(content);
    else
        throw RecordError(QStringLiteral("Message: \"message\" is not a text"));
    // The content is checked before the id, so when both are bad the error names "message".
    sent.id = requireId(m, "Message");
    sent.createdAt = requireLocalTime(m, "created_at", "Message");
    sent.updatedAt = requireLocalTime(m, "updated_at", "Message");
    return sent;
}

bool actionSettled(const ApiResponse &response, const QString &operation)
{
    const JsonDocument doc = objectAnswer(response, "Session");
    // The operation text becomes the prefix: "Erro ao encerrar sessão" yields "Erro ao encerrar
    // sessão: resposta sem \"success\"".
    return ActionAnswer::settled(doc.root(), ActionAnswer::WithoutSuccess::Throws,
                                 QStringLiteral("%1: resposta sem \"success\"").arg(operation));
}

void contactAdded(const ApiResponse &response)
{
    const JsonDocument doc = objectAnswer(response, "Contact");
    // The refusal text ends with the top-level "message", the server's own reason.
    if (!ActionAnswer::settled(doc.root(), ActionAnswer::WithoutSuccess::Refused))
        throw ZarviError(QStringLiteral("Erro ao adicionar contato: ")
                         + JsonReader(doc.object("Contact"), "Contact").value("message").toString());
}

QSharedPointer<Session> decodeSession(const ApiResponse &response)
{
    const JsonDocument doc = JsonDocument::parse(response.body.toUtf8(), "Session");
    // No status check: whatever the body holds, Session::fromJson accepts or rejects it.
    return Session::fromJson(doc.object("Session"));
}

QList<QSharedPointer<TemplateMessage>> decodeTemplates(const ApiResponse &response)
{
    // The status is checked first, so a failed answer's body goes into the error text instead of
    // being parsed.
    if (response.status != 200)
        throw ZarviError(QStringLiteral("Erro ao buscar templates: ") + response.bodyForMessage());
    const JsonDocument doc = JsonDocument::parse(response.body.toUtf8(), "TemplateMessage");
    return readJsonList<TemplateMessage>(doc.array("TemplateMessage"));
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

QCoro::Task<QSharedPointer<Session>> ChatProvider::getSession(qint64 sessionId)
{
    // The body is {"id": sessionId}.
    const ApiResponse response =
        co_await m_api.postJson(Routes::session, idBody("id", sessionId), ApiClient::HeaderSet::JsonCallAcceptFirst);
    co_return decodeSession(response);
}

QCoro::Task<qint64> ChatProvider::sendMessage(qint64 sessionId, QString text, std::optional<qint64> quotedId)
{
    const ApiResponse response = co_await m_api.postJson(Routes::textMessage, textBody(sessionId, text, quotedId),
                                                         ApiClient::HeaderSet::JsonCallAcceptFirst);
    co_return sentTextId(response);
}

QCoro::Task<ApiResponse> ChatProvider::upload(const QString &path, qint64 sessionId, const QString &filePath,
                                              std::optional<qint64> quotedId)
{
    // The response is passed through untouched; each caller picks its decoder.
    co_return co_await m_api.postMultipart(path, uploadFields(sessionId, quotedId), onePath(filePath));
}

QCoro::Task<SentMessage> ChatProvider::sendAudio(qint64 sessionId, const QString &filePath,
                                                 std::optional<qint64> quotedId)
{
    const ApiResponse answer = co_await upload(Routes::attachAudio, sessionId, filePath, quotedId);
    // false: the audio echo's times are not read.
    co_return sentFile(answer, false);
}

QCoro::Task<SentMessage> ChatProvider::sendRecordedAudio(qint64 sessionId, const QString &filePath,
                                                         std::optional<qint64> quotedId)
{
    // Same route and decoder as sendAudio.
    const ApiResponse answer = co_await upload(Routes::attachAudio, sessionId, filePath, quotedId);
    co_return sentFile(answer, false);
}

QCoro::Task<SentMessage> ChatProvider::sendImage(qint64 sessionId, const QString &filePath,
                                                 std::optional<qint64> quotedId)
{
    const ApiResponse answer = co_await upload(Routes::attachImage, sessionId, filePath, quotedId);
    co_return sentImage(answer);
}

QCoro::Task<SentMessage> ChatProvider::sendDocument(qint64 sessionId, const QString &filePath,
                                                    std::optional<qint64> quotedId)
{
    const ApiResponse answer = co_await upload(Routes::attachDocument, sessionId, filePath, quotedId);
    // true: a document echo must carry both times.
    co_return sentFile(answer, true);
}

QCoro::Task<SentMessage> ChatProvider::sendLocation(qint64 sessionId, qint64 locationId, std::optional<qint64> quotedId)
{
    const ApiResponse response =
        co_await m_api.postJson(Routes::attachLocation, attachBody(sessionId, "location", locationId, quotedId),
                                ApiClient::HeaderSet::JsonCallAcceptFirst);
    // false: a place card's content must be a JSON text.
    co_return sentCard(response, QStringLiteral("Falha ao enviar localização."), false);
}

QCoro::Task<SentMessage> ChatProvider::sendContact(qint64 sessionId, qint64 contactId, std::optional<qint64> quotedId)
{
    const ApiResponse response =
        co_await m_api.postJson(Routes::attachContact, attachBody(sessionId, "contact", contactId, quotedId),
                                ApiClient::HeaderSet::JsonCallAcceptFirst);
    // true: a contact card's content may be null, a number or a boolean.
    co_return sentCard(response, QStringLiteral("Falha ao enviar contato."), true);
}

QCoro::Task<QList<Location>> ChatProvider::fetchLocations()
{
    // The status is not checked; the body must still parse as a Location array.
    const ApiResponse response = co_await m_api.get(Routes::locations, {}, ApiClient::HeaderSet::JsonCallAcceptFirst);
    co_return decodeLocations(response.body.toUtf8());
}

QCoro::Task<QList<Operator>> ChatProvider::operators(const QString &path)
{
    const ApiResponse response = co_await m_api.get(path, {}, ApiClient::HeaderSet::JsonCallAcceptFirst);
    co_return decodeOperators(response.body.toUtf8());
}

QCoro::Task<QList<Operator>> ChatProvider::fetchOperators()
{
    // Only the route differs from fetchOperatorsManager.
    co_return co_await operators(Routes::operators);
}

QCoro::Task<QList<Operator>> ChatProvider::fetchOperatorsManager()
{
    co_return co_await operators(Routes::operatorsManager);
}

// The parameters are taken by value so their copies live in the coroutine frame across the
// co_await.
QCoro::Task<bool> ChatProvider::sessionAction(QString path, QJsonObject body, QString operation)
{
    const ApiResponse response = co_await m_api.postJson(path, body, ApiClient::HeaderSet::JsonCallAcceptFirst);
    // false only for "success": false; any other answer throws.
    co_return actionSettled(response, operation);
}

QCoro::Task<bool> ChatProvider::transferSession(qint64 sessionId, qint64 operatorId)
{
    // The body is {"session": sessionId, "operator": operatorId}.
    co_return co_await sessionAction(Routes::transferSession, transferBody(sessionId, operatorId),
                                     QStringLiteral("Erro ao transferir sessão"));
}

QCoro::Task<bool> ChatProvider::putOnHoldSession(qint64 sessionId)
{
    // The key here is "session", not the "id" that getSession sends.
    co_return co_await sessionAction(Routes::putOnHold, idBody("session", sessionId),
                                     QStringLiteral("Erro ao colocar sessão em espera"));
}

QCoro::Task<bool> ChatProvider::endSession(qint64 sessionId)
{
    co_return co_await sessionAction(Routes::endSession, idBody("session", sessionId),
                                     QStringLiteral("Erro ao encerrar sessão"));
}

QCoro::Task<void> ChatProvider::addAsContact(QString name, QString nickname, QString token, QString additionalData)
{
    const ApiResponse response =
        co_await m_api.postJson(Routes::addContact, contactBody(name, nickname, token, additionalData),
                                ApiClient::HeaderSet::JsonCallAcceptFirst);
    // It returns normally only for "success": true.
    contactAdded(response);
}

QCoro::Task<QList<QSharedPointer<TemplateMessage>>> ChatProvider::getMessageTemplates(const QString &search)
{
    const ApiResponse response =
        co_await m_api.postJson(Routes::messageTemplates, searchBody(search), ApiClient::HeaderSet::JsonCall);
    co_return decodeTemplates(response);
}
