#pragma once

#include "app/observable.h"
#include "app/service_registry.h"
#include "models/department.h"
#include "models/session.h"
#include "providers/holding_sessions_provider.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QSharedPointer>

using DepartmentList = ObservableList<QSharedPointer<Department>>;

// The department queues the operator serves, each with its waiting sessions (oldest first
// after a load), and the take of a waiting session.
class HoldingSessionsController : public QObject, public Service
{
    Q_OBJECT
    Q_PROPERTY(ObservableListBase *departments READ departmentsModel CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(int waitingSessionsCount READ waitingSessionsCount NOTIFY waitingSessionsCountChanged)
    Q_PROPERTY(bool isTaking READ isTaking NOTIFY isTakingChanged)

public:
    // The text shown when a session's department is not among the operator's queues.
    static const QString otherDepartmentName; // "Transf. de outro departamento"
    // Shown by the screen when another operator took the session first.
    static const QString takenByOtherMessage; // "A sessão já foi iniciada por outro atendente!"
    // The green bar after a successful take from the dialog.
    static const QString takenMessage; // "Atendimento iniciado com sucesso!"

    enum class TakeOutcome { Failed, Taken, NotTaken };
    Q_ENUM(TakeOutcome)

    // Finds the ApiClient in the registry now; ActiveSessionsController is looked up at the
    // first take, so the two may be registered in any order.
    explicit HoldingSessionsController(ServiceRegistry &registry, QObject *parent = nullptr);

    DepartmentList *departments() const { return m_departments; }
    ObservableListBase *departmentsModel() const { return m_departments; }
    bool isLoading() const { return m_isLoading; }
    // The sum of the sessions of every department, counted on each read.
    int waitingSessionsCount() const;

    // Loads the departments when the list is empty or force is true. Failures (transport,
    // a body that is not an array of departments, a createdAt that is no date) reach the
    // caller; isLoading is false again either way. Completes with the list.
    QCoro::Task<DepartmentList *> getHoldingSessions(bool force = false);
    // Starts getHoldingSessions without waiting; a failure is logged, the list stays.
    Q_INVOKABLE void loadHoldingSessions(bool force = false);

    // The first department with that id, or a new placeholder (id 0, otherDepartmentName, no
    // sessions) that is not added to the list.
    QSharedPointer<Department> getDepartmentById(qint64 id) const;
    Q_INVOKABLE QString departmentName(qint64 id) const { return getDepartmentById(id)->name(); }

    // Oldest first by createdAt; throws ZarviError, leaving the order, when a date is bad.
    static void sortOldestFirst(Department &department);

    // The signed-out operator's queues go, and a load still on its way is dropped.
    void clearForSignOut();

    // Removes every session with that id from every department.
    Q_INVOKABLE void removeHoldingSession(qint64 sessionId);
    // Removes from every department every session whose current customer has that id.
    Q_INVOKABLE void removeHoldingSessionByCostumerId(qint64 costumerId);

    // The take. True when the server started the session for this operator: the session is
    // put at the top of the active list (unless a session with its id is there), leaves its
    // queue, and sessionTaken is emitted before completing. A 403 means another operator was
    // quicker: the session leaves its queue, takenByOther is emitted, and the result is
    // false; any other refusal changes nothing. Throws ZarviError when the answer has no
    // boolean "success" (or on a transport failure); the queue is then left as it was.
    QCoro::Task<bool> initSession(QSharedPointer<Session> session);

    // The take dialog's "Iniciar". Failed (no answer, or no boolean "success"): the dialog
    // stays open and nothing is shown. Otherwise the dialog (overlay dialogId of the
    // Navigator, when there is one) is closed once; when taken, the session becomes "active",
    // sessionStarted carries the green bar's text and, on the narrow layout, "/chat" replaces
    // the current page with the session.
    QCoro::Task<TakeOutcome> confirmTake(QSharedPointer<Session> session, int dialogId = -1);
    // A second press while the same session's take runs is ignored: its answer would be the
    // server's refusal of a session that is already the operator's.
    Q_INVOKABLE void startTake(Session *session, int dialogId);
    // A take from the dialog is running (its button waits).
    bool isTaking() const { return !m_taking.isEmpty(); }

Q_SIGNALS:
    void isLoadingChanged();
    void waitingSessionsCountChanged();
    void isTakingChanged();
    // A take succeeded; the open conversation makes this session its current one.
    void sessionTaken(QSharedPointer<Session> session);
    // A take was refused because another operator took the session; message is the text of
    // the red "Erro" bar.
    void takenByOther(qint64 sessionId, const QString &message);
    // A take from the dialog succeeded; message is the text of the green bar.
    void sessionStarted(qint64 sessionId, const QString &message);

private:
    void setIsLoading(bool value);
    QSharedPointer<Session> findShared(const Session *session) const;
    void watchDepartments();

    ServiceRegistry &m_registry;
    HoldingSessionsProvider m_provider;
    DepartmentList *m_departments;
    bool m_isLoading = false;
    QList<QMetaObject::Connection> m_departmentWatches;
    QSet<qint64> m_taking;
    quint64 m_loadGeneration = 0;
};
