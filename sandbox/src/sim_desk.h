#pragma once

#include "store.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// Building blocks for desk records that appear without an operator's request: customers who
// write in, conversations an operator starts, queues that fill up. Shared by the directory
// endpoints and the simulation so both create records of one shape.
namespace desk {

// Only the decimal digits of a phone-like text ("+55 (11) 98765-4321" -> "5511987654321").
QString digitsOf(const QString &text);

// The customer of any session with this id or these phone digits.
std::optional<QJsonObject> costumerById(const Store &store, qint64 id);
std::optional<QJsonObject> costumerByPhone(const Store &store, const QString &digits);
// The address-book contact whose token or phone number has these digits.
std::optional<QJsonObject> contactByPhone(const Store &store, const QString &digits);
// A new customer record with a fresh id.
QJsonObject newCostumer(Store &store, const QString &name, const QString &digits);

// Appends a text message to the session and returns it as stored. from: "costumer", "user"
// or "system"; userId is the author of a "user" message.
QJsonObject appendText(Store &store, qint64 sessionId, const QString &from, const QString &text, qint64 userId = 0);

// Inserts a new session for the customer (no messages yet) and returns its id.
qint64 insertSession(Store &store, const QJsonObject &costumer, qint64 departmentId, qint64 channelId,
                     std::optional<qint64> operatorId);

// The waiting sessions, oldest first.
QList<qint64> waitingSessions(const Store &store);

} // namespace desk
