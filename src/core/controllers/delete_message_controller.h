#pragma once

#include "app/service_registry.h"
#include "providers/delete_message_provider.h"

#include <QCoro/QCoroTask>
#include <QObject>

class Message;
class Session;

// Deleting one of the operator's messages, and the local change that marks a message of the
// open conversation as deleted.
class DeleteMessageController : public QObject, public Service
{
    Q_OBJECT
public:
    // Looks up ApiClient now; ChatController (the open session) each time it is needed.
    explicit DeleteMessageController(ServiceRegistry &registry, QObject *parent = nullptr);

    // Posts the deletion and, on status 200, marks the message deleted in the open
    // conversation. Any other status throws "Erro ao deletar a mensagem: " followed by the
    // answer's body, a failed request the same prefix followed by the failure; either is logged
    // as "Erro ao deletar mensagem: " followed by the error's text before it is passed on.
    QCoro::Task<void> deleteMessage(Message *message);

    // Without an open session nothing happens. Otherwise the session's message with the same
    // id gets the status "5" and the message list's readers are told; the session's last
    // message gets it too when it has that id and the message list is not empty.
    void removeMessageLocally(const Message &message);
    void removeMessageLocally(qint64 messageId);

    // The delete dialog's "Deletar", after the dialog has closed: runs deleteMessage without
    // waiting; a failure is only logged.
    Q_INVOKABLE void confirmDelete(Message *message);

    DeleteMessageProvider &provider() { return m_provider; }

private:
    QSharedPointer<Session> openSession() const;

    ServiceRegistry &m_registry;
    DeleteMessageProvider m_provider;
};
