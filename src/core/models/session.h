#pragma once

#include "app/observable.h"
#include "models/costumer.h"
#include "models/message.h"
#include "models/tag.h"

#include <QJsonObject>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <optional>

class JsonObjectView;

// One customer conversation. A session is shared: the one open in the conversation is the
// same object as the one in the active list or a department queue.
class Session : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 id READ id CONSTANT)
    Q_PROPERTY(Costumer *costumer READ costumerPtr NOTIFY costumerChanged)
    Q_PROPERTY(qint64 departmentId READ departmentId CONSTANT)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)
    Q_PROPERTY(bool hasNewMessages READ hasNewMessages WRITE setHasNewMessages NOTIFY hasNewMessagesChanged)
    Q_PROPERTY(QString createdAt READ createdAt CONSTANT)
    Q_PROPERTY(bool isContact READ isContact WRITE setIsContact NOTIFY isContactChanged)
    // No value reads as false.
    Q_PROPERTY(bool gptPermission READ gptPermissionOrFalse NOTIFY gptPermissionChanged)
    Q_PROPERTY(Message *lastMessage READ lastMessagePtr NOTIFY lastMessageChanged)
    Q_PROPERTY(bool hasLastMessage READ hasLastMessage NOTIFY lastMessageChanged)
    Q_PROPERTY(ObservableListBase *tags READ tagsModel CONSTANT)
    Q_PROPERTY(ObservableListBase *messages READ messagesModel CONSTANT)
    Q_PROPERTY(bool isFixed READ isFixed WRITE setIsFixed NOTIFY isFixedChanged)

public:
    // Every field but tags and messages, which start empty. Only gptPermission may be left
    // out (the compiler warns about other texts and pointers left out of a designated
    // initializer); a null costumer is replaced by the placeholder.
    struct Fields
    {
        qint64 id = 0;
        QSharedPointer<Costumer> costumer;
        qint64 departmentId = 0;
        QString status;
        bool hasNewMessages = false;
        QString createdAt; // the server's ISO 8601 text
        bool isContact = false;
        std::optional<bool> gptPermission{};
        QSharedPointer<Message> lastMessage;
        bool isFixed = false;
    };

    explicit Session(Fields fields, QObject *parent = nullptr);
    // Empties the customer and last-message holders before their objects go, so a screen
    // binding woken by their destruction reads no customer or message rather than a dying one.
    ~Session() override;

    // Throws RecordError; a bad nested customer, message or tag fails the whole session.
    static QSharedPointer<Session> fromJson(const QJsonObject &object);
    static QSharedPointer<Session> fromJson(const JsonObjectView &object);

    qint64 id() const { return m_id; }
    QSharedPointer<Costumer> costumer() const { return m_costumer; }
    Costumer *costumerPtr() const { return m_costumer.data(); }
    void setCostumer(QSharedPointer<Costumer> costumer);
    qint64 departmentId() const { return m_departmentId; }
    QString status() const { return m_status; }
    void setStatus(const QString &status);
    bool hasNewMessages() const { return m_hasNewMessages; }
    void setHasNewMessages(bool value);
    QString createdAt() const { return m_createdAt; }
    bool isContact() const { return m_isContact; }
    void setIsContact(bool value);
    std::optional<bool> gptPermission() const { return m_gptPermission; }
    bool gptPermissionOrFalse() const { return m_gptPermission.value_or(false); }
    void setGptPermission(std::optional<bool> value);
    QSharedPointer<Message> lastMessage() const { return m_lastMessage; }
    Message *lastMessagePtr() const { return m_lastMessage.data(); }
    bool hasLastMessage() const { return !m_lastMessage.isNull(); }
    // The last message's id (ids never change), or nothing without one.
    std::optional<qint64> lastMessageId() const
    {
        return m_hasLastMessage ? std::optional<qint64>(m_lastMessageId) : std::nullopt;
    }
    void setLastMessage(QSharedPointer<Message> message);
    ObservableList<Tag> *tags() const { return m_tags; }
    ObservableListBase *tagsModel() const { return m_tags; }
    ObservableList<QSharedPointer<Message>> *messages() const { return m_messages; }
    ObservableListBase *messagesModel() const { return m_messages; }
    // Every message's order key, row for row with messages(). Worked out when the messages
    // arrive (while they are fresh in memory), so that a long conversation's screen sorts it
    // from one array rather than reading every message; worked out again here after the list
    // or any message's time has changed.
    const QList<Message::OrderKey> &messageOrderKeys() const;
    bool isFixed() const { return m_isFixed; }
    void setIsFixed(bool value);

Q_SIGNALS:
    void costumerChanged();
    void statusChanged();
    void hasNewMessagesChanged();
    void isContactChanged();
    void gptPermissionChanged();
    void lastMessageChanged();
    void isFixedChanged();

private:
    qint64 m_id;
    QSharedPointer<Costumer> m_costumer;
    qint64 m_departmentId;
    QString m_status;
    QString m_createdAt;
    QSharedPointer<Message> m_lastMessage;
    ObservableList<Tag> *m_tags;
    ObservableList<QSharedPointer<Message>> *m_messages;
    mutable QList<Message::OrderKey> m_orderKeys;
    // The list's revision and the messages' times the keys were worked out for.
    mutable quint64 m_orderKeysRevision = ~quint64(0);
    mutable quint64 m_orderKeysTimes = ~quint64(0);
    std::optional<bool> m_gptPermission;
    bool m_hasNewMessages;
    bool m_isContact;
    bool m_isFixed;
    // Copies of the last message's presence and id beside the pinned flag: the active list's
    // ordering reads them for every session on every new message, one cache line apiece.
    bool m_hasLastMessage;
    qint64 m_lastMessageId;
};
