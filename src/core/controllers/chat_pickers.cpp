#include "controllers/chat_controller.h"

#include "app/log_categories.h"
#include "controllers/busy_scope.h"
#include "controllers/run_detached.h"
#include "controllers/user_controller.h"
#include "providers/user_provider.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

// The pickers the composer opens: the address book, the saved places and the message
// templates, and the screens' forms of their sends and searches.

namespace {

QString errorText(const std::exception &failure)
{
    const QString text = QString::fromUtf8(failure.what());
    return text.isEmpty() ? QStringLiteral("falha desconhecida") : text;
}

} // namespace

bool ChatController::canSendContact() const
{
    if (m_selectedContactId == 0 || m_isSendingContact)
        return false;
    return std::any_of(m_contacts->begin(), m_contacts->end(),
                       [this](const Contact &c) { return c.id == m_selectedContactId; });
}

void ChatController::openContactPicker()
{
    setSelectedContactId(0);
    refreshContacts();
}

void ChatController::setSelectedContactId(qint64 id)
{
    if (m_selectedContactId == id)
        return;
    m_selectedContactId = id;
    Q_EMIT selectedContactIdChanged();
}

void ChatController::setIsSendingContact(bool value)
{
    if (m_isSendingContact == value)
        return;
    m_isSendingContact = value;
    Q_EMIT isSendingContactChanged();
}

QCoro::Task<void> ChatController::loadContacts()
{
    // Loads overlap (a conversation opened, then the picker): the newest one's answer counts.
    const quint64 generation = ++m_contactsGeneration;
    UserProvider provider(*m_registry.find<ApiClient>());
    BusyScope busy([this](bool on) { countContactLoad(on ? 1 : -1); });
    QList<Contact> contacts = co_await provider.filterContacts(QString());
    if (generation == m_contactsGeneration)
        m_contacts->setItems(std::move(contacts));
}

void ChatController::countContactLoad(int delta)
{
    const bool before = isLoadingContacts();
    m_contactLoads += delta;
    if (before != isLoadingContacts())
        Q_EMIT isLoadingContactsChanged();
}

void ChatController::refreshContacts()
{
    runDetached(this, loadContacts(), FailureLog(lcChat(), QStringLiteral("Erro ao buscar contatos: ")));
}

Contact ChatController::getContactById(qint64 id) const
{
    for (const Contact &c : *m_contacts)
        if (c.id == id)
            return c;
    Contact placeholder;
    placeholder.id = 0;
    placeholder.name = QStringLiteral("Contato não encontrado");
    placeholder.phoneNumber = QStringLiteral("Número não disponível");
    placeholder.token = QStringLiteral("Número não disponível");
    return placeholder;
}

QCoro::Task<QList<Location>> ChatController::getLocations()
{
    co_return co_await m_provider.fetchLocations();
}

QCoro::Task<void> ChatController::getModelMessages(QString search)
{
    // Searches overlap while the operator types: the newest one's answer is the list, and the
    // list stays busy until the last one has ended.
    const quint64 generation = ++m_templatesGeneration;
    BusyScope busy([this](bool on) { countTemplateLoad(on ? 1 : -1); });
    QList<QSharedPointer<TemplateMessage>> templates = co_await m_provider.getMessageTemplates(search);
    if (generation == m_templatesGeneration)
        m_templates->setItems(std::move(templates));
}

void ChatController::countTemplateLoad(int delta)
{
    const bool before = isLoadingTemplates();
    m_templateLoads += delta;
    if (before != isLoadingTemplates())
        Q_EMIT isLoadingTemplatesChanged();
}

void ChatController::loadTemplates(const QString &search)
{
    // A failed search leaves the previous list.
    runDetached(this, getModelMessages(search), FailureLog(lcChat(), QString())); // the error names itself
}

void ChatController::openTemplatePicker()
{
    ++m_templatePickerOpenings;
    loadTemplates(QString());
}

void ChatController::searchTemplatesDebounced(const QString &search)
{
    // A search typed in a sheet that has closed since does not run over the next opening's list.
    const quint64 opening = m_templatePickerOpenings;
    m_registry.find<UserController>()->debounceFilter([this, search, opening] {
        if (opening == m_templatePickerOpenings)
            loadTemplates(search);
    });
}

QString ChatController::fillTemplate(const QString &text) const
{
    const bool open = m_session && m_session->id() != 0 && m_session->costumer();
    QString filled = text;
    return filled.replace(QStringLiteral("{NOME}"), open ? m_session->costumer()->name() : QStringLiteral("Cliente"));
}

void ChatController::startSendContact(qint64 sessionId)
{
    if (!canSendContact())
        return;
    const qint64 contactId = m_selectedContactId;
    setIsSendingContact(true);
    auto error = std::make_shared<QString>();
    runDetached(
        this, sendContact(sessionId, contactId), FailureLog(lcChat(), QStringLiteral("Erro ao enviar contato: ")),
        [error](const std::exception &failure) { *error = errorText(failure); },
        [this, error] {
            setIsSendingContact(false);
            Q_EMIT contactSendFinished(*error);
        });
}

int ChatController::loadLocations()
{
    const int ticket = ++m_locationTickets;
    auto locations = std::make_shared<QVariantList>();
    auto error = std::make_shared<std::optional<QString>>();
    runDetached(
        this, collectLocations(locations), FailureLog(lcChat(), QStringLiteral("Erro ao carregar as localizações: ")),
        [error](const std::exception &failure) { *error = errorText(failure); },
        [this, ticket, locations, error] {
            Q_EMIT locationsLoaded(ticket, error->has_value() ? QVariantList() : *locations,
                                   error->value_or(QString()));
        });
    return ticket;
}

QCoro::Task<void> ChatController::collectLocations(std::shared_ptr<QVariantList> into)
{
    const QList<Location> locations = co_await getLocations();
    for (const Location &location : locations)
        into->append(QVariant::fromValue(location));
}

void ChatController::startSendLocation(qint64 sessionId, qint64 locationId)
{
    auto error = std::make_shared<QString>();
    runDetached(
        this, sendLocation(sessionId, locationId), FailureLog(lcChat(), QStringLiteral("Erro ao enviar localização: ")),
        [error](const std::exception &failure) { *error = errorText(failure); },
        [this, error] { Q_EMIT locationSendFinished(*error); });
}
