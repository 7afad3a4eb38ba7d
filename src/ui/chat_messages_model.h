#pragma once

#include "models/message.h"
#include "models/session.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QSharedPointer>
#include <QtQml/qqmlregistration.h>

// The conversation's message list as the screen shows it: a mirror of a session's messages
// grouped by local calendar day (ascending) and, within a day, ordered by id (the pane of the
// wide layout; a message not yet confirmed, id 0, comes after its day's confirmed ones) or by
// time (the narrow page). Each row carries its message and its day's label
// ("5/3/2024"), which the list view's sections turn into the day separators.
//
// The mirror follows the session's list one change at a time (an appended message is placed
// with a binary search, a removed one taken out), so a long conversation is sorted once, when
// it is opened, and never again.
class ChatMessagesModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Session *session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(bool orderByTime READ orderByTime WRITE setOrderByTime NOTIFY orderByTimeChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    // When positive, the rows of a newly set session come in two steps: first only the newest
    // `firstRows`, then, at showAll(), the older ones above them. A view that opens at its end
    // lays out only the rows it shows, and keeps them in place when the others arrive.
    Q_PROPERTY(int firstRows READ firstRows WRITE setFirstRows NOTIFY firstRowsChanged)

public:
    enum Roles { MessageRole = Qt::UserRole + 1, DayRole };

    explicit ChatMessagesModel(QObject *parent = nullptr);
    ~ChatMessagesModel() override;

    Session *session() const { return m_session.data(); }
    void setSession(Session *session);
    bool orderByTime() const { return m_orderByTime; }
    void setOrderByTime(bool value);
    int firstRows() const { return m_firstRows; }
    void setFirstRows(int rows);
    // Adds the rows held back (see firstRows); nothing when none are.
    Q_INVOKABLE void showAll();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE Message *messageAt(int row) const;
    Q_INVOKABLE QString dayAt(int row) const;
    // The row showing the message with that id; -1 when it is not in the list.
    Q_INVOKABLE int rowOfMessageId(qint64 id) const;
    // The row showing the message at that position of the session's own list; -1 when none.
    Q_INVOKABLE int rowOfSessionRow(int sessionRow);

Q_SIGNALS:
    void sessionChanged();
    void orderByTimeChanged();
    void countChanged();
    void firstRowsChanged();
    // The rows of a newly set session are in (as a removal and an insertion, not a reset),
    // or the first of them when some are held back.
    void replaced();

private:
    // A row holds its message by address: the session's list holds it, and takes it out (which
    // takes the row out here) before it lets it go. Copying ten thousand shared pointers would
    // touch every message's counter each time a long conversation is opened and closed.
    struct Entry
    {
        Message *message = nullptr;
        qint64 day = 0; // Julian day of the local date
        qint64 key = 0; // id, or milliseconds since the epoch
    };

    Entry entryFor(Message *message) const;
    Entry entryFor(Message *message, const Message::OrderKey &key) const;
    static bool before(const Entry &a, const Entry &b);
    int insertionRow(const Entry &entry) const;
    int rowOf(const Message *message) const;
    QList<Entry> sortedEntries() const;
    void rebuild();
    void replace();
    void insertMessages(int first, int last);
    void takeMessages(int first, int last);
    void sync();
    void messageTimeChanged(Message *message);
    // Inserts the row where the order puts it.
    void place(const Entry &entry);

    QPointer<Session> m_session;
    QList<Entry> m_entries;
    // Messages of the session's rows about to be removed, between the two removal signals.
    QList<const Message *> m_leaving;
    bool m_orderByTime = false;
    int m_firstRows = 0;
    // The oldest entries not yet shown as rows (see firstRows).
    int m_held = 0;
};
