/*
 * Holds the open conversation and acts on it. A Session is shown through setSession, either
 * fetched by id with getChat or picked from the active and holding queues by openSession.
 * Per-session drafts and set-aside reply quotes are kept across switches. New messages are
 * appended here, and the active queue is re-sorted when they arrive. Transfer, hold, finish and
 * add-contact run as detached coroutines: each locks its dialog and sets a busy flag, reports its
 * outcome by signal, and closes the dialog only on success. Generation counters let a later
 * request or a sign-out drop answers still on their way.
 */
#include "controllers/chat_controller.h"

#include "app/draft_store.h"
#include "app/log_categories.h"
#include "app/navigator.h"
#include "app/zarvi_error.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/holding_sessions_controller.h"
#include "controllers/run_detached.h"
#include "controllers/user_controller.h"
#include "providers/user_provider.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <memory>

const QString ChatController::loadFailedMessage = QStringLiteral("Não foi possível carregar a conversa.");
const QString ChatController::transferSucceededMessage = QStringLiteral("Atendimento transferido com sucesso!");
const QString ChatController::transferFailedMessage = QStringLiteral("Não foi possível transferir o atendimento.");
const QString ChatController::holdSucceededMessage = QStringLiteral("Sessão Pausada com sucesso.");
const QString ChatController::holdFailedMessage = QStringLiteral("Não foi possível pausar o atendimento.");
const QString ChatController::finishSucceededMessage = QStringLiteral("Sessão finalizada com sucesso.");
const QString ChatController::finishFailedMessage = QStringLiteral("Não foi possível finalizar o atendimento.");
const QString ChatController::contactAddedMessage = QStringLiteral("Contato adicionado à agenda!");
const QString ChatController::contactFailedMessage = QStringLiteral("Falha ao adicionar contato.");

namespace {

} // namespace

// The registry must already hold the ApiClient, whose pointer is dereferenced here, and both
// session queue controllers, since they are looked up only once.
ChatController::ChatController(ServiceRegistry &registry, QObject *parent)
    : QObject(parent), m_registry(registry), m_provider(*registry.find<ApiClient>()),
      m_active(registry.find<ActiveSessionsController>()), m_holding(registry.find<HoldingSessionsController>()),
      m_templates(new TemplateList(this)), m_operators(new OperatorList(this)), m_contacts(new ContactList(this))
{
    connect(registry.find<ApiClient>(), &ApiClient::uploadProgress, this, &ChatController::uploadProgress);
    // canSendContact depends on the selected contact, the sending flag and the contact list, so a
    // change to any of the three re-announces it.
    connect(this, &ChatController::selectedContactIdChanged, this, &ChatController::canSendContactChanged);
    connect(this, &ChatController::isSendingContactChanged, this, &ChatController::canSendContactChanged);
    connect(m_contacts, &ObservableListBase::changed, this, &ChatController::canSendContactChanged);
}

// The old id is read before the swap so the reply quote can move with the conversation. For
// example, open 5 with quote R, then switch to 7: R is kept under 5 and 7's kept quote (none here)
// becomes current. Going back to 5 takes R out again. sessionChanged is emitted even when the id
// stays the same, as when a fetched object replaces the listed one.
void ChatController::setSession(QSharedPointer<Session> session)
{
    const qint64 before = openId();
    const qint64 after = session ? session->id() : 0;
    m_session = std::move(session);
    loadDrafts();
    if (before != after) {
        // The placeholder or empty session (id 0) never stores a quote.
        if (m_replyMessage && before != 0)
            m_asideReplies.insert(before, m_replyMessage);
        setReplyMessage(after != 0 ? m_asideReplies.take(after) : QSharedPointer<Message>());
        // Whitespace-only drafts count as no text, the same rule onTextChanged applies.
        const bool written = !m_drafts.value(after).trimmed().isEmpty();
        if (m_hasText != written) {
            m_hasText = written;
            Q_EMIT hasTextChanged();
        }
        setLoadError(QString());
    }
    Q_EMIT sessionChanged();
}

QString ChatController::draft() const
{
    return m_drafts.value(openId());
}

// Without an open conversation (id 0) the text is dropped. Emptying a draft removes its entry, so
// the map holds only sessions with text. Unchanged text is not saved again.
void ChatController::setDraft(const QString &text)
{
    const qint64 id = openId();
    if (id == 0)
        return;
    if (m_drafts.value(id) == text)
        return;
    if (text.isEmpty())
        m_drafts.remove(id);
    else
        m_drafts.insert(id, text);
    saveDrafts();
}

void ChatController::clearForSignOut()
{
    ++m_fetchGeneration; // an answer still on its way is dropped
    // Contact and template loads on their way are dropped too.
    ++m_contactsGeneration;
    ++m_templatesGeneration;
    setSession(getNullSession());
    // Cleared after setSession, which sets the open session's quote aside; clearing earlier would
    // let that quote survive the sign-out.
    m_asideReplies.clear();
    m_drafts.clear();
    m_draftsOperator = 0;
    // The draft store is optional; when present, the stored drafts go with the in-memory ones.
    if (m_registry.has<DraftStore>())
        m_registry.find<DraftStore>()->clear();
    forgetOutbox();
    setReplyMessage({});
    // Resets hasText through the same path typing uses.
    onTextChanged(QString());
    setSelectedSessionId(0);
    setChatLoaded(false);
    setIsLoading(false);
    setLoadError(QString());
    setSelectedContactId(0);
    setIsSendingContact(false);
    m_templates->clear();
    m_operators->clear();
    m_contacts->clear();
}

// A null pointer clears the conversation. Otherwise the shared pointer is looked up by id in the
// active queue, but it is taken only if it is the very same object. If not, every holding
// department is scanned by address, and then the open session is tried. A session found nowhere is
// only logged, and the open one stays.
void ChatController::openSession(Session *session)
{
    if (!session) {
        setSession({});
        return;
    }
    // The screens hand over sessions that live in the queues; find the shared pointer there.
    QSharedPointer<Session> shared = m_active->findSession(session->id());
    if (!shared || shared.data() != session) {
        shared.reset();
        for (const QSharedPointer<Department> &d : *m_holding->departments()) {
            const int row =
                d->sessions()->indexOf([session](const QSharedPointer<Session> &s) { return s.data() == session; });
            if (row >= 0) {
                shared = d->sessions()->at(row);
                break;
            }
        }
    }
    if (!shared && m_session.data() == session)
        shared = m_session;
    if (!shared) {
        qCWarning(lcChat) << "openSession: session" << session->id() << "is not in any list";
        return;
    }
    setSession(shared);
}

void ChatController::setChatLoaded(bool value)
{
    // A pick (the only one to clear the flag) asks for a fresh fetch: an earlier failure is
    // no longer this conversation's state.
    if (!value)
        setLoadError(QString());
    if (m_chatLoaded == value)
        return;
    m_chatLoaded = value;
    Q_EMIT chatLoadedChanged();
}

// Readers of the fetching session id are told along with the loading flag.
void ChatController::setIsLoading(bool value)
{
    if (m_isLoading == value)
        return;
    m_isLoading = value;
    Q_EMIT isLoadingChanged();
    Q_EMIT fetchingSessionIdChanged();
}

void ChatController::setLoadError(const QString &text)
{
    if (m_loadError == text)
        return;
    m_loadError = text;
    Q_EMIT loadErrorChanged();
}

void ChatController::setSelectedSessionId(qint64 id)
{
    if (m_selectedSessionId == id)
        return;
    m_selectedSessionId = id;
    Q_EMIT selectedSessionIdChanged();
}

void ChatController::setDesktopLayout(bool value)
{
    if (m_desktopLayout == value)
        return;
    m_desktopLayout = value;
    Q_EMIT desktopLayoutChanged();
}

void ChatController::setReplyMessage(QSharedPointer<Message> message)
{
    if (m_replyMessage == message)
        return;
    m_replyMessage = std::move(message);
    Q_EMIT replyMessageChanged();
}

QCoro::Task<QSharedPointer<Session>> ChatController::getChat(qint64 sessionId)
{
    // Picking A then B quickly must not let A's late answer replace B.
    const quint64 generation = ++m_fetchGeneration;
    // The id is recorded before any await, so screens can mark the row being fetched.
    m_fetchingSessionId = sessionId;
    setLoadError(QString());
    setIsLoading(true);
    // setIsLoading emits nothing when a fetch is already loading, so the new id is announced here.
    Q_EMIT fetchingSessionIdChanged();
    QSharedPointer<Session> fetched;
    try {
        fetched = co_await m_provider.getSession(sessionId);
    } catch (const std::exception &error) {
        // Only the newest fetch shows its failure. The error is rethrown either way, so the
        // caller's runDetached sees it.
        if (generation == m_fetchGeneration) {
            logFailure(lcChat(), QStringLiteral("Erro ao carregar a sessão %1 : ").arg(sessionId), error);
            setIsLoading(false);
            setLoadError(loadFailedMessage);
        }
        throw;
    }
    // A stale answer leaves everything to the newer fetch, including its loading flag, and
    // completes with whatever is open now.
    if (generation != m_fetchGeneration)
        co_return QSharedPointer<Session>(m_session); // a copy: gcc 12 moves a member named in co_return
    keepUnsettled(fetched);
    // The session is opened before its id is selected and sessionOpened fires, so listeners
    // already read the new session.
    setSession(fetched);
    setSelectedSessionId(fetched->id());
    Q_EMIT sessionOpened(fetched->id());
    setIsLoading(false);
    setChatLoaded(true);
    // Contact cards name their contact from the address book, which nothing else loads.
    const auto *messages = fetched->messages();
    // One refresh per load, at the first contact card found.
    for (int i = 0; i < messages->count(); ++i) {
        if (messages->at(i)->type() == QLatin1String("contact")) {
            refreshContacts();
            break;
        }
    }
    co_return QSharedPointer<Session>(m_session);
}

void ChatController::loadChat(qint64 sessionId)
{
    // getChat logs its failure and shows it through loadError.
    runDetached(this, getChat(sessionId), FailureLog::alreadyLogged());
}

// Without an open session nothing is fetched.
void ChatController::retryChat()
{
    if (m_session)
        loadChat(m_session->id());
}

// Leaves the placeholder session in place rather than none.
void ChatController::resetChat()
{
    setSession(getNullSession());
    setReplyMessage({});
    setLoadError(QString());
}

void ChatController::closeConversation()
{
    resetChat();
    clearChatDependingOnPlatform();
    leaveChatPage();
}

// Acts only when that session is the open one; id 0 never matches. The page is left before the
// session is cleared. On the desktop the cleared session then becomes the placeholder. Returns
// whether anything was closed.
bool ChatController::closeConversationOf(qint64 sessionId)
{
    if (sessionId == 0 || openId() != sessionId)
        return false;
    leaveChatPage();
    setSession({});
    clearChatDependingOnPlatform();
    return true;
}

void ChatController::leaveChatPage()
{
    // Without a Navigator, such as in tests without screens, nothing is navigated.
    if (m_registry.has<Navigator>())
        m_registry.find<Navigator>()->leavePage(PageRoute::Chat);
}

void ChatController::clearChatDependingOnPlatform()
{
    // The desktop layout shows the chat pane beside the list, so it keeps a placeholder and clears
    // the selection. Elsewhere the session becomes null.
    if (m_desktopLayout) {
        setSession(getNullSession());
        setSelectedSessionId(0);
    } else {
        setSession({});
    }
}

// A fresh placeholder each call, with id 0 and a last message stamped now, so screens reading the
// last message find one.
QSharedPointer<Session> ChatController::getNullSession()
{
    const QDateTime now = QDateTime::currentDateTime();
    auto last = QSharedPointer<Message>::create(Message::Fields{.id = 0,
                                                                .chatSessionId = 0,
                                                                .token = QString(),
                                                                .from = QString(),
                                                                .type = QString(),
                                                                .hasMedia = false,
                                                                .message = QString(),
                                                                .status = QStringLiteral("1"),
                                                                .createdAt = now,
                                                                .updatedAt = now,
                                                                .humanDate = QString()});
    return QSharedPointer<Session>::create(Session::Fields{.id = 0,
                                                           .costumer = Costumer::placeholder(),
                                                           .departmentId = 0,
                                                           .status = QString(),
                                                           .hasNewMessages = false,
                                                           .createdAt = QString(),
                                                           .isContact = false,
                                                           .lastMessage = last,
                                                           .isFixed = false});
}

// Ignores a missing conversation or message.
void ChatController::addMessage(const QSharedPointer<Message> &message)
{
    if (!m_session || !message)
        return;
    appendTo(m_session, message);
    jumpToNewestSoon();
}

void ChatController::jumpToNewestSoon()
{
    // Bound to this, so it never fires after the controller is gone. It reads m_session when it
    // fires, not when it was scheduled: with 12 messages then open, it jumps to index 11.
    QTimer::singleShot(100, this, [this] {
        if (m_session && !m_session->messages()->isEmpty())
            Q_EMIT jumpToMessage(m_session->messages()->count() - 1);
    });
}

void ChatController::appendTo(const QSharedPointer<Session> &session, const QSharedPointer<Message> &message)
{
    // The given session may be a fetched object different from the one in the queue, so both are
    // updated.
    session->messages()->append(message);
    session->setLastMessage(message);

    if (QSharedPointer<Session> listed = m_active->findSession(session->id())) {
        // A queued session without a last message keeps none.
        if (listed->hasLastMessage())
            listed->setLastMessage(message);
        // The row shows when the message reached this client, not the server's stamp.
        message->replaceCreatedAt(QDateTime::currentDateTime());
        // Only active sessions are re-sorted; the sort always notifies the list's readers.
        if (listed->status() == QLatin1String("active"))
            m_active->sortSessionsByLastMessageId();
    }
}

// The open conversation's quote is cleared; another session's set-aside quote is dropped.
void ChatController::finishReplyOf(qint64 sessionId)
{
    if (sessionId == openId())
        setReplyMessage({});
    else
        m_asideReplies.remove(sessionId);
}

std::optional<qint64> ChatController::replyId() const
{
    return m_replyMessage ? std::optional<qint64>(m_replyMessage->id()) : std::nullopt;
}

QSharedPointer<Message> ChatController::replyClone() const
{
    return m_replyMessage ? m_replyMessage->clone() : QSharedPointer<Message>();
}

QString ChatController::operatorName() const
{
    if (!m_registry.has<UserController>())
        return QString();
    const QSharedPointer<User> user = m_registry.find<UserController>()->user();
    return user ? user->name() : QString();
}

void ChatController::startSendAudio(const QString &filePath, qint64 sessionId)
{
    runFileSend(sendAudioMessage(filePath, sessionId), filePath, QStringLiteral("Erro ao enviar áudio: "));
}

void ChatController::startSendDocument(const QString &filePath, qint64 sessionId)
{
    runFileSend(sendDocument(filePath, sessionId), filePath, QStringLiteral("Erro ao enviar documento: "));
}

void ChatController::runFileSend(QCoro::Task<void> send, const QString &filePath, const QString &logPrefix)
{
    // Shared between the failure handler, which fills it, and the finish handler, which reports
    // it; an empty string means the send succeeded.
    auto error = std::make_shared<std::optional<QString>>();
    runDetached(
        this, std::move(send), FailureLog(lcChat(), logPrefix),
        [error](const std::exception &failure) {
            // An exception with no text still reports a failure, through a fixed fallback.
            const QString text = QString::fromUtf8(failure.what());
            *error = text.isEmpty() ? QStringLiteral("falha desconhecida") : text;
        },
        [this, error, filePath] { Q_EMIT fileSendFinished(filePath, error->value_or(QString())); });
}

void ChatController::startReply(Message *message)
{
    // A null message cancels the current quote.
    if (!message) {
        cancelReply();
        return;
    }
    if (m_session) {
        // When the message is in the open list, its own shared object is quoted, so later updates
        // to it show in the quote.
        const int row =
            m_session->messages()->indexOf([message](const QSharedPointer<Message> &m) { return m.data() == message; });
        if (row >= 0) {
            startReply(m_session->messages()->at(row));
            return;
        }
    }
    // Not in the open list (a quote shown elsewhere): quote a copy.
    startReply(message->clone());
}

void ChatController::startReply(const QSharedPointer<Message> &message)
{
    // A text still on its way has no id the server could quote.
    if (message && message->id() == 0 && !message->token().isEmpty())
        return;
    setReplyMessage(message);
}

void ChatController::cancelReply()
{
    setReplyMessage({});
}

void ChatController::onTextChanged(const QString &text)
{
    // Whitespace-only text counts as empty, and the signal fires only when the flag flips.
    const bool value = !text.trimmed().isEmpty();
    if (m_hasText == value)
        return;
    m_hasText = value;
    Q_EMIT hasTextChanged();
}

QCoro::Task<void> ChatController::getOperators()
{
    // A failed fetch throws before setItems, so the old list stays.
    m_operators->setItems(co_await m_provider.fetchOperators());
}

QCoro::Task<void> ChatController::getOperatorsManager()
{
    m_operators->setItems(co_await m_provider.fetchOperatorsManager());
}

// A refused transfer changes nothing locally. On success the session leaves the active queue and,
// if open, the conversation closes.
QCoro::Task<bool> ChatController::transferChat(qint64 sessionId, qint64 operatorId)
{
    const bool settled = co_await m_provider.transferSession(sessionId, operatorId);
    if (!settled)
        co_return false;
    m_active->removeActiveSession(sessionId);
    closeConversationOf(sessionId);
    co_return true;
}

QCoro::Task<bool> ChatController::putOnHold(qint64 sessionId)
{
    const bool settled = co_await m_provider.putOnHoldSession(sessionId);
    if (!settled)
        co_return false;
    // The status changes before the row is removed, so other holders of the same object, such as
    // the open conversation, see it on hold.
    if (QSharedPointer<Session> listed = m_active->findSession(sessionId))
        listed->setStatus(QStringLiteral("hold"));
    m_active->removeActiveSession(sessionId);
    closeConversationOf(sessionId);
    co_return true;
}

// An ended session may sit in either queue, so it is removed from both and the departments are
// refreshed.
QCoro::Task<bool> ChatController::finishChat(qint64 sessionId)
{
    const bool settled = co_await m_provider.endSession(sessionId);
    if (!settled)
        co_return false;
    m_active->removeActiveSession(sessionId);
    m_holding->removeHoldingSession(sessionId);
    m_holding->departments()->refresh();
    closeConversationOf(sessionId);
    co_return true;
}

QCoro::Task<void> ChatController::addAsContact(QString additionalData, QString costumerToken, QString name,
                                               QString nickname)
{
    // The provider takes its arguments in a different order than this method does.
    co_await m_provider.addAsContact(name, nickname, costumerToken, additionalData);
}

void ChatController::startTransfer(qint64 sessionId, qint64 operatorId, int dialogId)
{
    startSessionAction(SessionAction::Transfer, sessionId, operatorId, dialogId);
}

void ChatController::startPutOnHold(qint64 sessionId, int dialogId)
{
    startSessionAction(SessionAction::PutOnHold, sessionId, 0, dialogId);
}

void ChatController::startFinish(qint64 sessionId, int dialogId)
{
    startSessionAction(SessionAction::Finish, sessionId, 0, dialogId);
}

void ChatController::startSessionAction(SessionAction action, qint64 sessionId, qint64 operatorId, int dialogId)
{
    // Refuses id 0 as well as a second press.
    if (m_isActing || sessionId == 0)
        return; // pressed once: a second press would act on a session already acted on
    setActing(true);
    setOverlayDismissable(dialogId, false);
    // An ended session can be written to no more: it shows as waiting at once (its header
    // and bar change), and gets its status back if the end is refused.
    StatusesBefore ended;
    // m_session and the queued session are often the same object. Each object is recorded once,
    // with its status from before this press, and objects with another id or null pointers are
    // skipped.
    if (action == SessionAction::Finish) {
        QList<QSharedPointer<Session>> holders;
        holders.append(m_session);
        holders.append(m_active->findSession(sessionId));
        for (const QSharedPointer<Session> &s : std::as_const(holders)) {
            if (!s || s->id() != sessionId
                || std::any_of(ended.cbegin(), ended.cend(), [&s](const auto &e) { return e.first == s; }))
                continue;
            ended.append(qMakePair(s, s->status()));
            s->setStatus(QStringLiteral("hold"));
        }
    }
    // runSessionAction turns every failure into an outcome; this only guards the unforeseen.
    runDetached(this, runSessionAction(action, sessionId, operatorId, dialogId, std::move(ended)),
                FailureLog(lcChat(), QStringLiteral("Erro ao agir sobre o atendimento: ")), {}, [this, dialogId] {
                    // Runs however the coroutine ends, so the dialog is never left locked and the
                    // busy flag never stuck.
                    setOverlayDismissable(dialogId, true);
                    setActing(false);
                });
}

QCoro::Task<void> ChatController::runSessionAction(SessionAction action, qint64 sessionId, qint64 operatorId,
                                                   int dialogId, StatusesBefore ended)
{
    // A thrown failure is logged and counts as not settled.
    bool settled = false;
    try {
        switch (action) {
        case SessionAction::Transfer: settled = co_await transferChat(sessionId, operatorId); break;
        case SessionAction::PutOnHold: settled = co_await putOnHold(sessionId); break;
        case SessionAction::Finish: settled = co_await finishChat(sessionId); break;
        }
    } catch (const std::exception &error) {
        logFailure(lcChat(), QStringLiteral("Erro ao agir sobre o atendimento %1: ").arg(sessionId), error);
    }
    // Only sessions still on hold get their old status back; a status changed meanwhile by
    // something else is kept.
    if (!settled)
        for (const auto &[session, status] : ended)
            if (session->status() == QLatin1String("hold"))
                session->setStatus(status);
    QString message;
    int durationMs = 0;
    switch (action) {
    case SessionAction::Transfer:
        message = settled ? transferSucceededMessage : transferFailedMessage;
        // Only a successful transfer gives its notice an explicit duration; every other outcome
        // passes 0.
        durationMs = settled ? kTransferNoticeMs : 0;
        break;
    case SessionAction::PutOnHold: message = settled ? holdSucceededMessage : holdFailedMessage; break;
    case SessionAction::Finish: message = settled ? finishSucceededMessage : finishFailedMessage; break;
    }
    // The dialog is unlocked before the outcome is announced. It is closed only on success, so
    // after a failure it stays open.
    setOverlayDismissable(dialogId, true);
    Q_EMIT sessionActionFinished(sessionId, settled, message, durationMs);
    if (settled)
        closeOverlay(dialogId);
}

void ChatController::startAddContact(const QString &additionalData, const QString &costumerToken, const QString &name,
                                     const QString &nickname, int dialogId)
{
    // Ignored while an add is on its way.
    if (m_isAddingContact)
        return;
    setAddingContact(true);
    setOverlayDismissable(dialogId, false);
    runDetached(this, runAddContact(additionalData, costumerToken, name, nickname, dialogId),
                FailureLog(lcChat(), QStringLiteral("Erro ao adicionar contato: ")), {}, [this, dialogId] {
                    setOverlayDismissable(dialogId, true);
                    setAddingContact(false);
                });
}

QCoro::Task<void> ChatController::runAddContact(QString additionalData, QString costumerToken, QString name,
                                                QString nickname, int dialogId)
{
    // Starts as success; only a thrown failure flips it.
    bool added = true;
    try {
        co_await addAsContact(additionalData, costumerToken, name, nickname);
    } catch (const std::exception &error) {
        added = false;
        logFailure(lcChat(), QStringLiteral("Erro ao adicionar contato: "), error);
    }
    setOverlayDismissable(dialogId, true);
    Q_EMIT contactAddFinished(added, added ? contactAddedMessage : contactFailedMessage);
    if (added)
        closeOverlay(dialogId);
}

void ChatController::loadOperators()
{
    // A counter, so overlapping loads keep the loading flag set until the last one ends. With two
    // loads the count goes 1 (signal), 2, then 1, 0 (signal): the signal fires only on the 0 to 1
    // and 1 to 0 steps.
    ++m_operatorLoads;
    if (m_operatorLoads == 1)
        Q_EMIT isLoadingOperatorsChanged();
    runDetached(this, getOperators(), FailureLog(lcChat(), QStringLiteral("Erro ao buscar operadores: ")), {}, [this] {
        if (--m_operatorLoads == 0)
            Q_EMIT isLoadingOperatorsChanged();
    });
}

void ChatController::setOverlayDismissable(int dialogId, bool dismissable)
{
    // A negative dialogId means there is no dialog to lock; without a Navigator nothing happens.
    if (dialogId >= 0 && m_registry.has<Navigator>())
        m_registry.find<Navigator>()->setOverlayDismissable(dialogId, dismissable);
}

void ChatController::closeOverlay(int dialogId)
{
    // Same rule as setOverlayDismissable: a negative id or no Navigator does nothing.
    if (dialogId >= 0 && m_registry.has<Navigator>())
        m_registry.find<Navigator>()->closeOverlay(dialogId);
}

void ChatController::setActing(bool value)
{
    // Emits only on change, so a repeated set stays silent.
    if (m_isActing == value)
        return;
    m_isActing = value;
    Q_EMIT isActingChanged();
}

void ChatController::setAddingContact(bool value)
{
    if (m_isAddingContact == value)
        return;
    m_isAddingContact = value;
    Q_EMIT isAddingContactChanged();
}
