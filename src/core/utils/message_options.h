#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>

class Message;

// Which actions one message offers at a given moment, in menu order: copy, delete, edit,
// reply. Pure: "now" is passed in, so the time limits can be checked at any moment.
namespace MessageOptions {

enum class Option { Copy, Delete, Edit, Reply };

// Measured from the message's time to now, in whole units, as the server counts them.
constexpr int kEditMinutes = 15; // editing while fewer than 15 whole minutes have passed
constexpr int kDeleteHours = 60; // deleting while fewer than 60 whole hours have passed

// The facts the rules read, so tables of cases need no message record.
struct Facts
{
    QString from;
    QString type;
    QString status;
    QDateTime createdAt;
};

// A text message that is not deleted.
bool canCopy(const Facts &m);
// Not deleted, not the customer's, fewer than 60 whole hours old.
bool canDelete(const Facts &m, const QDateTime &now);
// Not deleted, not the customer's, a text, fewer than 15 whole minutes old.
bool canEdit(const Facts &m, const QDateTime &now);

// The options in menu order; Reply is always there.
QList<Option> available(const Facts &m, const QDateTime &now);
QList<Option> available(const Message &message, const QDateTime &now);

// "copy", "delete", "edit", "reply".
QString value(Option option);
// "Copiar", "Apagar", "Editar", "Responder".
QString label(Option option);
// "copy", "bin", "pencil", "reply": which icon the entry shows.
QString icon(Option option);

// The menu as the screen draws it: one map per entry with "value", "label" and "icon".
QVariantList menuEntries(const Message &message, const QDateTime &now);

// The message text without any HTML tags: what "Copiar" copies and what the edit field
// starts with.
QString plainText(const Message &message);

} // namespace MessageOptions
