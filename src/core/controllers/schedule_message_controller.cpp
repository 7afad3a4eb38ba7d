/*
 * Drives the scheduled-message screen: it loads lists of scheduled messages, holds the form's
 * fields, and saves or deletes through the provider. Each load, save and delete coroutine logs its
 * own ZarviError and rethrows it. startSave and startDelete run those coroutines detached and turn
 * the outcome into saveFinished or deleteFinished, closing the matching overlay on success. Listed
 * records carry operators resolved from the chat controller's list plus the signed-in user, and
 * are renamed when either changes. The text properties are what formMap sends, while
 * m_messageField, m_dateField and m_phoneField hold the form's own field texts.
 */
#include "controllers/schedule_message_controller.h"

#include "app/log_categories.h"
#include "app/navigator.h"
#include "app/zarvi_error.h"
#include "controllers/busy_scope.h"
#include "controllers/chat_controller.h"
#include "controllers/run_detached.h"
#include "controllers/user_controller.h"
#include "models/session.h"
#include "utils/phone_numbers.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// The record a form map describes, as it is sent on creation: id 0 and the map's date text
// read as a date-time. Throws RecordError for a map that does not make a record.
ScheduleMessage recordFromForm(QJsonObject form)
{
    // The copy gets id 0 before parsing, so a form map without an id still makes a record; the
    // caller's map is untouched since form is taken by value.
    form.insert(QStringLiteral("id"), 0);
    return ScheduleMessage::fromJson(form);
}

// A time gone by the moment of saving is refused here, with a notice the operator can act on,
// rather than sent for the server to fail. A map without a readable time is left to the server.
void refusePastTime(const QJsonObject &form)
{
    const QString text = form.value(QStringLiteral("scheduled_at")).toString();
    // The form's own local format is tried first, then ISO with milliseconds; a text neither reads
    // leaves at invalid and the check lets it through.
    QDateTime at = QDateTime::fromString(text, ScheduleMessageController::localDateTimeFormat);
    if (!at.isValid())
        at = QDateTime::fromString(text, Qt::ISODateWithMs);
    // Equal to now counts as gone by, so a time chosen for this very moment is refused too.
    if (at.isValid() && at <= QDateTime::currentDateTime())
        throw ZarviError(ScheduleMessageController::pastTimeMessage);
}

QJsonValue idOrNull(qint64 id)
{
    // 0 stands for "none" in the form's ids: 0 gives JSON null, 42 gives 42.
    return id == 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(id);
}

} // namespace

const QString ScheduleMessageController::localDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
const QString ScheduleMessageController::dateFieldFormat = QStringLiteral("dd/MM/yyyy HH:mm");
const QString ScheduleMessageController::formIncompleteMessage =
    QStringLiteral("Preencha todos os campos antes de agendar!");
const QString ScheduleMessageController::createdMessage = QStringLiteral("Mensagem agendada com sucesso!");
const QString ScheduleMessageController::updatedMessage = QStringLiteral("Mensagem atualizada com sucesso!");
const QString ScheduleMessageController::createFailedMessage = QStringLiteral("Não foi possível agendar a mensagem.");
const QString ScheduleMessageController::updateFailedMessage = QStringLiteral("Não foi possível atualizar a mensagem.");
const QString ScheduleMessageController::pastTimeMessage =
    QStringLiteral("A data e hora escolhidas já passaram. Escolha um horário futuro.");
const QString ScheduleMessageController::deletedMessage = QStringLiteral("Mensagem agendada excluída com sucesso.");
const QString ScheduleMessageController::deleteFailedMessage =
    QStringLiteral("Não foi possível excluir a mensagem agendada.");
const QString ScheduleMessageController::noTransferText = QStringLiteral("Não Transferir");

// m_provider is bound to the registry's ApiClient here, so one must already be registered when
// this controller is built.
ScheduleMessageController::ScheduleMessageController(ServiceRegistry &registry, QObject *parent)
    : QObject(parent), m_registry(registry), m_provider(*registry.find<ApiClient>()),
      m_scheduledMessages(new ScheduleMessageList(this)), m_channels(new ObservableList<Channel>(this))
{
    // The shown transfer target name depends on the chosen id, so each id change also announces a
    // name change.
    connect(this, &ScheduleMessageController::transferredOperatorIdChanged, this,
            &ScheduleMessageController::transferTargetNameChanged);
}

void ScheduleMessageController::onInit()
{
    // Copies the account's channels now; the connection below copies them again on every change of
    // that list.
    fetchChannels();
    // The account's channels may arrive (or change) after this start.
    connect(&m_registry.find<UserController>()->channels(), &ObservableListBase::changed, this,
            &ScheduleMessageController::fetchChannels);
    // Without a ChatController no operators list exists to follow, and the target name then stays
    // at noTransferText.
    if (m_registry.has<ChatController>())
        connect(m_registry.find<ChatController>()->operators(), &ObservableListBase::changed, this,
                &ScheduleMessageController::transferTargetNameChanged);
    connect(m_registry.find<UserController>(), &UserController::userChanged, this,
            &ScheduleMessageController::transferTargetNameChanged);
    // The operator fetch runs detached; a failure is logged with this prefix and otherwise
    // ignored.
    runDetached(this, getOperators(), FailureLog(lcSchedule(), QStringLiteral("Erro ao buscar operadores: ")));
}

void ScheduleMessageController::fetchChannels()
{
    // The whole list is replaced with the account's current channels, not merged.
    m_channels->setItems(m_registry.find<UserController>()->channels().items());
}

QCoro::Task<void> ScheduleMessageController::getOperators()
{
    // The fetched operators land in the chat controller's own list, which knownOperators and
    // transferTargetName read; nothing is returned here.
    co_await m_registry.find<ChatController>()->getOperatorsManager();
}

QCoro::Task<void> ScheduleMessageController::fetchScheduledMessages()
{
    // Each load reports itself to countBusy for as long as the scope lives, so isLoading stays on
    // while any load or save runs.
    BusyScope busy([this](bool on) { countBusy(on ? 1 : -1); });
    try {
        replaceList(co_await m_provider.getScheduledMessages());
    } catch (const ZarviError &e) {
        logFailure(lcSchedule(), QStringLiteral("Erro ao buscar mensagens agendadas: "), e);
        // Logged here and rethrown, which is why the detached callers pass
        // FailureLog::alreadyLogged() and the error is not logged twice.
        throw;
    }
}

QCoro::Task<void> ScheduleMessageController::fetchScheduledMessagesByCostumer(const QString &costumerToken)
{
    BusyScope busy([this](bool on) { countBusy(on ? 1 : -1); });
    try {
        replaceList(co_await m_provider.getScheduledMessagesByCostumer(costumerToken));
    } catch (const ZarviError &e) {
        logFailure(lcSchedule(), QStringLiteral("Erro ao buscar mensagens agendadas para o costumer: "), e);
        throw;
    }
}

QCoro::Task<void> ScheduleMessageController::createScheduledMessage(const QJsonObject &form)
{
    BusyScope busy([this](bool on) { countBusy(on ? 1 : -1); });
    try {
        // Checked before the record is built, so a past time is refused without any request; both
        // updates open with the same check.
        refusePastTime(form);
        const ScheduleMessage record = recordFromForm(form);
        // The record's JSON is sent rather than the raw form, so the server gets id 0 and the date
        // as ScheduleMessage parsed it.
        co_await m_provider.createScheduledMessage(record.toJson());
    } catch (const ZarviError &e) {
        logFailure(lcSchedule(), QStringLiteral("Erro ao criar mensagem agendada: "), e);
        throw;
    }
}

QCoro::Task<void> ScheduleMessageController::updateScheduledMessage(qint64 id, const QJsonObject &form)
{
    BusyScope busy([this](bool on) { countBusy(on ? 1 : -1); });
    try {
        refusePastTime(form);
        // Updates send the form map as it is, unlike creation, which goes through the record.
        co_await m_provider.updateScheduledMessage(id, form);
    } catch (const ZarviError &e) {
        logFailure(lcSchedule(), QStringLiteral("Erro ao atualizar mensagem agendada: "), e);
        throw;
    }
}

QCoro::Task<void> ScheduleMessageController::apiUpdateScheduledMessage(qint64 id, const QJsonObject &form)
{
    BusyScope busy([this](bool on) { countBusy(on ? 1 : -1); });
    try {
        refusePastTime(form);
        co_await m_provider.apiUpdateScheduledMessage(id, form);
    } catch (const ZarviError &e) {
        logFailure(lcSchedule(), QStringLiteral("Erro ao atualizar mensagem agendada na sessão do costumer: "), e);
        throw;
    }
}

QCoro::Task<void> ScheduleMessageController::deleteScheduledMessage(qint64 id)
{
    BusyScope busy([this](bool on) { countBusy(on ? 1 : -1); });
    try {
        co_await m_provider.deleteScheduledMessage(id);
        // The row is dropped only after the server accepted the delete; a failing call throws
        // first and leaves the list as it was.
        removeMessageLocally(id);
    } catch (const ZarviError &e) {
        logFailure(lcSchedule(), QStringLiteral("Erro ao deletar mensagem agendada: "), e);
        throw;
    }
}

void ScheduleMessageController::removeMessageLocally(qint64 id)
{
    const int row = m_scheduledMessages->indexOf([id](const ScheduleMessage &m) { return m.id == id; });
    m_scheduledMessages->removeAt(row); // -1: nothing to remove
}

void ScheduleMessageController::setUserAndOperator(ScheduleMessage &record, const QList<Operator> &operators)
{
    // Returns a copy of the first operator with that id, or Operator::placeholder() when none
    // matches, so an id missing from the list still yields an operator value.
    const auto find = [&operators](qint64 id) {
        for (const Operator &op : operators)
            if (op.id == id)
                return op;
        return Operator::placeholder();
    };
    record.userOperator = find(record.userId);
    // Cleared first so a record whose transfer id is unset keeps no operator from an earlier
    // resolve.
    record.transferredOperator.reset();
    if (record.transferredOperatorId)
        record.transferredOperator = find(*record.transferredOperatorId);
}

void ScheduleMessageController::replaceList(QList<ScheduleMessage> records)
{
    // The operators as they are when the answer arrives; named again when they change.
    const QList<Operator> operators = knownOperators();
    // Operators are resolved before setItems, so the list is never shown without them.
    for (ScheduleMessage &record : records)
        setUserAndOperator(record, operators);
    m_scheduledMessages->setItems(std::move(records));
    // The connections are made once, on the first answer that finds both controllers; connecting
    // again on each load would run resolveListedOperators once more per load.
    if (!m_watchingOperators && m_registry.has<ChatController>() && m_registry.has<UserController>()) {
        m_watchingOperators = true;
        connect(m_registry.find<ChatController>()->operators(), &ObservableListBase::changed, this,
                &ScheduleMessageController::resolveListedOperators);
        connect(m_registry.find<UserController>(), &UserController::userChanged, this,
                &ScheduleMessageController::resolveListedOperators);
    }
}

void ScheduleMessageController::resolveListedOperators()
{
    const QList<Operator> operators = knownOperators();
    // Each row is worked on as a copy and written back only when its author's or target's name
    // differs from before, so unchanged rows are left alone.
    for (int row = 0; row < m_scheduledMessages->count(); ++row) {
        ScheduleMessage record = m_scheduledMessages->at(row);
        const QString author = record.userOperator ? record.userOperator->name : QString();
        const QString target = record.transferredOperator ? record.transferredOperator->name : QString();
        setUserAndOperator(record, operators);
        if ((record.userOperator ? record.userOperator->name : QString()) != author
            || (record.transferredOperator ? record.transferredOperator->name : QString()) != target)
            m_scheduledMessages->replace(row, record);
    }
}

QList<Operator> ScheduleMessageController::knownOperators() const
{
    QList<Operator> operators;
    if (m_registry.has<ChatController>())
        operators = m_registry.find<ChatController>()->operators()->items();
    // The company's list may leave out the operator asking (a managers' list): their own
    // records are theirs all the same.
    if (m_registry.has<UserController>()) {
        const QSharedPointer<User> user = m_registry.find<UserController>()->user();
        // The user is appended only when present, with a non-zero id, and absent from the company
        // list, so an operator already listed is never doubled.
        const bool listed = user && std::any_of(operators.cbegin(), operators.cend(), [&user](const Operator &op) {
                                return op.id == user->id();
                            });
        if (user && user->id() != 0 && !listed)
            operators.append(Operator{
                .id = user->id(), .name = user->name(), .isOnline = true, .profilePhotoUrl = user->profilePhotoUrl()});
    }
    return operators;
}

void ScheduleMessageController::loadDataFromMessage(const std::optional<ScheduleMessage> &record)
{
    // A missing record does nothing. Once loaded, later calls leave the form as it is until
    // clearForm sets isDataLoaded back to false, so a repeated load does not overwrite what the
    // operator has typed.
    if (!record || m_isDataLoaded)
        return;
    setMessage(record->message);
    m_messageField = record->message;
    // The stored time is shown in local time, as two texts: one with milliseconds for saving and
    // one for the date field.
    const QDateTime local = record->scheduledAt.toLocalTime();
    setScheduledAt(local.toString(localDateTimeFormat));
    m_dateField = local.toString(dateFieldFormat);
    setCostumerToken(record->costumerToken);
    m_phoneField = record->costumerToken;
    // A missing contact or transfer id becomes 0, the form's "none".
    setContactId(record->contactId.value_or(0));
    setTransferredOperatorId(record->transferredOperatorId.value_or(0));
    // The form saves the account's chosen channel: an edit starts from the record's own, or
    // saving would move the message to whichever channel was chosen last.
    m_registry.find<UserController>()->setSelectedChannelId(record->channelId != 0 ? QVariant(record->channelId)
                                                                                   : QVariant());
    setIsDataLoaded(true);
}

void ScheduleMessageController::loadDataFromRecord(const QVariant &record)
{
    // A variant holding anything other than a ScheduleMessage is ignored.
    if (record.canConvert<ScheduleMessage>())
        loadDataFromMessage(record.value<ScheduleMessage>());
}

void ScheduleMessageController::resetFields()
{
    // isDataLoaded and the account's selected channel are left as they are; clearForm is what also
    // resets the loaded flag.
    setMessage(QString());
    setScheduledAt(QString());
    setCostumerToken(QString());
    setContactId(0);
    setTransferredOperatorId(0);
    m_messageField.clear();
    m_dateField.clear();
    m_phoneField.clear();
}

void ScheduleMessageController::resetOperatorSelection()
{
    setTransferredOperatorId(0);
}

void ScheduleMessageController::clearForm()
{
    resetFields();
    resetOperatorSelection();
    // Reset last, so the next loadDataFromMessage fills the form again.
    setIsDataLoaded(false);
}

void ScheduleMessageController::setScheduledDateTime(const QDateTime &chosen)
{
    // Both texts come from the same local time: the field shows it as dd/MM/yyyy HH:mm, while
    // scheduledAt keeps seconds and milliseconds for saving.
    const QDateTime local = chosen.toLocalTime();
    m_dateField = local.toString(dateFieldFormat);
    setScheduledAt(local.toString(localDateTimeFormat));
}

void ScheduleMessageController::pickContact(const QString &token, qint64 contactId)
{
    // Only the token's digits are kept for the phone field; the costumerToken property is not
    // changed by a pick.
    m_phoneField = PhoneNumbers::digitsOnly(token);
    setContactId(contactId);
    m_registry.find<UserController>()->toggleContactMode();
}

bool ScheduleMessageController::isFormComplete() const
{
    const QVariant channel = m_registry.find<UserController>()->selectedChannelId();
    // A channel counts as chosen only when the variant is both valid and non-null; the costumer's
    // token and contact are not part of this check.
    return channel.isValid() && !channel.isNull() && !m_scheduledAt.isEmpty() && !m_message.isEmpty();
}

QString ScheduleMessageController::transferTargetName() const
{
    // The company's list only: with none known the box reads "Não Transferir".
    if (m_registry.has<ChatController>())
        for (const Operator &op : *m_registry.find<ChatController>()->operators())
            if (op.id == m_transferredOperatorId)
                return op.name;
    return noTransferText;
}

QJsonObject ScheduleMessageController::formMap(const QJsonValue &sessionId, const QString &costumerToken,
                                               const QJsonValue &contactId) const
{
    UserController *account = m_registry.find<UserController>();
    const QVariant channel = account->selectedChannelId();
    QJsonObject map;
    map.insert(QStringLiteral("session_id"), sessionId);
    map.insert(QStringLiteral("user_id"), account->user()->id());
    map.insert(QStringLiteral("message"), m_message);
    map.insert(QStringLiteral("scheduled_at"), m_scheduledAt);
    map.insert(QStringLiteral("status"), QStringLiteral("pending"));
    map.insert(QStringLiteral("message_type"), QStringLiteral("text"));
    map.insert(QStringLiteral("costumer_token"), costumerToken);
    // No chosen channel goes out as null rather than 0.
    map.insert(QStringLiteral("channel_id"),
               channel.isNull() || !channel.isValid() ? QJsonValue(QJsonValue::Null)
                                                      : QJsonValue(channel.toLongLong()));
    map.insert(QStringLiteral("contact_id"), contactId);
    map.insert(QStringLiteral("transferred_operator_id"), idOrNull(m_transferredOperatorId));
    return map;
}

QJsonObject ScheduleMessageController::generalFormMap() const
{
    // The general form sends no session, the trimmed phone field as the token, and the picked
    // contact, or null when none was picked.
    return formMap(QJsonValue(QJsonValue::Null), m_phoneField.trimmed(), idOrNull(m_contactId));
}

QJsonObject ScheduleMessageController::sessionFormMap() const
{
    ChatController *chat = m_registry.find<ChatController>();
    const QSharedPointer<Session> session = chat->session();
    // With no open conversation, the map carries a null session_id and an empty token; the contact
    // is always null for a session's form.
    const qint64 sessionId = session ? session->id() : 0;
    const QString token = session && session->costumer() ? session->costumer()->token() : QString();
    return formMap(idOrNull(sessionId), token, QJsonValue(QJsonValue::Null));
}

void ScheduleMessageController::loadAllScheduled()
{
    // Operators are fetched again next to the list so its names can be resolved. The two run side
    // by side, and a list that arrives first is renamed once the operators list changes.
    runDetached(this, getOperators(), FailureLog(lcSchedule(), QStringLiteral("Erro ao buscar operadores: ")));
    runDetached(this, fetchScheduledMessages(), FailureLog::alreadyLogged());
}

void ScheduleMessageController::loadScheduledFor(const QString &costumerToken)
{
    runDetached(this, fetchScheduledMessagesByCostumer(costumerToken), FailureLog::alreadyLogged());
}

void ScheduleMessageController::startSave(bool forSession, const QVariant &record, int formId)
{
    // A save already running makes further calls return without any signal.
    if (m_isSaving)
        return;
    if (!isFormComplete()) {
        // An incomplete form is refused before any request, with its own notice.
        Q_EMIT saveFinished(false, formIncompleteMessage);
        return;
    }
    std::optional<ScheduleMessage> edited;
    if (record.canConvert<ScheduleMessage>())
        edited = record.value<ScheduleMessage>();
    // Built from the fields as they are at this call, so edits made while the save runs do not
    // reach it.
    const QJsonObject form = forSession ? sessionFormMap() : generalFormMap();
    const QString token = form.value(QStringLiteral("costumer_token")).toString();
    // Saved only once the call has come back: a failure of any kind leaves `saved` false.
    auto saved = std::make_shared<bool>(false);
    // The error's text is kept in a shared string, since onFailure and onFinished are separate
    // callbacks that both outlive this call.
    auto failure = std::make_shared<QString>();
    setSaving(true);
    runDetached(
        this, save(forSession, edited, form, saved), FailureLog::alreadyLogged(),
        [failure](const std::exception &error) { *failure = QString::fromUtf8(error.what()); },
        [this, saved, failure, editing = edited.has_value(), forSession, token, formId] {
            setSaving(false);
            if (!*saved) {
                // A time gone by is the operator's to mend; anything else is the server's.
                const QString message = *failure == pastTimeMessage ? pastTimeMessage
                    : editing                                       ? updateFailedMessage
                                                                    : createFailedMessage;
                // When onFailure never ran, failure stays empty and the create or update notice is
                // chosen. A failure whose text equals pastTimeMessage gets that text back.
                Q_EMIT saveFinished(false, message);
                return;
            }
            // On success the overlay closes before the result is announced, and then the matching
            // list is reloaded.
            closeOverlay(formId);
            Q_EMIT saveFinished(true, editing ? updatedMessage : createdMessage);
            if (forSession)
                loadScheduledFor(token);
            else
                loadAllScheduled();
            // Cleared last: the reload above took the token captured at the start, so emptying the
            // fields no longer affects it.
            clearForm();
        });
}

QCoro::Task<void> ScheduleMessageController::save(bool forSession, std::optional<ScheduleMessage> record,
                                                  QJsonObject form, std::shared_ptr<bool> saved)
{
    // No record means a new message. An edited one is updated through the costumer-session route
    // when forSession is set, and through the general route otherwise. saved is set only if the
    // awaited call returns without throwing.
    if (!record)
        co_await createScheduledMessage(form);
    else if (forSession)
        co_await apiUpdateScheduledMessage(record->id, form);
    else
        co_await updateScheduledMessage(record->id, form);
    *saved = true;
}

QCoro::Task<void> ScheduleMessageController::deleteAndMark(qint64 id, std::shared_ptr<bool> deleted)
{
    // deleted turns true only when the call returned without throwing.
    co_await deleteScheduledMessage(id);
    *deleted = true;
}

void ScheduleMessageController::startDelete(qint64 id, int alertId)
{
    if (m_isDeleting)
        return;
    // Raised before starting, so a second delete during this one returns at the check above.
    setDeleting(true);
    auto deleted = std::make_shared<bool>(false);
    // No onFailure is given: deleteScheduledMessage already logged the error, and the outcome is
    // read from deleted alone.
    runDetached(this, deleteAndMark(id, deleted), FailureLog::alreadyLogged(), {}, [this, deleted, alertId] {
        setDeleting(false);
        if (*deleted)
            closeOverlay(alertId);
        // deleteFinished fires on success and failure alike; only success closes the alert.
        Q_EMIT deleteFinished(*deleted, *deleted ? deletedMessage : deleteFailedMessage);
    });
}

void ScheduleMessageController::closeOverlay(int id)
{
    // A negative id means there is no overlay to close; without a registered Navigator nothing is
    // closed either.
    if (id >= 0 && m_registry.has<Navigator>())
        m_registry.find<Navigator>()->closeOverlay(id);
}

void ScheduleMessageController::setSaving(bool value)
{
    if (m_isSaving == value)
        return;
    m_isSaving = value;
    Q_EMIT isSavingChanged();
}

void ScheduleMessageController::setDeleting(bool value)
{
    if (m_isDeleting == value)
        return;
    m_isDeleting = value;
    Q_EMIT isDeletingChanged();
}

void ScheduleMessageController::countBusy(int delta)
{
    // Loads may overlap (the list asked for again while a save runs): busy until the last ends.
    m_busyCount += delta;
    // For two overlapping loads the count goes 0 to 1 to 2. When the first ends it falls to 1 and
    // isLoading stays true; when the second ends it reaches 0 and isLoading turns false.
    setLoading(m_busyCount > 0);
}

void ScheduleMessageController::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

// Each generated setter writes and emits only when the value differs, so setting the same value
// twice raises a single signal.
#define ZARVI_SETTER(Name, Type, member, signal)                                                                       \
    void ScheduleMessageController::Name(Type value)                                                                   \
    {                                                                                                                  \
        if (member == value)                                                                                           \
            return;                                                                                                    \
        member = value;                                                                                                \
        Q_EMIT signal();                                                                                               \
    }
ZARVI_SETTER(setMessage, const QString &, m_message, messageChanged)
ZARVI_SETTER(setScheduledAt, const QString &, m_scheduledAt, scheduledAtChanged)
ZARVI_SETTER(setCostumerToken, const QString &, m_costumerToken, costumerTokenChanged)
ZARVI_SETTER(setContactId, qint64, m_contactId, contactIdChanged)
ZARVI_SETTER(setTransferredOperatorId, qint64, m_transferredOperatorId, transferredOperatorIdChanged)
ZARVI_SETTER(setIsDataLoaded, bool, m_isDataLoaded, isDataLoadedChanged)
#undef ZARVI_SETTER
