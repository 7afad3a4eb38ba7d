#pragma once

#include "models/location.h"
#include "models/operator.h"
#include "models/session.h"
#include "models/template_message.h"
#include "net/api_client.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QSharedPointer>
#include <optional>

// What the server answers about a message the operator sent; the rest of its echo (the
// conversation, the quote, the sender's name) is the controller's. Each call reads the fields
// its answer carries, and only those.
struct SentMessage
{
    qint64 id = 0;
    QString content;     // the stored file's address, or the text of a place or contact card
    QString token;       // images only
    QDateTime createdAt; // documents, images, places and contacts
    QDateTime updatedAt;
};

// Server calls of the open conversation. Keeps no state; every answer comes back decoded.
// A malformed answer throws RecordError, a refused one the operation's Portuguese text;
// transport failures and unreadable files pass through.
class ChatProvider
{
public:
    explicit ChatProvider(ApiClient &api) : m_api(api) {}

    QCoro::Task<QSharedPointer<Session>> getSession(qint64 sessionId);
    // The new message's id. Refused: "Erro ao enviar mensagem.".
    QCoro::Task<qint64> sendMessage(qint64 sessionId, QString text, std::optional<qint64> quotedId);
    // Uploads: id and address (audio); id, address and times (documents); the same with the
    // token (images).
    QCoro::Task<SentMessage> sendAudio(qint64 sessionId, const QString &filePath, std::optional<qint64> quotedId);
    QCoro::Task<SentMessage> sendRecordedAudio(qint64 sessionId, const QString &filePath,
                                               std::optional<qint64> quotedId);
    QCoro::Task<SentMessage> sendImage(qint64 sessionId, const QString &filePath, std::optional<qint64> quotedId);
    QCoro::Task<SentMessage> sendDocument(qint64 sessionId, const QString &filePath, std::optional<qint64> quotedId);
    // The inner "message" record. Refused: "Falha ao enviar localização." / "Falha ao enviar contato.".
    QCoro::Task<SentMessage> sendLocation(qint64 sessionId, qint64 locationId, std::optional<qint64> quotedId);
    QCoro::Task<SentMessage> sendContact(qint64 sessionId, qint64 contactId, std::optional<qint64> quotedId);
    QCoro::Task<QList<Location>> fetchLocations();
    QCoro::Task<QList<Operator>> fetchOperators();
    QCoro::Task<QList<Operator>> fetchOperatorsManager();
    // false when the server said no; an answer without a boolean "success" throws
    // "<operation>: resposta sem \"success\"".
    QCoro::Task<bool> transferSession(qint64 sessionId, qint64 operatorId);
    QCoro::Task<bool> putOnHoldSession(qint64 sessionId);
    QCoro::Task<bool> endSession(qint64 sessionId);
    // Refused: "Erro ao adicionar contato: " + the answer's "message".
    QCoro::Task<void> addAsContact(QString name, QString nickname, QString token, QString additionalData);
    // A null search text is sent as JSON null. A status other than 200 throws
    // "Erro ao buscar templates: " + body.
    QCoro::Task<QList<QSharedPointer<TemplateMessage>>> getMessageTemplates(const QString &search);

private:
    // After each co_await of the server a call reads only its own locals: the provider lives
    // in its controller, which may be gone by then.
    QCoro::Task<ApiResponse> upload(const QString &path, qint64 sessionId, const QString &filePath,
                                    std::optional<qint64> quotedId);
    QCoro::Task<QList<Operator>> operators(const QString &path);
    QCoro::Task<bool> sessionAction(QString path, QJsonObject body, QString operation);

    ApiClient &m_api;
};
