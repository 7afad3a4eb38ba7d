#include "chat_messages_model.h"

#include "chat_content.h"

#include <QQmlEngine>
#include <QSet>
#include <algorithm>
#include <limits>

namespace {
// Past this many changes at once a reset costs the view less than row-by-row signals.
constexpr int kResetThreshold = 64;

using MessageList = ObservableList<QSharedPointer<Message>>;
} // namespace

ChatMessagesModel::ChatMessagesModel(QObject *parent) : QAbstractListModel(parent)
{
    // One connection for every message's time, rather than one per message (thousands).
    connect(MessageTimes::instance(), &MessageTimes::createdAtChanged, this, &ChatMessagesModel::messageTimeChanged);
}

ChatMessagesModel::~ChatMessagesModel() = default;

void ChatMessagesModel::setSession(Session *session)
{
    if (m_session == session)
        return;
    if (m_session) {
        disconnect(m_session, nullptr, this, nullptr);
        disconnect(m_session->messages(), nullptr, this, nullptr);
    }
    m_session = session;
    if (session) {
        MessageList *list = session->messages();
        connect(session, &QObject::destroyed, this, [this] { rebuild(); });
        connect(list, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int first, int last) { insertMessages(first, last); });
        connect(list, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex &, int first, int last) {
                    const MessageList *messages = m_session->messages();
                    for (int i = first; i <= last; ++i)
                        m_leaving.append(messages->at(i).data());
                });
        connect(list, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &, int first, int last) { takeMessages(first, last); });
        connect(list, &QAbstractItemModel::modelReset, this, [this] { sync(); });
        connect(list, &QAbstractItemModel::layoutChanged, this, [this] { sync(); });
        connect(list, &QAbstractItemModel::dataChanged, this, [this] { sync(); });
    }
    replace();
    Q_EMIT sessionChanged();
}

void ChatMessagesModel::setOrderByTime(bool value)
{
    if (m_orderByTime == value)
        return;
    m_orderByTime = value;
    rebuild();
    Q_EMIT orderByTimeChanged();
}

void ChatMessagesModel::setFirstRows(int rows)
{
    if (m_firstRows == rows)
        return;
    m_firstRows = rows;
    Q_EMIT firstRowsChanged();
}

void ChatMessagesModel::showAll()
{
    if (m_held == 0)
        return;
    beginInsertRows({}, 0, m_held - 1);
    m_held = 0;
    endInsertRows();
    Q_EMIT countChanged();
}

int ChatMessagesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size()) - m_held;
}

QVariant ChatMessagesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Entry &e = m_entries.at(index.row() + m_held);
    if (role == MessageRole)
        return QVariant::fromValue(static_cast<QObject *>(e.message));
    if (role == DayRole) {
        const QDate d = QDate::fromJulianDay(e.day);
        return ChatContent::dayLabel(d.year(), d.month(), d.day());
    }
    return {};
}

QHash<int, QByteArray> ChatMessagesModel::roleNames() const
{
    return {{MessageRole, "message"}, {DayRole, "day"}};
}

Message *ChatMessagesModel::messageAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    Message *message = m_entries.at(row + m_held).message;
    // A parentless object returned to QML becomes the engine's to delete; the session owns it.
    QQmlEngine::setObjectOwnership(message, QQmlEngine::CppOwnership);
    return message;
}

QString ChatMessagesModel::dayAt(int row) const
{
    return data(index(row), DayRole).toString();
}

int ChatMessagesModel::rowOfMessageId(qint64 id) const
{
    for (int i = m_held; i < m_entries.size(); ++i)
        if (m_entries.at(i).message->id() == id)
            return i - m_held;
    return -1;
}

int ChatMessagesModel::rowOfSessionRow(int sessionRow)
{
    if (!m_session || sessionRow < 0 || sessionRow >= m_session->messages()->count())
        return -1;
    showAll(); // the message may be among the held-back ones
    return rowOf(m_session->messages()->at(sessionRow).data());
}

ChatMessagesModel::Entry ChatMessagesModel::entryFor(Message *message, const Message::OrderKey &key) const
{
    if (m_orderByTime)
        return {message, key.day, key.msecs};
    // A message not yet confirmed (an image uploading, or whose upload failed) has no id of its
    // own (0): its place is "now", after every confirmed message of its day, not before them.
    return {message, key.day, key.id > 0 ? key.id : std::numeric_limits<qint64>::max()};
}

ChatMessagesModel::Entry ChatMessagesModel::entryFor(Message *message) const
{
    return entryFor(message, message->orderKey());
}

bool ChatMessagesModel::before(const Entry &a, const Entry &b)
{
    return a.day != b.day ? a.day < b.day : a.key < b.key;
}

// After every row that does not come later: equal keys keep the session's order.
int ChatMessagesModel::insertionRow(const Entry &entry) const
{
    const auto it = std::upper_bound(m_entries.cbegin(), m_entries.cend(), entry, before);
    return static_cast<int>(it - m_entries.cbegin());
}

void ChatMessagesModel::place(const Entry &entry)
{
    const int row = insertionRow(entry);
    beginInsertRows({}, row, row);
    m_entries.insert(row, entry);
    endInsertRows();
}

int ChatMessagesModel::rowOf(const Message *message) const
{
    // Newest rows first: the messages that change are nearly always the latest ones.
    for (int i = static_cast<int>(m_entries.size()) - 1; i >= 0; --i)
        if (m_entries.at(i).message == message)
            return i;
    return -1;
}

QList<ChatMessagesModel::Entry> ChatMessagesModel::sortedEntries() const
{
    QList<Entry> entries;
    if (m_session) {
        const MessageList *messages = m_session->messages();
        // The keys the session keeps: reading every message's time instead waits on memory
        // for each of them.
        const QList<Message::OrderKey> &keys = m_session->messageOrderKeys();
        entries.reserve(messages->count());
        for (qsizetype i = 0; i < keys.size(); ++i)
            entries.append(entryFor(messages->at(i).data(), keys.at(i)));
        // A conversation usually comes in order already: checking is a tenth of sorting.
        if (!std::is_sorted(entries.cbegin(), entries.cend(), before))
            std::stable_sort(entries.begin(), entries.end(), before);
    }
    return entries;
}

void ChatMessagesModel::rebuild()
{
    beginResetModel();
    m_held = 0;
    m_entries = sortedEntries();
    endResetModel();
    Q_EMIT countChanged();
}

// Another conversation: its rows replace the old ones as a removal and an insertion. A view
// keeps the rows it had made for the old ones and gives them the new messages, where a reset
// would destroy them all and make new ones.
void ChatMessagesModel::replace()
{
    if (rowCount() > 0) {
        beginRemoveRows({}, 0, rowCount() - 1);
        m_entries.clear();
        endRemoveRows();
    }
    m_entries.clear();
    m_held = 0;
    QList<Entry> entries = sortedEntries();
    const int held = m_firstRows > 0 ? std::max(0, static_cast<int>(entries.size()) - m_firstRows) : 0;
    if (entries.size() > held) {
        beginInsertRows({}, 0, static_cast<int>(entries.size()) - held - 1);
        m_entries = std::move(entries);
        m_held = held;
        endInsertRows();
    }
    Q_EMIT countChanged();
    Q_EMIT replaced();
}

void ChatMessagesModel::insertMessages(int first, int last)
{
    showAll();
    if (last - first + 1 > kResetThreshold) {
        rebuild();
        return;
    }
    const MessageList *messages = m_session->messages();
    for (int i = first; i <= last; ++i)
        place(entryFor(messages->at(i).data()));
    Q_EMIT countChanged();
}

void ChatMessagesModel::takeMessages(int first, int last)
{
    showAll();
    Q_UNUSED(first)
    Q_UNUSED(last)
    const QList<const Message *> leaving = std::exchange(m_leaving, {});
    if (leaving.size() > kResetThreshold) {
        rebuild();
        return;
    }
    for (const Message *m : leaving) {
        // The same message may still stand elsewhere in the session (a list may hold it twice).
        if (m_session
            && m_session->messages()->indexOf([m](const QSharedPointer<Message> &x) { return x.data() == m; }) >= 0)
            continue;
        const int row = rowOf(m);
        if (row < 0)
            continue;
        beginRemoveRows({}, row, row);
        m_entries.removeAt(row);
        endRemoveRows();
    }
    Q_EMIT countChanged();
}

// Brings the mirror in line with the session after a change that does not say which rows
// moved (a replacement, a reset, a refresh): rows that left go, new messages are placed.
void ChatMessagesModel::sync()
{
    showAll();
    if (!m_session) {
        rebuild();
        return;
    }
    const MessageList *messages = m_session->messages();
    QSet<const Message *> inSession;
    inSession.reserve(messages->count());
    for (const QSharedPointer<Message> &m : *messages)
        inSession.insert(m.data());
    QSet<const Message *> shown;
    shown.reserve(m_entries.size());
    QList<int> gone;
    for (int i = 0; i < m_entries.size(); ++i) {
        shown.insert(m_entries.at(i).message);
        if (!inSession.contains(m_entries.at(i).message))
            gone.append(i);
    }
    QList<QSharedPointer<Message>> added;
    for (const QSharedPointer<Message> &m : *messages)
        if (!shown.contains(m.data()))
            added.append(m);
    if (gone.isEmpty() && added.isEmpty())
        return;
    if (gone.size() + added.size() > kResetThreshold) {
        rebuild();
        return;
    }
    for (auto it = gone.crbegin(); it != gone.crend(); ++it) {
        beginRemoveRows({}, *it, *it);
        m_entries.removeAt(*it);
        endRemoveRows();
    }
    for (const QSharedPointer<Message> &m : std::as_const(added))
        place(entryFor(m.data()));
    Q_EMIT countChanged();
}

// A message's time changed (an appended message takes its arrival time): it may belong to
// another day, or elsewhere within its day.
void ChatMessagesModel::messageTimeChanged(Message *message)
{
    showAll();
    const int row = rowOf(message);
    if (row < 0)
        return;
    const Entry updated = entryFor(m_entries.at(row).message);
    const Entry old = m_entries.at(row);
    if (updated.day == old.day && updated.key == old.key)
        return;
    beginRemoveRows({}, row, row);
    m_entries.removeAt(row);
    endRemoveRows();
    place(updated);
}
