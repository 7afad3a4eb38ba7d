#include "controllers/holding_sessions_controller.h"

#include "app/log_categories.h"
#include "app/navigator.h"
#include "app/zarvi_error.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/chat_controller.h"
#include "controllers/run_detached.h"
#include "utils/iso_date.h"

#include <QHash>
#include <QPointer>

const QString HoldingSessionsController::otherDepartmentName = QStringLiteral("Transf. de outro departamento");
const QString HoldingSessionsController::takenMessage = QStringLiteral("Atendimento iniciado com sucesso!");
const QString HoldingSessionsController::takenByOtherMessage =
    QStringLiteral("A sessão já foi iniciada por outro atendente!");

// Every text is parsed before anything moves, so a bad date throws with the queue still in
// its received order.
void HoldingSessionsController::sortOldestFirst(Department &department)
{
    SessionList *sessions = department.sessions();
    QHash<const Session *, qint64> created;
    created.reserve(sessions->size());
    for (const QSharedPointer<Session> &s : *sessions) {
        const auto when = parseIsoDateTime(s->createdAt());
        if (!when)
            throw ZarviError(
                QStringLiteral("data de criação inválida na sessão %1: %2").arg(s->id()).arg(s->createdAt()));
        created.insert(s.data(), when->toMSecsSinceEpoch());
    }
    sessions->sort([&created](const QSharedPointer<Session> &a, const QSharedPointer<Session> &b) {
        return created.value(a.data()) < created.value(b.data());
    });
}

HoldingSessionsController::HoldingSessionsController(ServiceRegistry &registry, QObject *parent)
    : QObject(parent), m_registry(registry), m_provider(*registry.find<ApiClient>()),
      m_departments(new DepartmentList(this))
{
    connect(m_departments, &ObservableListBase::changed, this, &HoldingSessionsController::watchDepartments);
}

int HoldingSessionsController::waitingSessionsCount() const
{
    int total = 0;
    for (const QSharedPointer<Department> &d : *m_departments)
        total += d->sessions()->size();
    return total;
}

QCoro::Task<DepartmentList *> HoldingSessionsController::getHoldingSessions(bool force)
{
    setIsLoading(true);
    try {
        if (m_departments->isEmpty() || force) {
            const quint64 generation = m_loadGeneration;
            QList<QSharedPointer<Department>> loaded;
            try {
                loaded = co_await m_provider.getHoldingSessions();
            } catch (...) {
                if (generation == m_loadGeneration)
                    throw;
            }
            if (generation != m_loadGeneration) { // an earlier operator's answer, good or bad
                setIsLoading(false);
                co_return m_departments;
            }
            m_departments->setItems(std::move(loaded));
            for (const QSharedPointer<Department> &department : *m_departments)
                sortOldestFirst(*department); // the sort notifies the department's readers
        }
    } catch (...) {
        setIsLoading(false);
        throw;
    }
    setIsLoading(false);
    co_return m_departments;
}

void HoldingSessionsController::loadHoldingSessions(bool force)
{
    runDetached(this, getHoldingSessions(force),
                FailureLog(lcHoldingSessions(), QStringLiteral("Erro ao carregar sessões em espera: ")));
}

QSharedPointer<Department> HoldingSessionsController::getDepartmentById(qint64 id) const
{
    for (const QSharedPointer<Department> &d : *m_departments)
        if (d->id() == id)
            return d;
    return QSharedPointer<Department>::create(0, otherDepartmentName);
}

void HoldingSessionsController::clearForSignOut()
{
    ++m_loadGeneration;
    m_departments->clear(); // its change remakes the watches
}

void HoldingSessionsController::removeHoldingSession(qint64 sessionId)
{
    for (const QSharedPointer<Department> &d : *m_departments)
        d->sessions()->removeIf([sessionId](const QSharedPointer<Session> &s) { return s->id() == sessionId; });
}

void HoldingSessionsController::removeHoldingSessionByCostumerId(qint64 costumerId)
{
    for (const QSharedPointer<Department> &d : *m_departments)
        d->sessions()->removeIf(
            [costumerId](const QSharedPointer<Session> &s) { return s->costumer()->id() == costumerId; });
}

QCoro::Task<bool> HoldingSessionsController::initSession(QSharedPointer<Session> session)
{
    if (!session)
        throw ZarviError(QStringLiteral("Erro ao iniciar atendimento: nenhuma sessão"));
    const qint64 id = session->id();
    const HoldingSessionsProvider::Take answer = co_await m_provider.initSession(id);
    if (answer == HoldingSessionsProvider::Take::Taken) {
        auto *active = m_registry.find<ActiveSessionsController>();
        if (!active->findSession(id))
            active->addSession(session);
        removeHoldingSession(id);
        m_departments->refresh();
        // The conversation shows the very queue object, so the status change of the dialog
        // reaches it.
        if (m_registry.has<ChatController>()) {
            ChatController *chat = m_registry.find<ChatController>();
            if (!chat->hasSession())
                chat->setSession(ChatController::getNullSession());
            chat->setSession(session);
            chat->setSelectedSessionId(id);
        }
        Q_EMIT sessionTaken(session);
        co_return true;
    }
    if (answer == HoldingSessionsProvider::Take::TakenByOther) {
        removeHoldingSession(id);
        Q_EMIT takenByOther(id, takenByOtherMessage);
    }
    co_return false;
}

QCoro::Task<HoldingSessionsController::TakeOutcome>
HoldingSessionsController::confirmTake(QSharedPointer<Session> session, int dialogId)
{
    if (!session)
        co_return TakeOutcome::Failed;
    bool taken = false;
    try {
        taken = co_await initSession(session);
    } catch (const std::exception &error) {
        logFailure(lcHoldingSessions(),
                   QStringLiteral("Erro ao iniciar atendimento da sessão %1 : ").arg(session->id()), error);
        co_return TakeOutcome::Failed;
    }
    Navigator *navigator = m_registry.has<Navigator>() ? m_registry.find<Navigator>() : nullptr;
    if (navigator && dialogId >= 0)
        navigator->closeOverlay(dialogId);
    if (!taken)
        co_return TakeOutcome::NotTaken;
    session->setStatus(QStringLiteral("active"));
    Q_EMIT sessionStarted(session->id(), takenMessage);
    const bool narrow = m_registry.has<ChatController>() && !m_registry.find<ChatController>()->desktopLayout();
    if (navigator && narrow) {
        QVariantMap arguments;
        arguments.insert(QStringLiteral("session"), QVariant::fromValue(session.data()));
        navigator->replace(PageRoute::Chat, arguments);
    }
    co_return TakeOutcome::Taken;
}

QSharedPointer<Session> HoldingSessionsController::findShared(const Session *session) const
{
    for (const QSharedPointer<Department> &d : *m_departments) {
        const int row =
            d->sessions()->indexOf([session](const QSharedPointer<Session> &s) { return s.data() == session; });
        if (row >= 0)
            return d->sessions()->at(row);
    }
    if (m_registry.has<ChatController>()) {
        const QSharedPointer<Session> open = m_registry.find<ChatController>()->session();
        if (open.data() == session)
            return open;
    }
    return {};
}

void HoldingSessionsController::startTake(Session *session, int dialogId)
{
    const QSharedPointer<Session> shared = session ? findShared(session) : QSharedPointer<Session>();
    if (!shared || m_taking.contains(shared->id()))
        return;
    const qint64 id = shared->id();
    m_taking.insert(id);
    Q_EMIT isTakingChanged();
    // A failed take is an outcome; the take is over either way.
    runDetached(this, confirmTake(shared, dialogId),
                FailureLog(lcHoldingSessions(), QStringLiteral("Erro ao iniciar atendimento: ")), {}, [this, id] {
                    if (m_taking.remove(id))
                        Q_EMIT isTakingChanged();
                });
}

void HoldingSessionsController::setIsLoading(bool value)
{
    if (m_isLoading == value)
        return;
    m_isLoading = value;
    Q_EMIT isLoadingChanged();
}

void HoldingSessionsController::watchDepartments()
{
    for (const auto &c : std::as_const(m_departmentWatches))
        disconnect(c);
    m_departmentWatches.clear();
    for (const QSharedPointer<Department> &d : *m_departments)
        m_departmentWatches.append(connect(d->sessions(), &ObservableListBase::countChanged, this,
                                           &HoldingSessionsController::waitingSessionsCountChanged));
    Q_EMIT waitingSessionsCountChanged();
}
