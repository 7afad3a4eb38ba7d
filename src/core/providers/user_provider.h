#pragma once

#include "net/api_client.h"

#include <QCoro/QCoroTask>

// Server calls of the operator's account: the account itself, the can-start question, the
// contact search and conversation start of the new-conversation form, and logout.
class ServiceRegistry;

class UserProvider
{
public:
    // The registry, when given, is where logout finds the realtime controller to disconnect.
    explicit UserProvider(ApiClient &api, ServiceRegistry *registry = nullptr) : m_api(api), m_registry(registry) {}

    QCoro::Task<ApiResponse> getUser();
    QCoro::Task<ApiResponse> canStartConversation();
    QCoro::Task<ApiResponse> filterContacts(const QString &search);
    QCoro::Task<ApiResponse> startConversation(qint64 channelId, const QString &phone);
    // Whatever the server answers, the realtime client is disconnected and the token deleted
    // before the answer is returned: the server may already have revoked it. Throws when the
    // store cannot delete it.
    QCoro::Task<ApiResponse> logout();

private:
    ApiClient &m_api;
    ServiceRegistry *m_registry;
};
