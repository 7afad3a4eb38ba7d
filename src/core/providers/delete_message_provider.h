#pragma once

#include "net/api_client.h"

#include <QCoro/QCoroTask>

// Server call that deletes one of the operator's messages.
class DeleteMessageProvider
{
public:
    static const QString failedPrefix; // "Erro ao deletar a mensagem: "

    explicit DeleteMessageProvider(ApiClient &api) : m_api(api) {}

    // POST /app/message/delete {"message": id}, accept header first. A status other than 200
    // throws failedPrefix + the answer's body, a failed request failedPrefix + the failure.
    QCoro::Task<void> deleteMessage(qint64 messageId);

private:
    ApiClient &m_api;
};
