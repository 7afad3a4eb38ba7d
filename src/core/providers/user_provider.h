#pragma once

#include "models/channel.h"
#include "models/contact.h"
#include "models/session.h"
#include "models/user.h"
#include "net/api_client.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSharedPointer>

// Server calls of the operator's account: the account itself, the can-start question, the
// contact search and conversation start of the new-conversation form, and logout.
class UserProvider
{
public:
    // Whether the operator may start conversations, and from which channels.
    struct StartPermission
    {
        bool canStart = false;
        QList<Channel> channels;
    };
    // The session the server named and, when its status was not 200, the failure's text (the
    // server may name a session even then).
    struct StartedConversation
    {
        QSharedPointer<Session> session;
        QString failure;
    };

    explicit UserProvider(ApiClient &api) : m_api(api) {}

    // The account; null when the server refused the token (401 or 403).
    QCoro::Task<QSharedPointer<User>> getUser();
    // "can_start" (false when absent) and "channels" (required). A status other than 200 throws
    // "Erro ao buscar canais: " + body.
    QCoro::Task<StartPermission> canStartConversation();
    // The contacts under "data". A status other than 200 throws "Erro ao buscar contatos: " + body.
    QCoro::Task<QList<Contact>> filterContacts(const QString &search);
    // Failure: "Erro ao iniciar conversa: " + body. A body that is not a session throws RecordError.
    QCoro::Task<StartedConversation> startConversation(qint64 channelId, const QString &phone);
    // The failure's text ("Erro durante o logout " + body), empty when the server took it.
    QCoro::Task<QString> logout();

private:
    ApiClient &m_api;
};
