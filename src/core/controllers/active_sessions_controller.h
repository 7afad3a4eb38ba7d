#pragma once

#include "app/observable.h"
#include "app/service_registry.h"
#include "models/session.h"
#include "providers/active_sessions_provider.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSharedPointer>
#include <QVarLengthArray>
#include <vector>

using SessionList = ObservableList<QSharedPointer<Session>>;

// The operator's active sessions in display order, and the one ordering rule of that list:
// pinned sessions first as they stand, then by last message id, newest first, sessions
// without a message last.
class ActiveSessionsController : public QObject, public Service
{
    Q_OBJECT
    Q_PROPERTY(ObservableListBase *sessions READ sessionsModel CONSTANT)
    Q_PROPERTY(bool sessionsLoaded READ sessionsLoaded NOTIFY sessionsLoadedChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadStateChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY loadStateChanged)

public:
    // Finds the ApiClient in the registry.
    explicit ActiveSessionsController(ServiceRegistry &registry, QObject *parent = nullptr);

    SessionList *sessions() const { return m_sessions; }
    ObservableListBase *sessionsModel() const { return m_sessions; }
    bool sessionsLoaded() const { return m_sessionsLoaded; }
    // A load of the list is on its way.
    bool isLoading() const { return m_loading > 0; }
    // Set when the last load failed (loadFailedMessage), cleared when the next one starts.
    QString loadError() const { return m_loadError; }
    static const QString loadFailedMessage; // "Não foi possível carregar os atendimentos."
    // The signed-out operator's list goes, and a load still on its way is dropped.
    void clearForSignOut();

    // Loads the list when it is empty or force is true. Never throws: a failed load keeps the
    // list as it was. Completes with the list.
    QCoro::Task<SessionList *> getActiveSessions(bool force = false);
    // Fetches the list again and merges it into the one on screen: sessions that left go,
    // known ones take the server's record in their row, new ones are added, then the list is
    // sorted; rows are not reset, so the panel keeps its place. Failures are thrown and leave
    // the list as it was.
    QCoro::Task<void> resync();
    void mergeSessions(QList<QSharedPointer<Session>> loaded);
    // Starts getActiveSessions without waiting (screens).
    Q_INVOKABLE void loadActiveSessions(bool force = false);

    // Puts the list into display order and always notifies its readers.
    Q_INVOKABLE void sortSessionsByLastMessageId();
    // Inserts at the very top (above pinned sessions), without sorting or looking for a
    // session with the same id.
    void addSession(const QSharedPointer<Session> &session);
    // Removes every session with that id; true if the list became shorter.
    Q_INVOKABLE bool removeActiveSession(qint64 id);
    // Removes every session whose current customer has that id.
    Q_INVOKABLE void removeActiveSessionByCostumerId(qint64 costumerId);

    // The first session with that id, or null.
    QSharedPointer<Session> findSession(qint64 id) const;

Q_SIGNALS:
    void sessionsLoadedChanged();
    void loadStateChanged();

private:
    void setSessionsLoaded(bool value);
    void setLoadError(const QString &text);
    int m_loading = 0;
    quint64 m_loadGeneration = 0;
    QString m_loadError;

    struct SortKey
    {
        bool hasMessage;
        qint64 messageId;
        int row;
    };
    // One row of the list as the last sort left it.
    struct Row
    {
        Session *session;
        qint64 messageId;
        bool hasMessage;
        bool fixed;
    };

    void sortAll(quint64 run);
    bool sortAfterOneChange(quint64 run);
    bool rowsHold() const { return m_rowsValid && m_sessions->revision() == m_rowsRevision; }
    void noteOrderChange(Session *session);
    // Hears each listed session's order keys change. `listed`: the sessions in the order the
    // sort found them, `shown`: in the order it leaves them. Returns whether one is listed twice.
    bool watchSessions(std::vector<Session *> listed, std::vector<Session *> shown);

    ActiveSessionsProvider m_provider;
    SessionList *m_sessions;
    bool m_sessionsLoaded = false;
    // Kept from one sort to the next, so a sort after each message allocates nothing.
    std::vector<SortKey> m_sortKeys;
    QList<int> m_sortRows;
    // The list in display order as the last sort left it, valid while the list's revision is
    // m_rowsRevision: the sort after one message reads the one session that changed rather
    // than all of them, and look-ups by id read no session.
    std::vector<Row> m_rows;
    std::vector<qint64> m_rowIds; // the sessions' ids by row, apart: look-ups scan only these
    quint64 m_rowsRevision = 0;
    bool m_rowsValid = false;
    bool m_rowsRepeatSessions = false; // a session object stands in more than one row
    mutable int m_foundRow = -1;       // the row of findSession's last answer
    quint64 m_sortRuns = 0;
    int m_pinnedRows = 0;
    // Sessions whose order keys (last message, pin) changed since the last sort, as their
    // signals tell; past a few, the next sort reads every session.
    QVarLengthArray<Session *, 4> m_changed;
    bool m_manyChanged = false;
    std::vector<QMetaObject::Connection> m_watches;
    // The sessions m_watches were made for, as the last sort found and left them.
    std::vector<Session *> m_watchedListed;
    std::vector<Session *> m_watchedShown;
    bool m_watchedRepeats = false;
    // A watched session was destroyed since the watches were made (its address may be reused).
    bool m_watchedGone = false;
};
