/*
 * Holds the operator's account, the channels they may write from and the new-conversation form's
 * state, and runs both kinds of sign-out. The account loads through refreshUser, which then
 * fetches channels without waiting. Sign-out comes from logout, or from signOutRevoked when
 * ApiClient reports a refused token. A counter of sign-outs lets late account answers be dropped,
 * and m_signingOut keeps a second sign-out from starting during the first. Busy flags are raised
 * through LoadingScope objects, so they drop again when a coroutine ends, whether it returns or
 * throws.
 */
#include "controllers/user_controller.h"

#include "app/log_categories.h"
#include "app/navigator.h"
#include "app/next_signal.h"
#include "app/zarvi_error.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/chat_controller.h"
#include "controllers/controllers_setup.h"
#include "controllers/pusher_controller.h"
#include "controllers/run_detached.h"
#include "models/session.h"
#include "net/api_client.h"
#include "net/secure_store.h"
#include "utils/phone_numbers.h"

#include <QPointer>
#include <QScopeGuard>
#include <memory>

namespace {

// Clears the shared busy flag however the operation ends.
class LoadingScope
{
public:
    // The setter is called with true at construction and false at destruction. Inside a coroutine
    // the destructor runs when the frame ends, on return or on exception alike.
    explicit LoadingScope(std::function<void(bool)> set) : m_set(std::move(set)) { m_set(true); }
    ~LoadingScope() { m_set(false); }
    // A copy would call the setter with false a second time.
    LoadingScope(const LoadingScope &) = delete;
    LoadingScope &operator=(const LoadingScope &) = delete;

private:
    std::function<void(bool)> m_set;
};

QVariantMap chatArguments(const QSharedPointer<Session> &session)
{
    QVariantMap arguments;
    // The arguments carry the Session as a raw pointer under the key "session".
    arguments.insert(QStringLiteral("session"), QVariant::fromValue(session.data()));
    return arguments;
}

} // namespace

const QString UserController::startIncompleteMessage =
    QStringLiteral("Preencha todos os campos antes de iniciar o atendimento!");
const QString UserController::startSucceededMessage = QStringLiteral("Atendimento iniciado com sucesso!");
const QString UserController::startFailedMessage = QStringLiteral("Não foi possível iniciar o atendimento.");
const QString UserController::startFailedMessageNarrow =
    QStringLiteral("Não foi possível iniciar o atendimento. Tente novamente.");

// m_provider is built on *m_api, so an ApiClient must already be registered before this runs.
UserController::UserController(ServiceRegistry &registry, QObject *parent)
    : QObject(parent), m_registry(registry), m_api(registry.find<ApiClient>()), m_store(registry.find<SecureStore>()),
      m_provider(*m_api), m_user(User::placeholder())
{
    // Queued: the call that was refused reports its own failure first, then the operator is
    // taken to the login page with the reason.
    connect(
        m_api, &ApiClient::unauthenticated, this,
        [this](const QString &refused) {
            // Refusals that arrive while our own logout or revocation runs are ignored;
            // signOutRevoked checks the flag again itself.
            if (!m_signingOut)
                runDetached(this, signOutRevoked(refused),
                            FailureLog(lcAccount(), QStringLiteral("Erro ao encerrar a sessão revogada: ")));
        },
        Qt::QueuedConnection);
    // The single-shot timer is restarted on each debounceFilter call, so the action runs
    // kDebounceMs after the last call.
    m_debounceTimer.setSingleShot(true);
    m_debounceTimer.setInterval(kDebounceMs);
    connect(&m_debounceTimer, &QTimer::timeout, this, [this] {
        // Taken out first: the action may well schedule the next one.
        auto action = std::exchange(m_debounceAction, nullptr);
        if (action)
            action();
    });
}

UserController::~UserController() = default;

void UserController::onInit()
{
    // The registration hook only starts onInit(false) and logs its failure.
    runDetached(this, onInit(false), FailureLog(lcAccount(), QStringLiteral("Erro ao carregar a conta: ")));
}

QCoro::Task<void> UserController::onInit(bool force)
{
    if (!m_user->isLoaded() || force)
        co_await refreshUser();
}

QCoro::Task<void> UserController::refreshUser()
{
    // clearForSignOut increments m_signOuts. A different value after the await means a sign-out
    // happened meanwhile, and both the result and any error are then dropped.
    const quint64 signOuts = m_signOuts;
    QSharedPointer<User> user;
    try {
        user = co_await m_provider.getUser();
    } catch (...) {
        // Rethrows only when no sign-out happened during the request.
        if (signOuts == m_signOuts)
            throw;
    }
    if (signOuts != m_signOuts)
        co_return; // the account of an operator who signed out since, good or bad
    if (!user) {   // the token was refused
        m_registry.find<Navigator>()->clearAndOpen(PageRoute::Login);
        co_return;
    }
    // The account is published first, then channels are fetched without waiting, so updated fires
    // before the channels arrive.
    m_user = std::move(user);
    Q_EMIT userChanged();
    runDetached(this, fetchChannels(), FailureLog(lcAccount(), QStringLiteral("Erro ao buscar canais: ")));
    Q_EMIT updated();
}

QCoro::Task<void> UserController::fetchChannels()
{
    // isLoading stays up for the whole fetch and drops even when it throws.
    LoadingScope busy([this](bool on) { setLoading(on); });
    UserProvider::StartPermission permission = co_await m_provider.canStartConversation();
    m_user->setCanStart(permission.canStart);
    m_channels.setItems(std::move(permission.channels));
}

QCoro::Task<void> UserController::signOutRevoked(QString refusedToken)
{
    const std::optional<QString> stored = co_await m_api->store()->read(QStringLiteral("token"));
    // A late answer to a call made with an earlier operator's token, or a second refusal
    // while the first is handled: nothing to do.
    if (!stored || *stored != refusedToken || refusedToken == m_refusedToken || m_signingOut)
        co_return;
    m_refusedToken = refusedToken;
    m_signingOut = true;
    // The flag is cleared however this coroutine ends.
    auto done = qScopeGuard([this] { m_signingOut = false; });
    qCInfo(lcAccount) << "the server refused the token: signing out here";
    if (m_registry.has<PusherController>())
        m_registry.find<PusherController>()->disconnectIfConnected();
    // The token stays, as when the account's reload is refused: the next login replaces it.
    clearOperatorState(m_registry);
    // signedOut comes after the realtime connection is closed and the state is cleared, and before
    // the login page opens. sessionRevoked comes last, so the login page can show the reason.
    Q_EMIT signedOut();
    Navigator *navigator = m_registry.find<Navigator>();
    if (navigator->currentRoute() != PageRoute::Login)
        navigator->clearAndOpen(PageRoute::Login);
    Q_EMIT sessionRevoked(revokedMessage);
}

QCoro::Task<void> UserController::logout(bool closeAfter)
{
    LoadingScope busy([this](bool on) { setLoading(on); });
    // While set, unauthenticated signals caused by this logout do not start a second sign-out.
    m_signingOut = true;
    auto done = qScopeGuard([this] { m_signingOut = false; });
    // An empty string means the server accepted the logout.
    const QString failure = co_await m_provider.logout();
    // Whatever the server answered, realtime stops and the token goes: the server may already
    // have revoked it. The realtime controller belongs to the main page, so it may be absent.
    if (m_registry.has<PusherController>())
        m_registry.find<PusherController>()->disconnectIfConnected();
    // The token is removed before the failure check, so even a refused logout drops it. The throw
    // then skips clearing the store and the operator's state.
    co_await m_api->store()->remove(QStringLiteral("token"));
    if (!failure.isEmpty())
        throw ZarviError(failure);
    co_await m_store->clear();
    clearOperatorState(m_registry);
    Q_EMIT signedOut();
    if (closeAfter)
        Q_EMIT closeRequested();
    else
        m_registry.find<Navigator>()->clearAndOpen(PageRoute::Login);
}

void UserController::clearForSignOut()
{
    // Makes any refreshUser still waiting drop its answer.
    ++m_signOuts;
    m_user = User::placeholder();
    Q_EMIT userChanged();
    m_channels.clear();
    m_contacts.clear();
    m_phoneText.clear();
    m_searchText.clear();
    // Stopping the timer keeps a pending debounced search from running after the sign-out; the
    // next debounceFilter call replaces its action.
    m_debounceTimer.stop();
    setSelectedTab(0);
    Q_EMIT updated();
}

QCoro::Task<void> UserController::filterContacts(const QString &search)
{
    // The counter lets overlapping searches keep isSearchingContacts up until the last one ends.
    // Each search that finishes overwrites the contacts.
    LoadingScope busy([this](bool on) { countSearch(on ? 1 : -1); });
    QList<Contact> contacts = co_await m_provider.filterContacts(search);
    m_contacts.setItems(std::move(contacts));
}

void UserController::searchContacts(const QString &search)
{
    runDetached(this, filterContacts(search), FailureLog(lcAccount(), QStringLiteral("Erro ao buscar contatos: ")));
}

void UserController::searchContactsDebounced(const QString &search)
{
    // search is captured by value, because the caller's string may be gone when the timer fires.
    debounceFilter([this, search] { searchContacts(search); });
}

QCoro::Task<QSharedPointer<Session>> UserController::startConversation(qint64 channelId, const QString &phone,
                                                                       int formOverlayId)
{
    // isStarting is also what makes startFromForm ignore a second tap during a start.
    LoadingScope busy([this](bool on) { setStarting(on); });
    const UserProvider::StartedConversation started = co_await m_provider.startConversation(channelId, phone);
    // A refused start's body is no session the operator serves: it is not listed.
    if (!started.failure.isEmpty())
        throw ZarviError(started.failure);
    QSharedPointer<Session> session = started.session;
    auto *active = m_registry.find<ActiveSessionsController>();
    // A session already listed stays the one object both the list and the conversation show.
    if (QSharedPointer<Session> listed = active->findSession(session->id()))
        session = listed;
    else
        active->addSession(session);

    // The chat and navigator services are optional here; without them the session is only listed.
    ChatController *chat = m_registry.has<ChatController>() ? m_registry.find<ChatController>() : nullptr;
    if (chat)
        chat->setSession(session);
    Navigator *navigator = m_registry.has<Navigator>() ? m_registry.find<Navigator>() : nullptr;
    if (navigator) {
        // The form's own overlay; never whatever else is on top now.
        if (formOverlayId > 0)
            navigator->closeOverlay(formOverlayId);
        // Only the narrow layout pushes the chat page, and the task does not complete until that
        // page is gone. For example, with pageId 7, each pageRemoved re-checks hasPage(7).
        if (chat && !chat->desktopLayout()) {
            navigator->push(PageRoute::Chat, chatArguments(session));
            const int pageId = navigator->currentPageId();
            // Several pages may go in one step (a sign-out clears the stack), so it is the page
            // itself that is looked for after each removal.
            while (navigator->hasPage(pageId)) {
                const auto removed = co_await nextSignal(navigator, &Navigator::pageRemoved);
                if (!removed)
                    break; // the navigator is gone
            }
        }
    }
    co_return session;
}

void UserController::startFromForm(const QString &phoneFieldText, int formOverlayId, bool narrowForm)
{
    if (m_isStarting)
        return;
    // An empty result means no channel is chosen or no digit was typed.
    const QString phone = phoneForStart(phoneFieldText);
    if (phone.isEmpty()) {
        tellFormOutcome(false, startIncompleteMessage);
        return;
    }
    const QString failed = narrowForm ? startFailedMessageNarrow : startFailedMessage;
    // The flag, shared by both callbacks, lets the last one report success only when the failure
    // callback has not run.
    auto refused = std::make_shared<bool>(false);
    runDetached(
        this, startConversation(m_selectedChannelId.toLongLong(), phone, formOverlayId),
        FailureLog(lcAccount(), QStringLiteral("Erro ao iniciar conversa: ")),
        [this, failed, refused](const std::exception &) {
            *refused = true;
            tellFormOutcome(false, failed);
        },
        [this, refused] {
            if (!*refused)
                tellFormOutcome(true, startSucceededMessage);
        });
}

QString UserController::phoneForStart(const QString &phoneFieldText) const
{
    const QString digits = PhoneNumbers::digitsOnly(phoneFieldText);
    // A null or invalid channel blocks the start. For example, countryCode "55" and the text "(11)
    // 2345-6789" give "551123456789".
    if (m_selectedChannelId.isNull() || !m_selectedChannelId.isValid() || digits.isEmpty())
        return QString();
    return m_countryCode + digits;
}

QString UserController::pickContact(const QString &contactToken)
{
    const PhoneNumbers::Split split = PhoneNumbers::splitCallingCode(contactToken, m_countryCode);
    // The split's code replaces countryCode. m_phoneText is written directly because it has no
    // change signal.
    setCountryCode(split.countryCode);
    m_phoneText = split.national; // the narrow form's field; the wide form writes the result itself
    // This flips the mode rather than setting it, so it is meant to be called while contactMode is
    // true.
    toggleContactMode();
    return split.national;
}

void UserController::debounceFilter(std::function<void()> action)
{
    // A newer action replaces the pending one: calls at 0 ms and 500 ms give a single run at 1300
    // ms.
    m_debounceAction = std::move(action);
    m_debounceTimer.start(); // restarting drops the pending run
}

void UserController::toggleContactMode()
{
    m_contactMode = !m_contactMode;
    Q_EMIT contactModeChanged();
}

void UserController::setClosing(bool closing)
{
    if (m_isClosing == closing)
        return;
    m_isClosing = closing;
    Q_EMIT isClosingChanged();
}

void UserController::setSelectedChannelId(const QVariant &id)
{
    // Any valid, non-null id is stored as a qlonglong, and anything else as an empty QVariant, so
    // the same id given as a string or a number compares equal.
    const QVariant value = id.isValid() && !id.isNull() ? QVariant(id.toLongLong()) : QVariant();
    if (value == m_selectedChannelId)
        return;
    m_selectedChannelId = value;
    Q_EMIT selectedChannelIdChanged();
}

void UserController::setCountryCode(const QString &code)
{
    if (m_countryCode == code)
        return;
    m_countryCode = code;
    Q_EMIT countryCodeChanged();
}

void UserController::setSelectedTab(int tab)
{
    if (m_selectedTab == tab)
        return;
    m_selectedTab = tab;
    Q_EMIT selectedTabChanged();
}

void UserController::tellFormOutcome(bool succeeded, const QString &message)
{
    // Told here, not by the form: a started conversation has closed the form already.
    if (m_registry.has<Navigator>()) {
        QVariantMap notice;
        // Title and tone follow succeeded, and the notice always sits at the bottom.
        notice.insert(QStringLiteral("title"), succeeded ? QStringLiteral("Sucesso") : QStringLiteral("Erro"));
        notice.insert(QStringLiteral("text"), message);
        notice.insert(QStringLiteral("placement"), QStringLiteral("bottom"));
        notice.insert(QStringLiteral("tone"), succeeded ? QStringLiteral("success") : QStringLiteral("error"));
        m_registry.find<Navigator>()->openOverlay(Navigator::Notice, QStringLiteral("notice"), notice);
    }
    if (succeeded)
        Q_EMIT startSucceeded(message);
    else
        Q_EMIT startFailed(message);
}

void UserController::setStarting(bool starting)
{
    if (m_isStarting == starting)
        return;
    m_isStarting = starting;
    Q_EMIT isStartingChanged();
}

void UserController::countSearch(int delta)
{
    // The signal fires only when the count crosses zero, going 0→1 or 1→0.
    const bool before = isSearchingContacts();
    m_searchesRunning += delta;
    if (before != isSearchingContacts())
        Q_EMIT isSearchingContactsChanged();
}

void UserController::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

const QString UserController::closeFailedMessage = QStringLiteral("Falha ao encerrar a sessão.");
const QString UserController::revokedMessage = QStringLiteral("Sua sessão foi encerrada. Entre novamente.");

void UserController::confirmClose()
{
    if (m_isClosing)
        return; // the buttons are disabled while the logout runs
    setClosing(true);
    // On the login page there is no operator to log out, so the close is asked for at once and
    // isClosing stays up.
    if (m_registry.find<Navigator>()->currentRoute() == PageRoute::Login) {
        Q_EMIT closeRequested();
        return;
    }
    // On failure, isClosing drops so the confirmation's buttons work again.
    runDetached(this, logout(true), FailureLog(lcAccount(), QStringLiteral("Erro ao encerrar a sessão: ")),
                [this](const std::exception &) {
                    setClosing(false);
                    Q_EMIT closeFailed(closeFailedMessage);
                });
}

void UserController::startRefresh()
{
    // The same detached, logged load as onInit, but without checking whether the account is
    // already loaded.
    runDetached(this, refreshUser(), FailureLog(lcAccount(), QStringLiteral("Erro ao carregar a conta: ")));
}
