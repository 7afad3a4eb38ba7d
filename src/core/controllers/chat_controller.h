#pragma once

#include "app/observable.h"
#include "app/service_registry.h"
#include "models/contact.h"
#include "models/location.h"
#include "models/message.h"
#include "models/operator.h"
#include "models/session.h"
#include "models/template_message.h"
#include "providers/chat_provider.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QSharedPointer>
#include <QVariantMap>
#include <memory>
#include <optional>

class ActiveSessionsController;
class HoldingSessionsController;

using OperatorList = ObservableList<Operator>;
using ContactList = ObservableList<Contact>;
using TemplateList = ObservableList<QSharedPointer<TemplateMessage>>;

// The open conversation: which session, its messages (inside the session), the message being
// quoted, the loading flags of the conversation screen and the lists its dialogs show. The one
// place where the operator's sends become message records and where the session actions
// update the queues.
class ChatController : public QObject, public Service
{
    Q_OBJECT
    Q_PROPERTY(Session *session READ sessionPtr NOTIFY sessionChanged)
    Q_PROPERTY(bool hasSession READ hasSession NOTIFY sessionChanged)
    Q_PROPERTY(ObservableListBase *messageTemplates READ messageTemplatesModel CONSTANT)
    Q_PROPERTY(ObservableListBase *operators READ operatorsModel CONSTANT)
    Q_PROPERTY(ObservableListBase *contacts READ contactsModel CONSTANT)
    Q_PROPERTY(
        qint64 selectedContactId READ selectedContactId WRITE setSelectedContactId NOTIFY selectedContactIdChanged)
    Q_PROPERTY(bool isSendingContact READ isSendingContact WRITE setIsSendingContact NOTIFY isSendingContactChanged)
    Q_PROPERTY(bool canSendContact READ canSendContact NOTIFY canSendContactChanged)
    Q_PROPERTY(bool chatLoaded READ chatLoaded WRITE setChatLoaded NOTIFY chatLoadedChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY loadErrorChanged)
    Q_PROPERTY(qint64 selectedSessionId READ selectedSessionId NOTIFY selectedSessionIdChanged)
    Q_PROPERTY(bool hasText READ hasText NOTIFY hasTextChanged)
    Q_PROPERTY(Message *replyMessage READ replyMessagePtr NOTIFY replyMessageChanged)
    Q_PROPERTY(bool desktopLayout READ desktopLayout WRITE setDesktopLayout NOTIFY desktopLayoutChanged)
    Q_PROPERTY(qint64 fetchingSessionId READ fetchingSessionId NOTIFY fetchingSessionIdChanged)
    Q_PROPERTY(QString draft READ draft NOTIFY sessionChanged)
    Q_PROPERTY(bool isActing READ isActing NOTIFY isActingChanged)
    Q_PROPERTY(bool isAddingContact READ isAddingContact NOTIFY isAddingContactChanged)
    Q_PROPERTY(bool isLoadingOperators READ isLoadingOperators NOTIFY isLoadingOperatorsChanged)
    Q_PROPERTY(bool isLoadingTemplates READ isLoadingTemplates NOTIFY isLoadingTemplatesChanged)
    Q_PROPERTY(bool isLoadingContacts READ isLoadingContacts NOTIFY isLoadingContactsChanged)
    Q_PROPERTY(QVariantMap sendErrors READ sendErrors NOTIFY sendErrorsChanged)

public:
    // Shown (with a retry) when the open session could not be fetched.
    static const QString loadFailedMessage; // "Não foi possível carregar a conversa."
    // What the session dialogs show once the server has answered.
    static const QString transferSucceededMessage; // "Atendimento transferido com sucesso!"
    static const QString transferFailedMessage;    // "Não foi possível transferir o atendimento."
    static const QString holdSucceededMessage;     // "Sessão Pausada com sucesso."
    static const QString holdFailedMessage;        // "Não foi possível pausar o atendimento."
    static const QString finishSucceededMessage;   // "Sessão finalizada com sucesso."
    static const QString finishFailedMessage;      // "Não foi possível finalizar o atendimento."
    static const QString contactAddedMessage;      // "Contato adicionado à agenda!"
    static const QString contactFailedMessage;     // "Falha ao adicionar contato."
    static constexpr int kTransferNoticeMs = 4000;

    // Looks up ActiveSessionsController, HoldingSessionsController and ApiClient now.
    explicit ChatController(ServiceRegistry &registry, QObject *parent = nullptr);

    // --- state
    QSharedPointer<Session> session() const { return m_session; }
    Session *sessionPtr() const { return m_session.data(); }
    bool hasSession() const { return !m_session.isNull(); }
    // Puts a session into the holder (the session list does this when the operator picks one;
    // null leaves no holder). Always notifies. The composer's state belongs to its
    // conversation: moving to another session puts the reply being written aside with the one
    // it was written in, brings back the new session's own (and its draft's hasText), and
    // clears a failed load's error.
    void setSession(QSharedPointer<Session> session);
    Q_INVOKABLE void openSession(Session *session); // the screen's form of setSession

    TemplateList *messageTemplates() const { return m_templates; }
    ObservableListBase *messageTemplatesModel() const { return m_templates; }
    OperatorList *operators() const { return m_operators; }
    ObservableListBase *operatorsModel() const { return m_operators; }
    ContactList *contacts() const { return m_contacts; }
    ObservableListBase *contactsModel() const { return m_contacts; }

    qint64 selectedContactId() const { return m_selectedContactId; }
    void setSelectedContactId(qint64 id);
    bool isSendingContact() const { return m_isSendingContact; }
    // A contact is chosen, is still in the address book, and none is being sent.
    bool canSendContact() const;
    // The contact picker opens: nothing chosen (a choice made in another conversation must not
    // be sent here), and the address book loaded again.
    Q_INVOKABLE void openContactPicker();
    void setIsSendingContact(bool value);
    bool chatLoaded() const { return m_chatLoaded; }
    void setChatLoaded(bool value);
    bool isLoading() const { return m_isLoading; }
    // Empty unless the last fetch of the open session failed.
    QString loadError() const { return m_loadError; }
    qint64 selectedSessionId() const { return m_selectedSessionId; }
    void setSelectedSessionId(qint64 id);
    // The session whose fetch is the one that counts now; 0 when none runs.
    qint64 fetchingSessionId() const { return m_isLoading ? m_fetchingSessionId : 0; }
    // What the operator has written and not sent in the open session; kept per session, so
    // another conversation, a layout change or a new composer finds it again, and in the
    // registry's DraftStore (when there is one), so a restart does too.
    QString draft() const;
    Q_INVOKABLE void setDraft(const QString &text);
    // Forgets everything of the operator who signed out: the open conversation, replies,
    // drafts, lists, and any fetch still running.
    void clearForSignOut();
    bool hasText() const { return m_hasText; }
    QSharedPointer<Message> replyMessage() const { return m_replyMessage; }
    Message *replyMessagePtr() const { return m_replyMessage.data(); }
    // Whether the window is in its wide layout (wider than 799 logical pixels); set by the
    // window, true until then.
    bool desktopLayout() const { return m_desktopLayout; }
    void setDesktopLayout(bool value);

    // --- opening and closing
    // Fetches the session and makes it the open one. On failure the loading state ends with
    // loadError set (the screen offers a retry) and the error is passed on.
    QCoro::Task<QSharedPointer<Session>> getChat(qint64 sessionId);
    // Starts getChat without waiting (screens); the failure is already in loadError.
    Q_INVOKABLE void loadChat(qint64 sessionId);
    // After the realtime connection was away: fetches the open session and merges what came
    // meanwhile (new messages, statuses, edits) into the one on screen; a session that ended
    // meanwhile is closed. Failures are thrown and change nothing.
    QCoro::Task<void> resyncOpenConversation();
    // Fetches the session in the holder again after a failure.
    Q_INVOKABLE void retryChat();
    Q_INVOKABLE void resetChat();
    Q_INVOKABLE void clearChatDependingOnPlatform();
    // The menu's "Fechar conversa": no server call; the conversation is cleared and its
    // narrow page left.
    Q_INVOKABLE void closeConversation();
    // When that session is the open one (and only then): leaves its narrow page, whatever
    // stands above it, and clears the conversation. A session action's answer and the
    // server's event about it both call this, in either order. True when it was open.
    bool closeConversationOf(qint64 sessionId);
    static QSharedPointer<Session> getNullSession();

    // --- messages
    // Appends to the open session, updates the same session in the active list, and asks the
    // message list to jump to the end 100 ms later.
    void addMessage(const QSharedPointer<Message> &message);
    // Each completes once the echo is appended; failures are thrown (see the texts below) and
    // then neither echo nor change of replyMessage happens. Arguments are taken by value:
    // callers need not keep them alive while the send runs.
    QCoro::Task<void> sendMessage(QString text); // "Erro ao enviar mensagem."
    QCoro::Task<void> sendAudioMessage(QString filePath, qint64 sessionId);
    QCoro::Task<void> sendRecordedAudioMessage(QString filePath, qint64 sessionId);
    QCoro::Task<void> sendDocument(QString filePath, qint64 sessionId);
    QCoro::Task<void> sendLocation(qint64 sessionId, qint64 locationId); // "Falha ao enviar localização."
    QCoro::Task<void> sendContact(qint64 sessionId, qint64 contactId);   // "Falha ao enviar contato."
    // The composer's send. The text shows at once as a pending bubble (status "0") in the
    // session it was written in, and the reply being written goes with it. When the server
    // takes it the bubble becomes the server's message; when it refuses, the bubble stays as
    // a failed one (status "-1", its reason in sendErrors) and sendFailed reports it. When no
    // answer came (the outcome is unknown) the conversation is fetched again first: a message
    // the server did store counts as sent, so a retry never sends it twice.
    Q_INVOKABLE void submitMessage(const QString &text);
    // A failed bubble's "Tentar novamente": sends the same text (and quote) once more. False
    // when the message is not a failed send (a second click while it runs does nothing).
    Q_INVOKABLE bool retrySend(Message *failed);
    // A failed bubble's "Descartar": the bubble goes and nothing is sent.
    Q_INVOKABLE bool discardSend(Message *failed);
    // The failed sends' reasons, by their bubble's token.
    QVariantMap sendErrors() const;
    // A realtime message that is one of the operator's texts still on its way (same session
    // and content, new to the conversation) settles that send; true when it did, and the
    // caller adds nothing.
    bool absorbOwnEcho(const QSharedPointer<Message> &message);
    // Sends that have not been settled (pending, being checked or failed), every session.
    int unsettledSends() const { return int(m_outbox.size()); }
    // The audio and document sheets' sends without waiting: each ends in fileSendFinished for
    // that file, with the error's text when it failed (empty when sent). Its upload reports
    // its progress through uploadProgress.
    Q_INVOKABLE void startSendAudio(const QString &filePath, qint64 sessionId);
    Q_INVOKABLE void startSendDocument(const QString &filePath, qint64 sessionId);
    // The recorder's send: starts sendRecordedAudioMessage. The voice note shows at once as a
    // pending bubble and, like a text, stays as a failed one (with its file kept for a retry)
    // when it does not go; a failure is also reported through recordedAudioFailed ("Erro ao
    // enviar áudio: " and the reason).
    void submitRecordedAudio(const QString &filePath, qint64 sessionId);

    Q_INVOKABLE void startReply(Message *message);
    void startReply(const QSharedPointer<Message> &message);
    Q_INVOKABLE void cancelReply();
    Q_INVOKABLE void onTextChanged(const QString &text);
    // The address book that contact cards (and the contact picker) read: the contact search with
    // no filter. Only the newest load's answer is kept; one that arrives after a sign-out is dropped.
    QCoro::Task<void> loadContacts();
    Q_INVOKABLE void refreshContacts();
    bool isLoadingContacts() const { return m_contactLoads > 0; }
    // The contact with that id, or the placeholder "Contato não encontrado".
    Contact getContactById(qint64 id) const;
    Q_INVOKABLE QVariant contactById(qint64 id) const { return QVariant::fromValue(getContactById(id)); }

    // --- lists for dialogs and pickers (failures are passed on)
    QCoro::Task<void> getOperators();
    QCoro::Task<void> getOperatorsManager();
    QCoro::Task<QList<Location>> getLocations();
    // "Erro ao buscar templates: " + body when the status is not 200. Holds isLoadingTemplates
    // (not isLoading: the conversation stays on screen); the newest search's answer wins.
    QCoro::Task<void> getModelMessages(QString search);
    bool isLoadingTemplates() const { return m_templateLoads > 0; }

    // --- the pickers' forms for screens
    // Sends the chosen contact (selectedContactId) unless canSendContact is false; holds
    // isSendingContact meanwhile and ends in contactSendFinished.
    Q_INVOKABLE void startSendContact(qint64 sessionId);
    // Starts a fetch of the saved places and returns its ticket; locationsLoaded answers it.
    Q_INVOKABLE int loadLocations();
    Q_INVOKABLE void startSendLocation(qint64 sessionId, qint64 locationId);
    // Starts getModelMessages; a failure is logged and leaves the list.
    Q_INVOKABLE void loadTemplates(const QString &search);
    // The template sheet opens: the whole list again, and searches typed in an earlier sheet dropped.
    Q_INVOKABLE void openTemplatePicker();
    // The template search field: the search runs once typing has paused (the account's debounce).
    Q_INVOKABLE void searchTemplatesDebounced(const QString &search);
    // A template's text with "{NOME}" as the open customer's name ("Cliente" with none open).
    Q_INVOKABLE QString fillTemplate(const QString &text) const;

    // --- session actions: false when the server said no ("success" false); throw when the
    // answer has no boolean "success".
    QCoro::Task<bool> transferChat(qint64 sessionId, qint64 operatorId);
    QCoro::Task<bool> putOnHold(qint64 sessionId);
    QCoro::Task<bool> finishChat(qint64 sessionId);
    // "Erro ao adicionar contato: " + the answer's "message" when "success" is not true.
    QCoro::Task<void> addAsContact(QString additionalData, QString costumerToken, QString name, QString nickname);

    // The dialogs' forms: each starts its operation unless one of its kind runs, keeps the
    // dialog (overlay dialogId, -1 for none) from being dismissed meanwhile, and when the
    // server has answered emits the outcome and, on success only, closes that dialog. A
    // failure changes nothing; an ended session shows "hold" while its end runs and gets its
    // status back when the end fails.
    Q_INVOKABLE void startTransfer(qint64 sessionId, qint64 operatorId, int dialogId);
    Q_INVOKABLE void startPutOnHold(qint64 sessionId, int dialogId);
    Q_INVOKABLE void startFinish(qint64 sessionId, int dialogId);
    Q_INVOKABLE void startAddContact(const QString &additionalData, const QString &costumerToken, const QString &name,
                                     const QString &nickname, int dialogId);
    // Starts getOperators; a failure leaves the list as it was.
    Q_INVOKABLE void loadOperators();
    bool isActing() const { return m_isActing; }
    bool isAddingContact() const { return m_isAddingContact; }
    bool isLoadingOperators() const { return m_operatorLoads > 0; }

    ChatProvider &provider() { return m_provider; }

Q_SIGNALS:
    void sessionChanged();
    void selectedContactIdChanged();
    void isSendingContactChanged();
    void canSendContactChanged();
    void chatLoadedChanged();
    void isLoadingChanged();
    void fetchingSessionIdChanged();
    void loadErrorChanged();
    void selectedSessionIdChanged();
    void hasTextChanged();
    void replyMessageChanged();
    void desktopLayoutChanged();
    // A session was fetched and opened: the realtime controller listens to its own events.
    void sessionOpened(qint64 sessionId);
    // The message list jumps to this row (the last message), if it is shown.
    void jumpToMessage(int row);
    // A text send failed; text is what the operator had written in that session (0: none
    // was open). Its bubble stays, failed, with a retry.
    void sendFailed(const QString &text, const QString &message, qint64 sessionId);
    void sendErrorsChanged();
    // submitRecordedAudio failed; the window shows message in its bar.
    void recordedAudioFailed(const QString &message, qint64 sessionId);
    void isActingChanged();
    void isAddingContactChanged();
    void isLoadingOperatorsChanged();
    void isLoadingTemplatesChanged();
    void isLoadingContactsChanged();
    // The pickers' outcomes: error is empty when it went through.
    void contactSendFinished(const QString &error);
    void locationSendFinished(const QString &error);
    void locationsLoaded(int ticket, const QVariantList &locations, const QString &error);
    // A transfer, hold or end started by a dialog has its answer; message is what to show.
    void sessionActionFinished(qint64 sessionId, bool succeeded, const QString &message, int durationMs);
    void contactAddFinished(bool succeeded, const QString &message);
    void fileSendFinished(const QString &filePath, const QString &error);
    // An upload's bytes sent of its total, named by its file.
    void uploadProgress(const QString &filePath, qint64 sent, qint64 total);

private:
    void setIsLoading(bool value);
    // The message list goes to the open conversation's last row 100 ms later, if it is shown.
    void jumpToNewestSoon();
    void countTemplateLoad(int delta);
    void countContactLoad(int delta);
    QCoro::Task<void> collectLocations(std::shared_ptr<QVariantList> into);
    void setLoadError(const QString &text);
    void setReplyMessage(QSharedPointer<Message> message);
    void runFileSend(QCoro::Task<void> send, const QString &filePath, const QString &logPrefix);
    QSharedPointer<Message> replyClone() const;
    std::optional<qint64> replyId() const;
    void finishReply();
    QString operatorName() const;
    enum class SessionAction { Transfer, PutOnHold, Finish };
    void startSessionAction(SessionAction action, qint64 sessionId, qint64 operatorId, int dialogId);
    // Each object holding an ended session, with the status it had.
    using StatusesBefore = QList<QPair<QSharedPointer<Session>, QString>>;
    QCoro::Task<void> runSessionAction(SessionAction action, qint64 sessionId, qint64 operatorId, int dialogId,
                                       StatusesBefore ended);
    QCoro::Task<void> runAddContact(QString additionalData, QString costumerToken, QString name, QString nickname,
                                    int dialogId);
    void setOverlayDismissable(int dialogId, bool dismissable);
    void closeOverlay(int dialogId);
    void leaveChatPage();
    void setActing(bool value);
    void setAddingContact(bool value);
    qint64 openId() const { return m_session ? m_session->id() : 0; }
    // Appends to that session (the open one or another listed one) and moves its row.
    void appendTo(const QSharedPointer<Session> &session, const QSharedPointer<Message> &message);
    // A send from that session succeeded: its reply is done, wherever the operator is now.
    void finishReplyOf(qint64 sessionId);

    // The pending and failed text sends.
    struct Outgoing
    {
        QSharedPointer<Message> bubble;
        qint64 sessionId = 0;
        QString text;
        std::optional<qint64> quotedId;
        QString error;         // empty while it runs
        QSet<qint64> knownIds; // the conversation's messages when it was first sent
        QWeakPointer<Session> writtenIn;
        enum class Kind { Text, Voice, AudioFile, Document, Location, Contact } kind = Kind::Text;
        QString filePath;    // what a file's send uploads (kept for a retry)
        qint64 recordId = 0; // the place or contact a card's send names
    };
    // A file's or card's send through the outbox: a line of text ("🎤 Mensagem de voz",
    // "🎵 name", "📎 name", "📍 Localização", "👤 Contato") stands for it until the server has it.
    QCoro::Task<void> sendFile(Outgoing::Kind kind, QString filePath, qint64 sessionId, qint64 recordId = 0);
    // Puts the bubble into the session it belongs to and starts tracking it.
    void enqueue(const QString &token, Outgoing sent, const QSharedPointer<Session> &holder);
    // One attempt; reason (when given) gets the failure's text.
    QCoro::Task<void> deliver(QString token, QString *reason);
    QCoro::Task<QSharedPointer<Message>> findDelivered(Outgoing sent);
    // The server's message a send made, from its answer.
    QSharedPointer<Message> deliveredAs(const Outgoing &sent, qint64 id, const SentMessage &file) const;
    // Where the bubble stands now: the open session or the listed one.
    QSharedPointer<Session> holderOf(const Outgoing &sent) const;
    void settle(const QString &token, const QSharedPointer<Message> &delivered);
    void failSend(const QString &token, const QString &reason);
    // A fetched conversation takes the unsettled bubbles of its session again.
    void keepUnsettled(const QSharedPointer<Session> &fetched) const;
    void forgetOutbox();
    void mergeMessages(Session &open, const Session &fetched);
    void loadDrafts();
    void saveDrafts();

    ServiceRegistry &m_registry;
    ChatProvider m_provider;
    ActiveSessionsController *m_active;
    HoldingSessionsController *m_holding;
    QSharedPointer<Session> m_session;
    TemplateList *m_templates;
    OperatorList *m_operators;
    ContactList *m_contacts;
    quint64 m_contactsGeneration = 0;
    quint64 m_templatesGeneration = 0;
    int m_templateLoads = 0;
    quint64 m_templatePickerOpenings = 0;
    int m_contactLoads = 0;
    int m_locationTickets = 0;
    QSharedPointer<Message> m_replyMessage;
    QString m_loadError;
    qint64 m_selectedContactId = 0;
    qint64 m_selectedSessionId = 0;
    bool m_isSendingContact = false;
    bool m_chatLoaded = false;
    bool m_isLoading = false;
    bool m_hasText = false;
    bool m_desktopLayout = true;
    bool m_isActing = false;
    bool m_isAddingContact = false;
    int m_operatorLoads = 0;
    quint64 m_fetchGeneration = 0;
    qint64 m_fetchingSessionId = 0;
    QHash<qint64, QSharedPointer<Message>> m_asideReplies;
    QHash<qint64, QString> m_drafts;
    qint64 m_draftsOperator = 0;
    QHash<QString, Outgoing> m_outbox;
    quint64 m_outboxTokens = 0;
};
