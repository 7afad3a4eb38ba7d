#pragma once

#include "models/operator.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>

class JsonObjectView;

// A text message the server will send to a customer at a later time.
struct ScheduleMessage
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QVariant sessionId READ sessionIdVariant)
    Q_PROPERTY(qint64 userId MEMBER userId)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(QDateTime scheduledAt MEMBER scheduledAt)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(QString messageType MEMBER messageType)
    Q_PROPERTY(QString costumerToken MEMBER costumerToken)
    Q_PROPERTY(qint64 channelId MEMBER channelId)
    Q_PROPERTY(QVariant contactId READ contactIdVariant)
    Q_PROPERTY(QVariant transferredOperatorId READ transferredOperatorIdVariant)
    Q_PROPERTY(QString costumerName MEMBER costumerName)
    Q_PROPERTY(QVariant userOperator READ userOperatorVariant)
    Q_PROPERTY(QVariant transferredOperator READ transferredOperatorVariant)
public:
    qint64 id = 0;
    std::optional<qint64> sessionId;
    qint64 userId = 0;
    QString message;
    QDateTime scheduledAt; // UTC when the text named a zone, else local time
    QString status;
    QString messageType;
    QString costumerToken;
    qint64 channelId = 0;
    std::optional<qint64> contactId;
    std::optional<qint64> transferredOperatorId;
    QString costumerName; // read only, never written back
    // Attached by the client after loading, from the operators it knows.
    std::optional<Operator> userOperator;
    std::optional<Operator> transferredOperator;

    // Throws RecordError. A missing "costumer_name" takes the customer's token.
    static ScheduleMessage fromJson(const QJsonObject &object);
    static ScheduleMessage fromJson(const JsonObjectView &object);
    // The eleven keys "id" .. "transferred_operator_id" in the server's order; "scheduled_at"
    // as ISO 8601 in its own zone ("Z" for UTC, none for local time); empty values as null.
    QByteArray toJson() const;
    QJsonObject toJsonObject() const;

    QVariant sessionIdVariant() const { return sessionId ? QVariant(*sessionId) : QVariant(); }
    QVariant contactIdVariant() const { return contactId ? QVariant(*contactId) : QVariant(); }
    QVariant transferredOperatorIdVariant() const
    {
        return transferredOperatorId ? QVariant(*transferredOperatorId) : QVariant();
    }
    QVariant userOperatorVariant() const { return userOperator ? QVariant::fromValue(*userOperator) : QVariant(); }
    QVariant transferredOperatorVariant() const
    {
        return transferredOperator ? QVariant::fromValue(*transferredOperator) : QVariant();
    }
};
Q_DECLARE_METATYPE(ScheduleMessage)
