#pragma once

#include "models/location.h"
#include "models/operator.h"
#include "net/api_client.h"

#include <QCoro/QCoroTask>
#include <QSharedPointer>
#include <optional>

// Server calls of the open conversation. Keeps no state; returns the raw answers (the callers
// judge "success" and the status) or, for the list calls, the decoded records. Nothing is
// caught: transport failures, unreadable files and list answers that are not arrays throw.
class ChatProvider
{
public:
    explicit ChatProvider(ApiClient &api) : m_api(api) {}

    QCoro::Task<ApiResponse> getSession(qint64 sessionId);
    QCoro::Task<ApiResponse> sendMessage(const QJsonObject &body);
    QCoro::Task<ApiResponse> sendAudio(qint64 sessionId, const QString &filePath, std::optional<qint64> quotedId);
    QCoro::Task<ApiResponse> sendRecordedAudio(qint64 sessionId, const QString &filePath,
                                               std::optional<qint64> quotedId);
    QCoro::Task<ApiResponse> sendImage(qint64 sessionId, const QString &filePath, std::optional<qint64> quotedId);
    QCoro::Task<ApiResponse> sendDocument(qint64 sessionId, const QString &filePath, std::optional<qint64> quotedId);
    QCoro::Task<ApiResponse> sendLocation(qint64 sessionId, qint64 locationId, std::optional<qint64> quotedId);
    QCoro::Task<ApiResponse> sendContact(qint64 sessionId, qint64 contactId, std::optional<qint64> quotedId);
    QCoro::Task<QList<Location>> fetchLocations();
    QCoro::Task<QList<Operator>> fetchOperators();
    QCoro::Task<QList<Operator>> fetchOperatorsManager();
    QCoro::Task<ApiResponse> transferSession(qint64 sessionId, qint64 operatorId);
    QCoro::Task<ApiResponse> putOnHoldSession(qint64 sessionId);
    QCoro::Task<ApiResponse> endSession(qint64 sessionId);
    QCoro::Task<ApiResponse> addAsContact(const QString &name, const QString &nickname, const QString &token,
                                          const QString &additionalData);
    // A null search text is sent as JSON null.
    QCoro::Task<ApiResponse> getMessageTemplates(const QString &search);

private:
    QCoro::Task<ApiResponse> upload(const QString &path, qint64 sessionId, const QString &filePath,
                                    std::optional<qint64> quotedId);
    QCoro::Task<QList<Operator>> operators(const QString &path);

    ApiClient &m_api;
};
