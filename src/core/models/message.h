#pragma once

#include "app/observable.h"
#include "models/location.h"
#include "models/reaction.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVarLengthArray>
#include <QVariant>
#include <memory>
#include <optional>

class JsonObjectView;

// One chat message. Content, status, edited mark, time and reactions are observable; the
// rest is fixed at construction.
//
// Status, edited mark and time live in a small core that a message shares with its clones:
// a clone is a display copy (a quote, a caption) of the same server message, so a status
// change, edit or new time arriving through either must show in both. Each message registers
// itself with its core and a setter notifies every registered message. The content is not
// shared: a clone may show a different text (a caption) without touching the source.
class Message;

// Every message's createdAtChanged, from one object: a list of thousands of messages follows
// their times with one connection instead of one per message.
class MessageTimes : public QObject
{
    Q_OBJECT
public:
    static MessageTimes *instance();
    // Counts the time changes of every message: what was worked out from messages' times is
    // still good while this stands.
    static quint64 revision();

Q_SIGNALS:
    void createdAtChanged(Message *message);
};

class Message : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 id READ id CONSTANT)
    Q_PROPERTY(qint64 chatSessionId READ chatSessionId CONSTANT)
    Q_PROPERTY(QString token READ token CONSTANT)
    Q_PROPERTY(QString from READ from CONSTANT)
    Q_PROPERTY(QString type READ type CONSTANT)
    Q_PROPERTY(bool hasMedia READ hasMedia CONSTANT)
    Q_PROPERTY(bool isForwarded READ isForwarded CONSTANT)
    Q_PROPERTY(bool isStatus READ isStatus CONSTANT)
    Q_PROPERTY(bool isStarred READ isStarred CONSTANT)
    Q_PROPERTY(bool isEdited READ isEdited WRITE setIsEdited NOTIFY isEditedChanged)
    Q_PROPERTY(Message *replyTo READ replyToPtr CONSTANT)
    Q_PROPERTY(bool broadcast READ broadcast CONSTANT)
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)
    Q_PROPERTY(QDateTime createdAt READ createdAt WRITE setCreatedAt NOTIFY createdAtChanged)
    Q_PROPERTY(QDateTime updatedAt READ updatedAt CONSTANT)
    Q_PROPERTY(QVariant costumerId READ costumerIdVariant CONSTANT)
    Q_PROPERTY(QVariant userId READ userIdVariant CONSTANT)
    Q_PROPERTY(QString humanDate READ humanDate CONSTANT)
    Q_PROPERTY(QVariant location READ locationVariant CONSTANT)
    Q_PROPERTY(ObservableListBase *reactions READ reactionsModel CONSTANT)
    // Read this before `reactions`: it does not make the list, so a screen showing thousands of
    // messages makes lists only for those that have reactions.
    Q_PROPERTY(bool hasReactions READ hasReactions NOTIFY hasReactionsChanged)

public:
    // Every field a message is built with; with designated initializers the compiler warns
    // about a field left out, except replyTo, costumerId, userId and location, which may stay
    // empty, and the flags, which default to false. Reactions always start as an empty list.
    struct Fields
    {
        qint64 id = 0;
        qint64 chatSessionId = 0;
        QString token;
        QString from;
        QString type;
        bool hasMedia = false;
        bool isForwarded = false;
        bool isStatus = false;
        bool isStarred = false;
        bool isEdited = false;
        QSharedPointer<Message> replyTo{};
        bool broadcast = false;
        QString message;
        QString status;
        QDateTime createdAt;
        QDateTime updatedAt;
        std::optional<qint64> costumerId{};
        std::optional<qint64> userId{};
        QString humanDate;
        std::optional<Location> location{};
    };

    explicit Message(Fields fields, QObject *parent = nullptr);
    ~Message() override;

    // Throws RecordError; nothing is built when any part of the object is bad.
    static QSharedPointer<Message> fromJson(const QJsonObject &object);
    static QSharedPointer<Message> fromJson(const JsonObjectView &object);

    // Same values; replyTo cloned down the chain; own content; the very same status, edited
    // mark and time as this message; no reactions.
    QSharedPointer<Message> clone() const;

    qint64 id() const { return m_id; }
    qint64 chatSessionId() const { return m_chatSessionId; }
    QString token() const { return m_token; }
    QString from() const { return m_from; }
    QString type() const { return m_type; }
    bool hasMedia() const { return m_hasMedia; }
    bool isForwarded() const { return m_isForwarded; }
    bool isStatus() const { return m_isStatus; }
    bool isStarred() const { return m_isStarred; }
    bool broadcast() const { return m_broadcast; }
    QSharedPointer<Message> replyTo() const { return m_replyTo; }
    Message *replyToPtr() const { return m_replyTo.data(); }
    QDateTime updatedAt() const { return m_updatedAt; }
    std::optional<qint64> costumerId() const;
    std::optional<qint64> userId() const;
    QVariant costumerIdVariant() const;
    QVariant userIdVariant() const;
    QString humanDate() const { return m_humanDate; }
    std::optional<Location> location() const;
    QVariant locationVariant() const;

    QString message() const { return m_message; }
    void setMessage(const QString &message);

    QString status() const;
    void setStatus(const QString &status);

    bool isEdited() const;
    void setIsEdited(bool edited);

    QDateTime createdAt() const;
    // Where the message goes in a conversation's list: its local calendar day (a Julian day;
    // 0 without a valid time), its time in milliseconds since the epoch (0 without one) and
    // its id.
    struct OrderKey
    {
        qint64 day = 0;
        qint64 msecs = 0;
        qint64 id = 0;
    };
    OrderKey orderKey() const;
    // Sets the shared time: clones see it too.
    void setCreatedAt(const QDateTime &createdAt);
    // Gives this message a time of its own (and to clones made from it later); clones made
    // before keep the old one.
    void replaceCreatedAt(const QDateTime &createdAt);

    // Made on first use: most messages never get a reaction and a list model is large.
    ObservableList<Reaction> *reactions() const;
    ObservableListBase *reactionsModel() const { return reactions(); }
    bool hasReactions() const { return m_reactions && !m_reactions->isEmpty(); }

Q_SIGNALS:
    void messageChanged();
    void statusChanged();
    void isEditedChanged();
    void createdAtChanged();
    void hasReactionsChanged();

private:
    struct Core;
    Message(const Message &source, QSharedPointer<Message> replyTo);
    void attach();
    void emitCreatedAtChanged();
    template <typename Signal>
    static void notify(std::shared_ptr<Core> core, std::shared_ptr<Core> Message::*slot, Signal signal);

    qint64 m_id;
    qint64 m_chatSessionId;
    QString m_token;
    QString m_from;
    QString m_type;
    QString m_message;
    QString m_humanDate;
    QSharedPointer<Message> m_replyTo;
    QDateTime m_updatedAt;
    // Kept compact (presence in the bit fields below, the rare location out of line): the
    // message list holds thousands of these.
    qint64 m_costumerId;
    qint64 m_userId;
    std::unique_ptr<const Location> m_location;
    // Status and edited mark come from m_core; the time from m_timeCore, which is m_core until
    // replaceCreatedAt gives this message a time of its own.
    std::shared_ptr<Core> m_core;
    std::shared_ptr<Core> m_timeCore;
    mutable ObservableList<Reaction> *m_reactions = nullptr;
    bool m_hasMedia : 1;
    bool m_isForwarded : 1;
    bool m_isStatus : 1;
    bool m_isStarred : 1;
    bool m_broadcast : 1;
    bool m_hasCostumerId : 1;
    bool m_hasUserId : 1;
    // What hasReactions() last told its readers.
    bool m_hadReactions : 1 = false;
};
