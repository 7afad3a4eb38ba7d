#include "controllers/delete_message_controller.h"

#include "app/log_categories.h"
#include "app/zarvi_error.h"
#include "controllers/chat_controller.h"
#include "controllers/run_detached.h"
#include "models/message.h"
#include "models/session.h"

namespace {

const QString kDeleted = QStringLiteral("5");

} // namespace

DeleteMessageController::DeleteMessageController(ServiceRegistry &registry, QObject *parent)
    : QObject(parent), m_registry(registry), m_provider(*registry.find<ApiClient>())
{
}

QSharedPointer<Session> DeleteMessageController::openSession() const
{
    if (!m_registry.has<ChatController>())
        return {};
    return m_registry.find<ChatController>()->session();
}

QCoro::Task<void> DeleteMessageController::deleteMessage(Message *message)
{
    if (!message)
        throw ZarviError(DeleteMessageProvider::failedPrefix + QStringLiteral("nenhuma mensagem"));
    // Kept by id: the record may be replaced by a reload while the request runs.
    const qint64 id = message->id();
    try {
        co_await m_provider.deleteMessage(id);
        removeMessageLocally(id);
    } catch (const ZarviError &e) {
        logFailure(lcDeleteMessage(), QStringLiteral("Erro ao deletar mensagem: "), e);
        throw;
    }
}

void DeleteMessageController::removeMessageLocally(const Message &message)
{
    removeMessageLocally(message.id());
}

void DeleteMessageController::removeMessageLocally(qint64 messageId)
{
    const QSharedPointer<Session> session = openSession();
    if (!session)
        return;
    auto *messages = session->messages();
    const int row = messages->indexOf([messageId](const QSharedPointer<Message> &m) { return m->id() == messageId; });
    if (row >= 0) {
        messages->at(row)->setStatus(kDeleted);
        messages->refresh();
    }
    const QSharedPointer<Message> last = session->lastMessage();
    if (last && last->id() == messageId && !messages->isEmpty())
        last->setStatus(kDeleted);
}

void DeleteMessageController::confirmDelete(Message *message)
{
    // deleteMessage logs its failure; the dialog is already gone and shows nothing.
    if (message)
        runDetached(this, deleteMessage(message), FailureLog::alreadyLogged());
}
