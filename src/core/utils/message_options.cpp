/*
 * Decides which context-menu options a message offers and turns them into entries for the view.
 * Each rule reads a Facts value (sender, type, status, creation time) taken from the Message.
 * Deleted status, the sender "costumer" and message age gate Copy, Delete and Edit, while Reply is
 * always offered. menuEntries maps each option to its value, label and icon strings in the order
 * Copy, Delete, Edit, Reply.
 */
#include "utils/message_options.h"

#include "models/message.h"
#include "utils/helpers.h"

#include <QVariantMap>

namespace MessageOptions {

namespace {

bool isDeleted(const Facts &m)
{
    return m.status == QLatin1String("5");
}

// Whole units are the elapsed time truncated toward zero, so a time slightly in the future
// (a clock ahead of ours) counts as zero. A message without a valid time offers nothing timed:
// its age cannot be told.
bool fewerThan(const QDateTime &createdAt, const QDateTime &now, qint64 unitMs, qint64 limit)
{
    if (!createdAt.isValid() || !now.isValid())
        return false;
    // Example with a one-minute unit: 90 s elapsed gives 1, and -30 s (a clock ahead) gives 0.
    return createdAt.msecsTo(now) / unitMs < limit;
}

Facts factsOf(const Message &message)
{
    return Facts{message.from(), message.type(), message.status(), message.createdAt()};
}

} // namespace

bool canCopy(const Facts &m)
{
    // Copying needs no age check, unlike Delete and Edit.
    return m.type == QLatin1String("text") && !isDeleted(m);
}

bool canDelete(const Facts &m, const QDateTime &now)
{
    // Age is counted in whole hours against kDeleteHours, so 59 minutes still counts as hour 0.
    return !isDeleted(m) && m.from != QLatin1String("costumer")
        && fewerThan(m.createdAt, now, 3600 * 1000, kDeleteHours);
}

bool canEdit(const Facts &m, const QDateTime &now)
{
    return !isDeleted(m) && fewerThan(m.createdAt, now, 60 * 1000, kEditMinutes) && m.from != QLatin1String("costumer")
        && m.type == QLatin1String("text");
}

QList<Option> available(const Facts &m, const QDateTime &now)
{
    QList<Option> options;
    if (canCopy(m))
        options.append(Option::Copy);
    if (canDelete(m, now))
        options.append(Option::Delete);
    if (canEdit(m, now))
        options.append(Option::Edit);
    // Reply is appended unconditionally and last, even for deleted messages.
    options.append(Option::Reply);
    return options;
}

QList<Option> available(const Message &message, const QDateTime &now)
{
    return available(factsOf(message), now);
}

QString value(Option option)
{
    switch (option) {
    case Option::Copy: return QStringLiteral("copy");
    case Option::Delete: return QStringLiteral("delete");
    case Option::Edit: return QStringLiteral("edit");
    // Reply shares the return after the switch, which also covers any value outside the enum.
    case Option::Reply: break;
    }
    return QStringLiteral("reply");
}

QString label(Option option)
{
    switch (option) {
    case Option::Copy: return QStringLiteral("Copiar");
    case Option::Delete: return QStringLiteral("Apagar");
    case Option::Edit: return QStringLiteral("Editar");
    case Option::Reply: break;
    }
    return QStringLiteral("Responder");
}

QString icon(Option option)
{
    switch (option) {
    case Option::Copy: return QStringLiteral("copy");
    case Option::Delete: return QStringLiteral("bin");
    case Option::Edit: return QStringLiteral("pencil");
    case Option::Reply: break;
    }
    return QStringLiteral("reply");
}

QVariantList menuEntries(const Message &message, const QDateTime &now)
{
    QVariantList entries;
    for (const Option option : available(message, now)) {
        QVariantMap entry;
        entry.insert(QStringLiteral("value"), value(option));
        entry.insert(QStringLiteral("label"), label(option));
        entry.insert(QStringLiteral("icon"), icon(option));
        entries.append(entry);
    }
    return entries;
}

QString plainText(const Message &message)
{
    return Helpers::removeHtmlTagsToCopy(message.message());
}

} // namespace MessageOptions
