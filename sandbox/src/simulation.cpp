// The simulated desk (--simulate N): every N seconds something happens that the client must
// follow live. Happenings take turns in a fixed order and draw from a fixed seed, so a run is
// repeatable; one that cannot happen now (an empty queue) gives its turn to the next.

#include "sandbox.h"
#include "sim_desk.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTimer>
#include <memory>

// Each happening logs one info line under this category, so a run can be followed, or silenced
// with a logging rule.
Q_LOGGING_CATEGORY(lcSimulation, "sandbox.simulation")

namespace {

// Counts waiting sessions across every department. At 12, newWaiting refuses and its turn passes
// on.
constexpr int kMaxWaiting = 12;      // the queues stop growing here
// Checked only after otherTakes hands a session out. Sessions of watched operators are never
// counted or ended.
constexpr int kMaxOthersActive = 20; // other operators "finish" their oldest beyond this

// One is drawn per new waiting session. newWaiting replaces the host in the last one with the
// sandbox's base URL, so the link reaches this sandbox.
const QStringList kOpenings = {
    QStringLiteral("Olá, boa tarde! Gostaria de saber o *prazo de entrega* para o CEP 04567-000."),
    QStringLiteral("Oi! Meu pedido #48213 ainda não chegou 😟"),
    QStringLiteral("Bom dia, vocês trabalham com _parcelamento sem juros_?"),
    QStringLiteral("Preciso da segunda via do boleto, por favor."),
    QStringLiteral("Olá! Comprei um fone e veio com defeito. Como faço a *troca*?"),
    QStringLiteral("Boa noite, a geladeira do anúncio está disponível na loja física?"),
    QStringLiteral("Oi, quero cancelar minha assinatura."),
    QStringLiteral("Olá! Vi a promoção no Instagram, ainda está válida? https://127.0.0.1/demo/pages/promocao-verao"),
};

// Drawn for each message a customer writes into an existing session, active or waiting.
const QStringList kFollowUps = {
    QStringLiteral("Certo, obrigado!"),
    QStringLiteral("Ainda estou aguardando retorno 🙏"),
    QStringLiteral("Consegue me mandar o *código de rastreio*?"),
    QStringLiteral("O número do pedido é *48213*."),
    QStringLiteral("Ah, esqueci de dizer: o endereço mudou para Rua das Flores, 120."),
    QStringLiteral("Pode ser no cartão, em _3 vezes_."),
    QStringLiteral("Perfeito! 👍"),
    QStringLiteral("Tem previsão? Preciso até ~sexta~ quinta-feira."),
    QStringLiteral("Alguém pode me ajudar?"),
    QStringLiteral("Mandei o comprovante agora há pouco."),
};

// First and last names are drawn independently, so a name can repeat across customers.
const QStringList kFirstNames = {QStringLiteral("Ana"),      QStringLiteral("Bruno"),    QStringLiteral("Camila"),
                                 QStringLiteral("Diego"),    QStringLiteral("Eduarda"),  QStringLiteral("Felipe"),
                                 QStringLiteral("Gabriela"), QStringLiteral("Henrique"), QStringLiteral("Isabela"),
                                 QStringLiteral("Lucas"),    QStringLiteral("Mariana"),  QStringLiteral("Rafael"),
                                 QStringLiteral("Sofia"),    QStringLiteral("Thiago"),   QStringLiteral("Vitória")};
const QStringList kLastNames = {QStringLiteral("Almeida"), QStringLiteral("Barbosa"),   QStringLiteral("Cardoso"),
                                QStringLiteral("Costa"),   QStringLiteral("Fernandes"), QStringLiteral("Gomes"),
                                QStringLiteral("Martins"), QStringLiteral("Ribeiro"),   QStringLiteral("Santos"),
                                QStringLiteral("Teixeira")};
// A new phone is 55, one of these codes, 9, then eight random digits. Code 21 with 12345678 gives
// "5521912345678", 13 digits.
const QList<int> kAreaCodes = {11, 21, 31, 41, 51, 61, 71, 81, 85, 27};

enum class Happening { ActiveMessage, NewWaiting, WaitingMessage, OtherTakes };
// tick starts at kOrder[m_turn] and tries the rest in this order until one happens.
constexpr Happening kOrder[] = {Happening::ActiveMessage, Happening::NewWaiting, Happening::WaitingMessage,
                                Happening::OtherTakes};

class Simulation
{
public:
    // Every random choice goes through m_rng, so the same seed, store and subscribers give the
    // same sequence.
    explicit Simulation(Sandbox &sandbox, quint32 seed = 20261216) : m_sandbox(sandbox), m_rng(seed) {}

    // m_turn moves by one each tick whether or not the first choice ran. If the queue is full at
    // turn 1, WaitingMessage runs instead, and turn 2 starts at WaitingMessage again. When none
    // can happen, the tick changes nothing but the turn.
    void tick()
    {
        const int count = int(std::size(kOrder));
        for (int i = 0; i < count; ++i)
            if (run(kOrder[(m_turn + i) % count]))
                break;
        m_turn = (m_turn + 1) % count;
    }

private:
    Store &store() { return m_sandbox.store(); }
    QString company() { return QStringLiteral("company.%1").arg(store().companyId()); }

    bool run(Happening h)
    {
        switch (h) {
        case Happening::ActiveMessage: return activeMessage();
        case Happening::NewWaiting: return newWaiting();
        case Happening::WaitingMessage: return waitingMessage();
        case Happening::OtherTakes: return otherTakes();
        }
        // Reached only for a value outside the enum; it counts as a happening that could not take
        // place.
        return false;
    }

    // A uniform index from m_rng. Every list passed is either a constant non-empty one or checked
    // for emptiness by the caller.
    template <typename T>
    const T &pick(const QList<T> &list)
    {
        return list.at(int(m_rng.bounded(quint32(list.size()))));
    }

    // The operators someone is watching (their user channel has a subscriber); without any,
    // the first operator of the desk, so the demo account sees the action.
    QList<qint64> watched()
    {
        QList<qint64> out;
        for (const QJsonObject &op : store().operators()) {
            const qint64 id = op.value(QStringLiteral("id")).toInteger();
            // Subscriptions are read at each call, so the preferred sessions change as clients
            // connect and leave.
            if (m_sandbox.realtime().isSubscribed(QStringLiteral("private-user.%1").arg(id)))
                out.append(id);
        }
        if (out.isEmpty() && !store().operators().isEmpty())
            out.append(store().operators().first().value(QStringLiteral("id")).toInteger());
        return out;
    }

    // Steers new and waiting sessions toward a queue that some watched operator serves.
    bool servedByWatched(qint64 departmentId)
    {
        for (const qint64 op : watched())
            if (store().servesDepartment(op, departmentId))
                return true;
        return false;
    }

    QList<qint64> sessionsWithStatus(const QString &status)
    {
        QList<qint64> out;
        for (const qint64 id : store().sessionIds())
            if (store().session(id).value(QStringLiteral("status")).toString() == status)
                out.append(id);
        return out;
    }

    bool activeMessage()
    {
        // Sessions attended by a watched operator are preferred. Only when there are none does the
        // message go to another operator's session; with no active session at all, the turn
        // passes.
        const QList<qint64> active = sessionsWithStatus(QStringLiteral("active"));
        const QList<qint64> mine = watched();
        QList<qint64> preferred;
        for (const qint64 id : active)
            if (mine.contains(store().session(id).value(QStringLiteral("operator_id")).toInteger()))
                preferred.append(id);
        const QList<qint64> &from = preferred.isEmpty() ? active : preferred;
        if (from.isEmpty())
            return false;
        const qint64 sessionId = pick(from);
        const qint64 operatorId = store().session(sessionId).value(QStringLiteral("operator_id")).toInteger();
        // renderMessage turns the stored record into the client shape, and the same payload goes
        // to the operator's user channel and the company channel.
        const QJsonObject message = store().renderMessage(
            desk::appendText(store(), sessionId, QStringLiteral("costumer"), pick(kFollowUps)), sessionId);
        // Addressed to the session's own operator, even an unwatched one picked through the
        // fallback.
        m_sandbox.emitEvent(QStringLiteral("user.%1").arg(operatorId), QStringLiteral("NewActiveMessageEvent"),
                            {{QStringLiteral("message"), message}});
        m_sandbox.emitEvent(company(), QStringLiteral("NewMessageEvent"), {{QStringLiteral("message"), message}});
        qCInfo(lcSimulation) << "customer wrote in active session" << sessionId;
        return true;
    }

    bool waitingMessage()
    {
        QList<qint64> waiting = desk::waitingSessions(store());
        QList<qint64> preferred;
        for (const qint64 id : waiting)
            if (servedByWatched(store().session(id).value(QStringLiteral("department_id")).toInteger()))
                preferred.append(id);
        const QList<qint64> &from = preferred.isEmpty() ? waiting : preferred;
        if (from.isEmpty())
            return false;
        const qint64 sessionId = pick(from);
        const qint64 departmentId = store().session(sessionId).value(QStringLiteral("department_id")).toInteger();
        QJsonObject message = store().renderMessage(
            desk::appendText(store(), sessionId, QStringLiteral("costumer"), pick(kFollowUps)), sessionId);
        // Unlike the active event above, holding-message events also carry the session's id and
        // department.
        message.insert(QStringLiteral("session"),
                       QJsonObject{{QStringLiteral("id"), sessionId}, {QStringLiteral("department_id"), departmentId}});
        m_sandbox.emitEvent(QStringLiteral("department.%1").arg(departmentId), QStringLiteral("NewHoldingMessageEvent"),
                            {{QStringLiteral("message"), message}});
        qCInfo(lcSimulation) << "customer wrote in waiting session" << sessionId;
        return true;
    }

    bool newWaiting()
    {
        // Also refuses with no channel, since the new session needs one drawn below.
        if (desk::waitingSessions(store()).size() >= kMaxWaiting || store().channels().isEmpty())
            return false;
        QList<qint64> departments, preferred;
        for (const QJsonValue &d : store().departments()) {
            const qint64 id = d.toObject().value(QStringLiteral("id")).toInteger();
            departments.append(id);
            if (servedByWatched(id))
                preferred.append(id);
        }
        const QList<qint64> &from = preferred.isEmpty() ? departments : preferred;
        if (from.isEmpty())
            return false;
        const qint64 departmentId = pick(from);
        const QString name = pick(kFirstNames) + QLatin1Char(' ') + pick(kLastNames);
        // The space only separates the area code from the digits being built, and is removed
        // below.
        QString phone = QStringLiteral("55%1 9").arg(pick(kAreaCodes));
        for (int i = 0; i < 8; ++i)
            phone += QChar(u'0' + char16_t(m_rng.bounded(10)));
        phone.remove(QLatin1Char(' '));
        const QJsonArray channels = store().channels();
        // The channel is drawn uniformly from all of the desk's channels.
        const qint64 channelId = channels.at(qsizetype(m_rng.bounded(quint32(channels.size()))))
                                     .toObject()
                                     .value(QStringLiteral("id"))
                                     .toInteger();
        // No operator is given, so insertSession puts the session in the hold queue.
        const qint64 sessionId = desk::insertSession(store(), desk::newCostumer(store(), name, phone), departmentId,
                                                     channelId, std::nullopt);
        QString opening = pick(kOpenings);
        opening.replace(QStringLiteral("https://127.0.0.1"), m_sandbox.baseUrl());
        // Appended before rendering, so the event's session already holds the opening and
        // has_new_messages.
        desk::appendText(store(), sessionId, QStringLiteral("costumer"), opening);
        m_sandbox.emitEvent(QStringLiteral("department.%1").arg(departmentId), QStringLiteral("NewHoldingSessionEvent"),
                            {{QStringLiteral("session"), store().renderSession(sessionId)}});
        qCInfo(lcSimulation) << "new waiting session" << sessionId << "in department" << departmentId;
        return true;
    }

    bool otherTakes()
    {
        const QList<qint64> mine = watched();
        // Walks waiting sessions oldest first and gives the first one with any eligible operator
        // to a random one of them. Sessions that only watched operators may serve are skipped, so
        // this happening never empties the watched user's queue.
        for (const qint64 sessionId : desk::waitingSessions(store())) {
            // A reference into the store: the inserts below change the stored session in place.
            QJsonObject &session = store().session(sessionId);
            const qint64 departmentId = session.value(QStringLiteral("department_id")).toInteger();
            QList<qint64> takers;
            for (const QJsonObject &op : store().operators()) {
                const qint64 id = op.value(QStringLiteral("id")).toInteger();
                // A missing permission field counts as allowed. Watched operators are excluded so
                // the client sees sessions being taken by others.
                if (!mine.contains(id) && op.value(QStringLiteral("permission")).toBool(true)
                    && store().servesDepartment(id, departmentId))
                    takers.append(id);
            }
            if (takers.isEmpty())
                continue;
            const qint64 operatorId = pick(takers);
            session.insert(QStringLiteral("status"), QStringLiteral("active"));
            session.insert(QStringLiteral("operator_id"), operatorId);
            session.insert(QStringLiteral("updated_at"), Store::now());
            const QJsonObject rendered = store().renderSession(sessionId);
            // Both events carry the session rendered after the change: the company channel learns
            // it is active, and the department channel that it left the queue.
            m_sandbox.emitEvent(company(), QStringLiteral("NewActiveSession"), {{QStringLiteral("session"), rendered}});
            m_sandbox.emitEvent(QStringLiteral("department.%1").arg(departmentId),
                                QStringLiteral("FinishHoldingSessionEvent"), {{QStringLiteral("session"), rendered}});
            qCInfo(lcSimulation) << "operator" << operatorId << "took session" << sessionId;
            // Run only after a take, the one happening that adds to other operators' active
            // sessions.
            finishSurplus(mine);
            return true;
        }
        return false;
    }

    // Other operators' conversations end now and then, so their number stays bounded.
    void finishSurplus(const QList<qint64> &mine)
    {
        QList<qint64> others;
        for (const qint64 id : sessionsWithStatus(QStringLiteral("active")))
            if (!mine.contains(store().session(id).value(QStringLiteral("operator_id")).toInteger()))
                others.append(id); // ascending ids: oldest first
        // With 23 others, the three lowest ids end. Each is rendered before removeSession so the
        // event carries the session as it was.
        while (others.size() > kMaxOthersActive) {
            const qint64 id = others.takeFirst();
            const QJsonObject rendered = store().renderSession(id);
            store().removeSession(id);
            m_sandbox.emitEvent(company(), QStringLiteral("EndSessionEvent"), {{QStringLiteral("session"), rendered}});
        }
    }

    Sandbox &m_sandbox;
    QRandomGenerator m_rng;
    int m_turn = 0;
};

} // namespace

void startSimulation(Sandbox &sandbox)
{
    // The shared_ptr captured by the lambda keeps the simulation alive for as long as the
    // connection lasts. It uses the default seed.
    auto simulation = std::make_shared<Simulation>(sandbox);
    auto *timer = new QTimer(&sandbox);
    timer->setInterval(sandbox.options().simulateSeconds * 1000);
    QObject::connect(timer, &QTimer::timeout, &sandbox, [simulation] { simulation->tick(); });
    // The timer is parented to the sandbox; the first tick comes one interval after start, not at
    // once.
    timer->start();
    qCInfo(lcSimulation) << "one happening every" << sandbox.options().simulateSeconds << "seconds";
}

void simulateNow(Sandbox &sandbox, int ticks, quint32 seed)
{
    // A fresh Simulation each call: the turn restarts at ActiveMessage and the draws at the given
    // seed. It shares no state with the timer-driven one.
    Simulation simulation(sandbox, seed);
    for (int i = 0; i < ticks; ++i)
        simulation.tick();
}
