#pragma once

#include "app/observable.h"
#include "app/service_registry.h"
#include "models/channel.h"
#include "models/contact.h"
#include "models/schedule_message.h"
#include "providers/schedule_message_provider.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <memory>
#include <optional>

class ChatController;
class UserController;

using ScheduleMessageList = ObservableList<ScheduleMessage>;

// Scheduled messages: the list the dialogs show (all of them, or one customer's) and the
// state of the scheduling form, which outlives the dialogs. Every server operation holds
// isLoading while it runs and, when it fails, logs "<operation prefix><error>" and passes the
// error on for the dialog to show.
class ScheduleMessageController : public QObject, public Service
{
    Q_OBJECT
    Q_PROPERTY(ObservableListBase *scheduledMessages READ scheduledMessagesModel CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)
    Q_PROPERTY(QString scheduledAt READ scheduledAt WRITE setScheduledAt NOTIFY scheduledAtChanged)
    Q_PROPERTY(QString costumerToken READ costumerToken WRITE setCostumerToken NOTIFY costumerTokenChanged)
    Q_PROPERTY(qint64 contactId READ contactId WRITE setContactId NOTIFY contactIdChanged)
    Q_PROPERTY(qint64 transferredOperatorId READ transferredOperatorId WRITE setTransferredOperatorId NOTIFY
                   transferredOperatorIdChanged)
    Q_PROPERTY(bool isDataLoaded READ isDataLoaded WRITE setIsDataLoaded NOTIFY isDataLoadedChanged)
    Q_PROPERTY(ObservableListBase *channels READ channelsModel CONSTANT)
    Q_PROPERTY(QString transferTargetName READ transferTargetName NOTIFY transferTargetNameChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY isSavingChanged)
    Q_PROPERTY(bool isDeleting READ isDeleting NOTIFY isDeletingChanged)
    // The form's input fields: the screen reads them when it is built and writes them as the
    // operator types; nobody watches them.
    Q_PROPERTY(QString messageField MEMBER m_messageField)
    Q_PROPERTY(QString dateField MEMBER m_dateField)
    Q_PROPERTY(QString phoneField MEMBER m_phoneField)
    Q_PROPERTY(QString contactSearchField MEMBER m_contactSearchField)

public:
    static const QString localDateTimeFormat; // "yyyy-MM-dd HH:mm:ss.zzz", the form of scheduledAt
    static const QString dateFieldFormat;     // "dd/MM/yyyy HH:mm"
    // The form's notices.
    static const QString formIncompleteMessage; // "Preencha todos os campos antes de agendar!"
    static const QString createdMessage;        // "Mensagem agendada com sucesso!"
    static const QString updatedMessage;        // "Mensagem atualizada com sucesso!"
    static const QString createFailedMessage;   // "Não foi possível agendar a mensagem."
    static const QString updateFailedMessage;   // "Não foi possível atualizar a mensagem."
    static const QString pastTimeMessage;       // a time gone by the moment of saving
    static const QString deletedMessage;        // "Mensagem agendada excluída com sucesso."
    static const QString deleteFailedMessage;   // a deletion the server refused
    static const QString noTransferText;        // "Não Transferir"

    // Finds the ApiClient; the account and conversation controllers are looked up when used.
    explicit ScheduleMessageController(ServiceRegistry &registry, QObject *parent = nullptr);

    // Start hook: copies the account's channels and starts getOperators without waiting (a
    // failure is logged).
    void onInit() override;
    Q_INVOKABLE void fetchChannels();
    // Fills ChatController's operators with the managers list; failures are passed on.
    QCoro::Task<void> getOperators();

    QCoro::Task<void> fetchScheduledMessages();
    QCoro::Task<void> fetchScheduledMessagesByCostumer(const QString &costumerToken);
    // Sends the record the form map describes (id 0, "scheduled_at" read as a date-time); a
    // map that does not make a record fails before anything is sent. The list is not changed.
    QCoro::Task<void> createScheduledMessage(const QJsonObject &form);
    // Send the map as it is. The list is not changed.
    QCoro::Task<void> updateScheduledMessage(qint64 id, const QJsonObject &form);
    QCoro::Task<void> apiUpdateScheduledMessage(qint64 id, const QJsonObject &form);
    // Throws "Erro ao deletar a mensagem: " + body for a status other than 200.
    QCoro::Task<void> deleteScheduledMessage(qint64 id);
    Q_INVOKABLE void removeMessageLocally(qint64 id);

    // Attaches the author and the transfer target from the operators known now; the
    // placeholder operator stands for one that is not known.
    static void setUserAndOperator(ScheduleMessage &record, const QList<Operator> &operators);

    // --- the form
    // Fills the form from the record once; later calls before a reset keep what is there.
    void loadDataFromMessage(const std::optional<ScheduleMessage> &record);
    // The screen's form: a ScheduleMessage in a QVariant, or nothing.
    Q_INVOKABLE void loadDataFromRecord(const QVariant &record);
    Q_INVOKABLE void resetFields();
    Q_INVOKABLE void resetOperatorSelection();
    // After a successful save and on "Cancelar": both resets and isDataLoaded cleared.
    Q_INVOKABLE void clearForm();
    // A date-time chosen in the picker: scheduledAt and the date field.
    Q_INVOKABLE void setScheduledDateTime(const QDateTime &chosen);
    // A contact tapped in the general form: its token's digits go to the phone field, its id
    // to contactId, and the account controller's form goes back to phone mode.
    Q_INVOKABLE void pickContact(const QString &token, qint64 contactId);
    // Channel (UserController.selectedChannelId), date and message are all set.
    Q_INVOKABLE bool isFormComplete() const;
    // What the transfer box reads: the name of the known operator with transferredOperatorId,
    // otherwise noTransferText.
    QString transferTargetName() const;
    // The maps the forms send. The general form: no session, the customer typed or picked;
    // the conversation form: the open session and its customer, never a contact.
    Q_INVOKABLE QJsonObject generalFormMap() const;
    Q_INVOKABLE QJsonObject sessionFormMap() const;

    // --- the screens' forms (failures are logged, never passed on)
    // The list of all messages: the operators asked for (not awaited), then the messages.
    Q_INVOKABLE void loadAllScheduled();
    Q_INVOKABLE void loadScheduledFor(const QString &costumerToken);
    // Saves the form: the conversation form (forSession) or the general one, creating a message
    // or editing `record` (a ScheduleMessage, or nothing). An incomplete form is refused before
    // any call. On success the form (overlay formId) closes, the matching list is fetched again
    // and the form is cleared; saveFinished tells the outcome either way.
    Q_INVOKABLE void startSave(bool forSession, const QVariant &record, int formId);
    // Deletes the record; on success the alert (overlay alertId) closes. deleteFinished tells.
    Q_INVOKABLE void startDelete(qint64 id, int alertId);
    bool isSaving() const { return m_isSaving; }
    bool isDeleting() const { return m_isDeleting; }

    // --- state
    ScheduleMessageList *scheduledMessages() const { return m_scheduledMessages; }
    ObservableListBase *scheduledMessagesModel() const { return m_scheduledMessages; }
    ObservableList<Channel> *channels() const { return m_channels; }
    ObservableListBase *channelsModel() const { return m_channels; }
    bool isLoading() const { return m_isLoading; }
    QString message() const { return m_message; }
    void setMessage(const QString &text);
    QString scheduledAt() const { return m_scheduledAt; }
    void setScheduledAt(const QString &text);
    QString costumerToken() const { return m_costumerToken; }
    void setCostumerToken(const QString &token);
    qint64 contactId() const { return m_contactId; }
    void setContactId(qint64 id);
    qint64 transferredOperatorId() const { return m_transferredOperatorId; }
    void setTransferredOperatorId(qint64 id);
    bool isDataLoaded() const { return m_isDataLoaded; }
    void setIsDataLoaded(bool value);
    QString messageField() const { return m_messageField; }
    void setMessageField(const QString &text) { m_messageField = text; }
    QString dateField() const { return m_dateField; }
    void setDateField(const QString &text) { m_dateField = text; }
    QString phoneField() const { return m_phoneField; }
    void setPhoneField(const QString &text) { m_phoneField = text; }
    QString contactSearchField() const { return m_contactSearchField; }
    void setContactSearchField(const QString &text) { m_contactSearchField = text; }

Q_SIGNALS:
    void isLoadingChanged();
    void messageChanged();
    void scheduledAtChanged();
    void costumerTokenChanged();
    void contactIdChanged();
    void transferredOperatorIdChanged();
    void isDataLoadedChanged();
    void isSavingChanged();
    void transferTargetNameChanged();
    void isDeletingChanged();
    // The form's notice: "Sucesso" with message on success, "Erro" with it otherwise.
    void saveFinished(bool succeeded, const QString &message);
    void deleteFinished(bool succeeded, const QString &message);

private:
    void setLoading(bool loading);
    void countBusy(int delta);
    // The company's operators as the conversation holds them, and the operator logged in.
    QList<Operator> knownOperators() const;
    // Names the listed records again from the operators known now: the list may have come
    // before the operators or the operator logged in.
    void resolveListedOperators();
    QJsonObject formMap(const QJsonValue &sessionId, const QString &costumerToken, const QJsonValue &contactId) const;
    void replaceList(QList<ScheduleMessage> records);
    QCoro::Task<void> save(bool forSession, std::optional<ScheduleMessage> record, QJsonObject form,
                           std::shared_ptr<bool> saved);
    QCoro::Task<void> deleteAndMark(qint64 id, std::shared_ptr<bool> deleted);
    void setSaving(bool value);
    void setDeleting(bool value);
    void closeOverlay(int id);

    ServiceRegistry &m_registry;
    ScheduleMessageProvider m_provider;
    ScheduleMessageList *m_scheduledMessages;
    ObservableList<Channel> *m_channels;
    bool m_isLoading = false;
    QString m_message;
    QString m_scheduledAt;
    QString m_costumerToken;
    qint64 m_contactId = 0;
    qint64 m_transferredOperatorId = 0;
    bool m_isDataLoaded = false;
    bool m_watchingOperators = false;
    int m_busyCount = 0;
    bool m_isSaving = false;
    bool m_isDeleting = false;
    QString m_messageField;
    QString m_dateField;
    QString m_phoneField;
    QString m_contactSearchField;
};
