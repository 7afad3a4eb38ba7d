#pragma once

#include "net/api_client.h"

#include <QCoro/QCoroTask>

// Server calls of the operator's account: the account itself, the can-start question, the
// contact search and conversation start of the new-conversation form, and logout.
class UserProvider
{
public:
    explicit UserProvider(ApiClient &api) : m_api(api) {}

    QCoro::Task<ApiResponse> getUser();
    QCoro::Task<ApiResponse> canStartConversation();
    QCoro::Task<ApiResponse> filterContacts(const QString &search);
    QCoro::Task<ApiResponse> startConversation(qint64 channelId, const QString &phone);
    QCoro::Task<ApiResponse> logout();

private:
    ApiClient &m_api;
};
