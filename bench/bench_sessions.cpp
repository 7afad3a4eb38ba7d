// The active list's ordering rule and the session search, each against the bare floor of the
// same work: a std::sort of the integer keys, a substring scan over texts already lower-cased.

#include "app/service_registry.h"
#include "bench_support.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/holding_sessions_controller.h"
#include "controllers/session_search.h"
#include "net/api_client.h"
#include "net/secure_store.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <random>

namespace {

// The number of active sessions sorted, and also the total of waiting sessions spread over the
// four queues.
constexpr int kSessions = 2000;
constexpr int kRepeats = 20; // per timed run, so one run is well above the timer's grain

QRandomGenerator rng(20261216);

// Built once on the first call and returned by reference; ten first and ten last names give only
// 100 full names, so searches hit many sessions.
const QStringList &firstNames()
{
    static const QStringList names = {QStringLiteral("Maria"),    QStringLiteral("João"),     QStringLiteral("Ana"),
                                      QStringLiteral("Pedro"),    QStringLiteral("Patrícia"), QStringLiteral("Lucas"),
                                      QStringLiteral("Fernanda"), QStringLiteral("Otávio"),   QStringLiteral("Camila"),
                                      QStringLiteral("Bruno")};
    return names;
}

const QStringList &lastNames()
{
    static const QStringList names = {QStringLiteral("Oliveira"), QStringLiteral("Santos"),   QStringLiteral("Costa"),
                                      QStringLiteral("Ribeiro"),  QStringLiteral("Gomes"),    QStringLiteral("Martins"),
                                      QStringLiteral("Carvalho"), QStringLiteral("Ferreira"), QStringLiteral("Dias"),
                                      QStringLiteral("Mendes")};
    return names;
}

// Sessions differ only by id, random name and token, pinning and the optional last message; pinned
// ones get status "active" and isFixed, the rest "hold", and the costumer id is id + 100000.
// Tokens are "55" followed by 11900000000 + r, so r = 0 gives "5511900000000" and every token
// contains "5511".
QSharedPointer<Session> makeSession(qint64 id, bool pinned, std::optional<qint64> lastMessageId)
{
    Session::Fields f;
    f.id = id;
    const QString name = firstNames().at(rng.bounded(firstNames().size())) + QLatin1Char(' ')
        + lastNames().at(rng.bounded(lastNames().size()));
    const QString token = QStringLiteral("55%1").arg(11900000000LL + rng.bounded(99999999));
    f.costumer = QSharedPointer<Costumer>::create(id + 100000, name, token, QString());
    f.status = pinned ? QStringLiteral("active") : QStringLiteral("hold");
    f.createdAt = QStringLiteral("2026-12-16T08:00:00Z");
    f.isFixed = pinned;
    if (lastMessageId) {
        Message::Fields m;
        m.id = *lastMessageId;
        m.from = QStringLiteral("costumer");
        m.type = QStringLiteral("text");
        m.status = QStringLiteral("0");
        f.lastMessage = QSharedPointer<Message>::create(m);
    }
    return QSharedPointer<Session>::create(f);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The store is put as SecureStore and handed to the client, and both controllers are built
    // from the registry after these.
    ServiceRegistry registry;
    auto *store = registry.put<SecureStore>(new MemorySecureStore);
    registry.put(new ApiClient(QStringLiteral("http://127.0.0.1:1"), store));
    auto *active = registry.put(new ActiveSessionsController(registry));
    auto *holding = registry.put(new HoldingSessionsController(registry));

    // ---- sort: 2,000 active sessions in random order, a fifth pinned, a few without messages.
    QList<QSharedPointer<Session>> shuffled;
    std::vector<qint64> keys;
    // i % 5 == 0 pins 400 sessions; i % 50 == 1 (i = 1, 51, ...) leaves 40 unpinned ones without a
    // last message. keys gets a value even for those, so the floor always sorts all 2000.
    for (int i = 0; i < kSessions; ++i) {
        const qint64 messageId = rng.bounded(1, 10000000);
        const bool pinned = i % 5 == 0;
        const bool noMessage = !pinned && i % 50 == 1;
        shuffled << makeSession(i + 1, pinned, noMessage ? std::nullopt : std::optional<qint64>(messageId));
        keys.push_back(messageId);
    }
    const double sortMs = bench::medianMs(15,
                                          [&] {
                                              for (int r = 0; r < kRepeats; ++r) {
                                                  // setItems restores the shuffled order before every
                                                  // sort, so each of the kRepeats sorts starts from
                                                  // the same random order; dividing by kRepeats gives
                                                  // the time of one.
                                                  active->sessions()->setItems(shuffled);
                                                  active->sortSessionsByLastMessageId();
                                              }
                                          })
        / kRepeats;
    std::vector<qint64> scratch;
    const double sortFloorMs = bench::medianMs(15,
                                               [&] {
                                                   for (int r = 0; r < kRepeats; ++r) {
                                                       // The copy inside the loop matches the list reset on
                                                       // the other side, and greater<> puts the highest id
                                                       // first.
                                                       scratch = keys;
                                                       std::sort(scratch.begin(), scratch.end(), std::greater<>());
                                                   }
                                               })
        / kRepeats;
    std::printf("sessions.sort: %.1f us, floor %.1f us\n", sortMs * 1000, sortFloorMs * 1000);
    // Passes while the controller's sort takes at most ten times the bare integer sort.
    bench::report("sessions.sort_vs_floor", sortMs / sortFloorMs, "x", "<=", 10);

    // ---- search: 2,000 active and 2,000 waiting sessions in four queues.
    QList<QSharedPointer<Department>> departments;
    // Four queues with ids 1 to 4, 500 sessions each with ids 100000 + d*1000 + i, none pinned and
    // none with a last message.
    for (int d = 0; d < 4; ++d) {
        auto department = QSharedPointer<Department>::create(d + 1, QStringLiteral("Fila %1").arg(d + 1));
        QList<QSharedPointer<Session>> queue;
        for (int i = 0; i < kSessions / 4; ++i)
            queue << makeSession(100000 + d * 1000 + i, false, std::nullopt);
        department->sessions()->setItems(queue);
        departments << department;
    }
    holding->departments()->setItems(departments);
    // Names and tokens are stored in pairs, name at an even index and token at the next, which is
    // why the floor loop steps by two.
    std::vector<QString> lowered;
    for (const auto &s : *active->sessions())
        lowered.insert(lowered.end(), {s->costumerPtr()->name().toLower(), s->costumerPtr()->token().toLower()});
    for (const auto &d : departments)
        for (const auto &s : *d->sessions())
            lowered.insert(lowered.end(), {s->costumerPtr()->name().toLower(), s->costumerPtr()->token().toLower()});

    SessionSearch search(registry);
    // "MAR" checks case folding; "5511" is in every token, so it matches all 4000 sessions; "zz"
    // is in no name or token and matches none.
    const QStringList queries = {QStringLiteral("MAR"), QStringLiteral("oliveira"), QStringLiteral("5511"),
                                 QStringLiteral("patrícia"), QStringLiteral("zz")};
    // found and floorFound add up over every run medianMs makes; both use 15 runs, so the totals
    // agree only if each query finds the same number of sessions both ways.
    int found = 0;
    const double searchMs = bench::medianMs(15, [&] {
        for (const QString &q : queries) {
            search.getSessions(q);
            found += search.results()->size();
        }
    });
    int floorFound = 0;
    const double searchFloorMs = bench::medianMs(15, [&] {
        for (const QString &q : queries) {
            const QString lower = q.toLower();
            std::vector<int> hits;
            for (size_t i = 0; i < lowered.size(); i += 2)
                if (lowered[i].contains(lower) || lowered[i + 1].contains(lower))
                    hits.push_back(static_cast<int>(i));
            floorFound += static_cast<int>(hits.size());
        }
    });
    // A different count means the search and the floor do different work, so no ratio is reported.
    if (found != floorFound) {
        std::printf("search and floor disagree: %d vs %d\n", found, floorFound);
        return 1;
    }
    std::printf("sessions.search: %.1f us for %lld queries, floor %.1f us\n", searchMs * 1000,
                static_cast<long long>(queries.size()), searchFloorMs * 1000);
    // Passes while the search takes at most five times the bare scan.
    bench::report("sessions.search_vs_floor", searchMs / searchFloorMs, "x", "<=", 5);
    return 0;
}
