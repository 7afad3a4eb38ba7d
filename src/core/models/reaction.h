#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>

class JsonObjectView;

// One emoji reaction to a message, by the customer or by an operator.
struct Reaction
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(qint64 chatMessageId MEMBER chatMessageId)
    Q_PROPERTY(QVariant userId READ userIdVariant)
    Q_PROPERTY(QVariant costumerId READ costumerIdVariant)
    Q_PROPERTY(QString token MEMBER token)
    Q_PROPERTY(QString reaction MEMBER reaction)
public:
    qint64 id = 0;
    qint64 chatMessageId = 0;
    std::optional<qint64> userId;
    std::optional<qint64> costumerId;
    QString token;
    QString reaction;

    // The server sends the customer's id as "customer_id".
    static Reaction fromJson(const QJsonObject &object);
    static Reaction fromJson(const JsonObjectView &object);
    // Keys "id", "chat_message_id", "token", "reaction", "costumer_id", "user_id", in this order;
    // the customer's id goes out as "costumer_id".
    QByteArray toJson() const;
    QJsonObject toJsonObject() const;

    QVariant userIdVariant() const { return userId ? QVariant(*userId) : QVariant(); }
    QVariant costumerIdVariant() const { return costumerId ? QVariant(*costumerId) : QVariant(); }
};
Q_DECLARE_METATYPE(Reaction)
