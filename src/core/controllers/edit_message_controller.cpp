#include "controllers/edit_message_controller.h"

#include "app/log_categories.h"
#include "app/zarvi_error.h"
#include "controllers/chat_controller.h"
#include "models/message.h"
#include "models/session.h"
#include "utils/helpers.h"
#include "utils/message_options.h"

#include <QPointer>

const QString EditMessageController::emptyTextMessage = QStringLiteral("Mensagem não pode ser vazia");

EditMessageController::EditMessageController(ServiceRegistry &registry, QObject *parent)
    : QObject(parent), m_registry(registry), m_provider(*registry.find<ApiClient>())
{
}

QSharedPointer<Session> EditMessageController::openSession() const
{
    if (!m_registry.has<ChatController>())
        return {};
    return m_registry.find<ChatController>()->session();
}

QCoro::Task<void> EditMessageController::editMessage(Message *message, QString text)
{
    if (!message)
        throw ZarviError(EditMessageProvider::failedPrefix + QStringLiteral("nenhuma mensagem"));
    // Kept by id: the record may be replaced by a reload while the request runs.
    const qint64 id = message->id();
    try {
        co_await m_provider.editMessage(id, text);
        updateMessageLocally(id, text);
    } catch (const ZarviError &e) {
        logFailure(lcEditMessage(), QStringLiteral("Erro ao editar mensagem: "), e);
        throw;
    }
}

void EditMessageController::updateMessageLocally(const Message &message, const QString &text)
{
    updateMessageLocally(message.id(), text);
}

void EditMessageController::updateMessageLocally(qint64 messageId, const QString &text)
{
    const QSharedPointer<Session> session = openSession();
    if (!session)
        return;
    const QString content = Helpers::whatsAppParser(Helpers::removeHtmlTagsToCopy(text));
    auto *messages = session->messages();
    const int row = messages->indexOf([messageId](const QSharedPointer<Message> &m) { return m->id() == messageId; });
    if (row >= 0) {
        const QSharedPointer<Message> &found = messages->at(row);
        found->setMessage(content);
        found->setIsEdited(true);
    }
    const QSharedPointer<Message> last = session->lastMessage();
    if (last && last->id() == messageId) {
        last->setMessage(content);
        last->setIsEdited(true);
    }
    messages->refresh();
}

QString EditMessageController::initialText(Message *message) const
{
    return message ? MessageOptions::plainText(*message) : QString();
}

void EditMessageController::save(Message *message, const QString &text)
{
    if (!message)
        return;
    if (text.isEmpty()) {
        Q_EMIT rejected(emptyTextMessage);
        return;
    }
    saveAndReport(message, text);
}

QCoro::Task<void> EditMessageController::saveAndReport(Message *message, QString text)
{
    const QPointer<Message> guard(message);
    try {
        co_await editMessage(message, std::move(text));
    } catch (const ZarviError &) {
        co_return; // already logged; the dialog stays open
    }
    Q_EMIT saved(guard.data());
}
