#pragma once

#include "app/service_registry.h"
#include "providers/edit_message_provider.h"

#include <QCoro/QCoroTask>
#include <QObject>

class Message;
class Session;

// Editing the text of one of the operator's messages, and the local change that an edit (the
// operator's or one announced by a realtime event) makes to the open conversation.
class EditMessageController : public QObject, public Service
{
    Q_OBJECT
public:
    // The edit dialog's refusal of an empty text, shown as the titled notice "Erro".
    static const QString emptyTextMessage; // "Mensagem não pode ser vazia"

    // Looks up ApiClient now; ChatController (the open session) each time it is needed.
    explicit EditMessageController(ServiceRegistry &registry, QObject *parent = nullptr);

    // Posts the new text and, on status 200, updates the open conversation. Any other status
    // throws "Erro ao editar a mensagem: " followed by the answer's body, a failed request the
    // same prefix followed by the failure; either is logged as "Erro ao editar mensagem: "
    // followed by the error's text before it is passed on.
    QCoro::Task<void> editMessage(Message *message, QString text);

    // Without an open session nothing happens. Otherwise the session's message with the same
    // id gets the text (tags stripped, then WhatsApp emphasis to HTML) and the edited mark, so
    // does the session's last message when it has that id, and the message list's readers are
    // told.
    void updateMessageLocally(const Message &message, const QString &text);
    void updateMessageLocally(qint64 messageId, const QString &text);

    // The edit dialog's forms. initialText: the message text without HTML tags. save: an
    // empty text (spaces are text) emits rejected(emptyTextMessage) and sends nothing;
    // otherwise editMessage runs and saved(message) is emitted when it succeeds (the dialog
    // closes); a failure is only logged and the dialog stays open.
    Q_INVOKABLE QString initialText(Message *message) const;
    Q_INVOKABLE void save(Message *message, const QString &text);

    EditMessageProvider &provider() { return m_provider; }

Q_SIGNALS:
    void rejected(const QString &message);
    void saved(Message *message);

private:
    QCoro::Task<void> saveAndReport(Message *message, QString text);
    QSharedPointer<Session> openSession() const;

    ServiceRegistry &m_registry;
    EditMessageProvider m_provider;
};
