#pragma once

#include "app/observable.h"
#include "app/service_registry.h"
#include "models/channel.h"
#include "models/contact.h"
#include "models/user.h"
#include "providers/user_provider.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSharedPointer>
#include <QTimer>
#include <QVariant>
#include <functional>

class ApiClient;
class Navigator;
class SecureStore;
class Session;

// The logged-in operator's account, the channels they may write from, logout, and the shared
// state of the new-conversation form (contact search, mode, chosen channel, country code).
class UserController : public QObject, public Service
{
    Q_OBJECT
    Q_PROPERTY(User *user READ userObject NOTIFY userChanged)
    Q_PROPERTY(ObservableListBase *channels READ channelsModel CONSTANT)
    Q_PROPERTY(ObservableListBase *contacts READ contactsModel CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    // The new-conversation form's own busy states; isLoading is the account's alone, so a search
    // does not blank the sessions panel.
    Q_PROPERTY(bool isSearchingContacts READ isSearchingContacts NOTIFY isSearchingContactsChanged)
    Q_PROPERTY(bool isStarting READ isStarting NOTIFY isStartingChanged)
    Q_PROPERTY(bool isClosing READ isClosing WRITE setClosing NOTIFY isClosingChanged)
    Q_PROPERTY(bool contactMode READ contactMode NOTIFY contactModeChanged)
    Q_PROPERTY(
        QVariant selectedChannelId READ selectedChannelId WRITE setSelectedChannelId NOTIFY selectedChannelIdChanged)
    Q_PROPERTY(QString countryCode READ countryCode WRITE setCountryCode NOTIFY countryCodeChanged)
    Q_PROPERTY(int selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)
    // The narrow form's fields keep their text between openings; nobody watches them.
    Q_PROPERTY(QString phoneText MEMBER m_phoneText)
    Q_PROPERTY(QString searchText MEMBER m_searchText)

public:
    static constexpr int kDebounceMs = 800;
    // The new-conversation form's notices.
    static const QString startIncompleteMessage;   // "Preencha todos os campos antes de iniciar o atendimento!"
    static const QString startSucceededMessage;    // "Atendimento iniciado com sucesso!"
    static const QString startFailedMessage;       // wide form
    static const QString startFailedMessageNarrow; // narrow form: also asks to try again

    explicit UserController(ServiceRegistry &registry, QObject *parent = nullptr);
    ~UserController() override;

    // Registration hook: starts the first account load without waiting.
    void onInit() override;
    // Reloads the account when it was never loaded, or always with force.
    QCoro::Task<void> onInit(bool force);

    // 401/403 sends the operator to "/login" with the token kept; other failures are thrown.
    QCoro::Task<void> refreshUser();
    // refreshUser without waiting (the main page); a failure is logged.
    Q_INVOKABLE void startRefresh();
    // The close confirmation's "Sim": isClosing goes up; on "/login" the window may close at
    // once (closeRequested); otherwise a logout with closeAfter. A failure puts isClosing back
    // and emits closeFailed with the notice text.
    Q_INVOKABLE void confirmClose();
    static const QString closeFailedMessage; // "Falha ao encerrar a sessão."
    static const QString revokedMessage;     // "Sua sessão foi encerrada. Entre novamente."
    QCoro::Task<void> fetchChannels();
    // Ends on "/login", or with closeAfter asks the window to close (closeRequested).
    // Before either, everything of the signed-out operator is forgotten, in every controller.
    QCoro::Task<void> logout(bool closeAfter = false);
    // This controller's part of that: the account, its channels and contacts, the forms' texts
    // and the panel's tab; an account reload still on its way is dropped.
    void clearForSignOut();
    QCoro::Task<void> filterContacts(const QString &search);
    // Asks the server for a session with that number. Only a 200 answer's session is put first
    // in the active list (when it is not there yet) and becomes the open conversation; then the
    // form closes by its own overlay (formOverlayId, when it is one), and on the narrow layout the conversation page opens and this completes
    // only once that page is left. Throws "Erro ao iniciar conversa: " + body for a status
    // other than 200, and the reading error for a body that is not a session.
    QCoro::Task<QSharedPointer<Session>> startConversation(qint64 channelId, const QString &phone,
                                                           int formOverlayId = 0);
    // The form's "Iniciar Atendimento" without waiting: refuses an incomplete form
    // (startFailed with startIncompleteMessage), otherwise starts and ends in startSucceeded or
    // startFailed; each outcome also opens its titled notice. Ignored while a start runs.
    Q_INVOKABLE void startFromForm(const QString &phoneFieldText, int formOverlayId, bool narrowForm);
    // The contact search without waiting: at once, or after kDebounceMs of quiet.
    Q_INVOKABLE void searchContacts(const QString &search);
    Q_INVOKABLE void searchContactsDebounced(const QString &search);
    // What the form's start button sends as the phone: countryCode followed by the digits of
    // the typed text; empty when no channel is chosen or no digit was typed (then the form
    // shows startIncompleteMessage instead of starting).
    Q_INVOKABLE QString phoneForStart(const QString &phoneFieldText) const;
    // A contact tapped in the form's contact list: countryCode becomes the longest calling code
    // its token's digits begin with (kept when none does) and the form goes back to phone mode.
    // Returns what the phone field now holds: the digits after the code.
    Q_INVOKABLE QString pickContact(const QString &contactToken);

    // Runs the action once no further call came for kDebounceMs.
    void debounceFilter(std::function<void()> action);
    Q_INVOKABLE void toggleContactMode();

    QSharedPointer<User> user() const { return m_user; }
    User *userObject() const { return m_user.data(); }
    ObservableList<Channel> &channels() { return m_channels; }
    ObservableList<Contact> &contacts() { return m_contacts; }
    ObservableListBase *channelsModel() { return &m_channels; }
    ObservableListBase *contactsModel() { return &m_contacts; }
    bool isLoading() const { return m_isLoading; }
    bool isSearchingContacts() const { return m_searchesRunning > 0; }
    bool isStarting() const { return m_isStarting; }
    bool isClosing() const { return m_isClosing; }
    void setClosing(bool closing);
    bool contactMode() const { return m_contactMode; }
    QVariant selectedChannelId() const { return m_selectedChannelId; }
    void setSelectedChannelId(const QVariant &id);
    QString countryCode() const { return m_countryCode; }
    void setCountryCode(const QString &code);
    int selectedTab() const { return m_selectedTab; }
    void setSelectedTab(int tab);
    QString phoneText() const { return m_phoneText; }
    void setPhoneText(const QString &text) { m_phoneText = text; }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text) { m_searchText = text; }

Q_SIGNALS:
    void userChanged();
    // The account was reloaded: readers of the controller as a whole refresh.
    void updated();
    void isLoadingChanged();
    void isSearchingContactsChanged();
    void isStartingChanged();
    void startSucceeded(const QString &message);
    void startFailed(const QString &message);
    void isClosingChanged();
    void contactModeChanged();
    void selectedChannelIdChanged();
    void countryCodeChanged();
    void selectedTabChanged();
    // The server refused the operator's token on some call: they were signed out here, and
    // this is the plain message for the login page.
    void sessionRevoked(const QString &message);
    // A logout from the close-window confirmation finished: the window destroys itself.
    void closeRequested();
    void closeFailed(const QString &message);
    // The operator signed out and every controller forgot them; screens drop their caches.
    void signedOut();

private:
    QCoro::Task<void> signOutRevoked(QString refusedToken);
    void setLoading(bool loading);
    void setStarting(bool starting);
    // The form's notice (the titled bar at the bottom) and the matching signal.
    void tellFormOutcome(bool succeeded, const QString &message);
    void countSearch(int delta);

    ServiceRegistry &m_registry;
    ApiClient *m_api;
    SecureStore *m_store;
    UserProvider m_provider;

    QSharedPointer<User> m_user;
    ObservableList<Channel> m_channels;
    ObservableList<Contact> m_contacts;
    bool m_isLoading = false;
    bool m_isClosing = false;
    int m_searchesRunning = 0; // searches may overlap; the last to finish sets the contacts
    bool m_isStarting = false;
    bool m_contactMode = false;
    QVariant m_selectedChannelId; // null: none chosen
    QString m_countryCode = QStringLiteral("55");
    int m_selectedTab = 0;
    quint64 m_signOuts = 0;
    bool m_signingOut = false; // a logout or a revocation is on its way
    QString m_refusedToken;    // the token whose refusal signed the operator out
    QString m_phoneText;
    QString m_searchText;
    QTimer m_debounceTimer;
    std::function<void()> m_debounceAction;
};
