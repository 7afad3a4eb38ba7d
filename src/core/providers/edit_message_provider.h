#pragma once

#include "net/api_client.h"

#include <QCoro/QCoroTask>

// Server call that replaces the text of one of the operator's messages.
class EditMessageProvider
{
public:
    static const QString failedPrefix; // "Erro ao editar a mensagem: "

    explicit EditMessageProvider(ApiClient &api) : m_api(api) {}

    // POST /app/message/edit {"message": id, "text": text}, accept header first. A status other
    // than 200 throws failedPrefix + the answer's body, a failed request failedPrefix + the failure.
    QCoro::Task<void> editMessage(qint64 messageId, const QString &text);

private:
    ApiClient &m_api;
};
