#pragma once

#include "http_types.h"

#include <QJsonObject>
#include <QString>

class Sandbox;
class Store;

// What the conversation endpoints share: reading a session id with its access rule, quotes,
// and storing an operator's message with its events and delivery steps.
namespace conv {

// {"success": false, "message"}: the refusal shape the conversation callers read.
HttpReply fail(int status, const QString &message);

enum class Access {
    OwnActive, // the caller's own active session: writing, transfer, hold, pin
    Visible    // also a waiting session of a department the caller serves: reading, tags, ending
};
bool mayUse(const Store &store, qint64 sessionId, qint64 operatorId, Access access);

// The session named by the integer body[key] (422 otherwise), that exists (404) and that the
// caller may use (403); the refusals are thrown.
qint64 session(Sandbox &sandbox, const HttpRequest &req, const QJsonObject &body, const char *key, Access access);

// The quoted message id: 0 for null or absent; a thrown 422 unless an integer naming a message
// of the session.
qint64 quoted(Store &store, qint64 sessionId, const QJsonValue &value);

struct NewMessage
{
    QString type;
    QString content;
    bool hasMedia = false;
    qint64 quotedId = 0;
    QJsonValue location; // the location object of a location message
};
// Stores a message written by the operator (status "1"), announces it with NewMessageEvent on
// the company channel and starts its delivery steps. Returns the message as the API renders it.
QJsonObject sendOperatorMessage(Sandbox &sandbox, qint64 sessionId, qint64 operatorId, const NewMessage &message);
// A text message of the operator, stored as the client echoes it: the author's name in bold first.
QJsonObject sendOperatorText(Sandbox &sandbox, qint64 sessionId, qint64 operatorId, const QString &text,
                             qint64 quotedId = 0);

// Hands the active session to the receiver: TransferSessionEvent to the receiver,
// NotifySessionWasTransferredEvent to the giver (the session's operator until now).
void transferSession(Sandbox &sandbox, qint64 sessionId, qint64 receiver);

// The operator opens a conversation with the number (digits only) from the channel: the
// customer's waiting session is taken out of its queue, or a new session is opened, with their
// events. A session already active for this operator is answered as it is; one active for
// another operator is not touched: `busyWith` names it and `session` stays 0.
struct Started
{
    qint64 session = 0;
    qint64 busyWith = 0;
};
Started startConversation(Sandbox &sandbox, qint64 operatorId, qint64 channelId, const QString &phone);

QString companyChannel(const Store &store);

} // namespace conv
