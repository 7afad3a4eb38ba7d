/*
 * Runs the sandbox: one object owns the HTTP server, the Pusher realtime server, the outside
 * server, the scheduled delivery and the store they read. start brings these up in order and loads
 * the fixtures last, so that the addresses the servers got can be put into them; reset later swaps
 * in another desk's fixtures. Realtime events from request handlers go through emitEvent, which
 * publishes them on a private channel after a delay that delayRealtime can lengthen for a number
 * of requests.
 */
#include "sandbox.h"
#include "data_dir.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTimer>

Q_LOGGING_CATEGORY(lcSandbox, "sandbox")

Sandbox::Sandbox(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_http(new HttpServer(this)),
      m_realtime(new PusherServer(m_options.realtime, this)), m_outside(new OutsideServer(this)),
      m_scheduled(new ScheduleDelivery(*this))
{
    // The lambda reads m_store through this on each call, so a store replaced by reset is what
    // authenticates from then on.
    m_http->setAuthenticator([this](const QString &token) { return m_store.operatorForToken(token); });
    registerRoutes();
}

void Sandbox::registerRoutes()
{
    registerAccountRoutes(*this);
    registerQueueRoutes(*this);
    registerControlRoutes(*this);
    registerConversationRoutes(*this);
    registerMessageActionRoutes(*this);
    registerSessionMetaRoutes(*this);
    registerMediaRoutes(*this);
    registerDirectoryRoutes(*this);
    registerScheduleRoutes(*this);
    registerAssistRoutes(*this);
    registerStaticRoutes(*this);
    registerHostileRoutes(*this);
}

bool Sandbox::start(QString *error)
{
    if (m_options.privateDataDir && !datadir::preparePrivate(m_options.dataDir, error))
        return false;
    if (!m_options.dataDir.isEmpty() && !QDir().mkpath(m_options.dataDir)) {
        *error = QStringLiteral("cannot create the data directory %1").arg(m_options.dataDir);
        return false;
    }
    // Demo media is copied only when both a source and a data directory are set.
    if (!m_options.demoMediaDir.isEmpty() && !m_options.dataDir.isEmpty() && !seedDemoMedia(error))
        return false;
    // listen gives back the port it got; 0 means it could not listen.
    m_httpPort = m_http->listen(m_options.bind, m_options.port);
    if (m_httpPort == 0) {
        *error = QStringLiteral("cannot listen on %1:%2").arg(m_options.bind.toString()).arg(m_options.port);
        return false;
    }
    if (!m_realtime->listen(m_options.bind, m_options.realtimePort)) {
        *error = QStringLiteral("cannot listen for realtime on %1:%2")
                     .arg(m_options.bind.toString())
                     .arg(m_options.realtimePort);
        return false;
    }
    if (!m_outside->listen()) {
        *error = QStringLiteral("cannot listen for the outside stand-in on loopback");
        return false;
    }
    // Last: the fixtures name the addresses the servers got.
    if (!m_store.load(m_options.fixturesDir, error, placeholders()))
        return false;
    // Runs only once the store has loaded, so the schedule is built from the fixtures just read.
    m_scheduled->reload();
    if (m_options.simulateSeconds > 0)
        startSimulation(*this);
    return true;
}

bool Sandbox::seedDemoMedia(QString *error)
{
    const QDir source(m_options.demoMediaDir);
    const QDir target(QDir(m_options.dataDir).filePath(QStringLiteral("demo")));
    // A missing source directory is not an error: there is nothing to seed.
    if (!source.exists())
        return true;
    if (!QDir().mkpath(target.path())) {
        *error = QStringLiteral("cannot create %1").arg(target.path());
        return false;
    }
    for (const QString &name : source.entryList(QDir::Files)) {
        const QString to = target.filePath(name);
        // QFile::copy does not overwrite, so an older copy is removed first; only plain files are
        // copied, not subdirectories.
        if (QFile::exists(to))
            QFile::remove(to);
        if (!QFile::copy(source.filePath(name), to)) {
            *error = QStringLiteral("cannot copy %1 into %2").arg(name, target.path());
            return false;
        }
    }
    return true;
}

QString Sandbox::deskDir(const QString &desk, QString *error) const
{
    // An empty name or "demo" means the fixtures directory itself; another name, such as
    // "north-2", must match the pattern and be a directory inside it.
    if (desk.isEmpty() || desk == QLatin1String("demo"))
        return m_options.fixturesDir;
    // A bare name, never a path: only the desks beside the demo one.
    static const QRegularExpression name(QStringLiteral("\\A[a-z][a-z0-9-]{0,31}\\z"));
    const QString dir = QDir(m_options.fixturesDir).filePath(desk);
    if (!name.match(desk).hasMatch() || !QFileInfo(dir).isDir()) {
        *error = QStringLiteral("no desk named %1").arg(desk);
        return {};
    }
    return dir;
}

QHash<QString, QString> Sandbox::placeholders() const
{
    return {{QStringLiteral("SANDBOX"), baseUrl()},
            {QStringLiteral("OUTSIDE"), m_outside->baseUrl()},
            {QStringLiteral("OUTSIDE_HOST"), QStringLiteral("127.0.0.1:%1").arg(m_outside->port())}};
}

bool Sandbox::reset(QString *error, const QString &desk)
{
    const QString dir = deskDir(desk, error);
    if (dir.isEmpty())
        return false;
    // Loaded into a separate store first, so a desk that fails to load leaves the current one in
    // place.
    Store fresh;
    if (!fresh.load(dir, error, placeholders()))
        return false;
    m_store = fresh;
    m_scheduled->reload(); // the old desk's records never go out
    m_http->clearFaults();
    m_http->closeStreams();
    m_http->clearLog();
    m_outside->resetHits();
    m_late = {};
    return true;
}

QString Sandbox::baseUrl() const
{
    const QHostAddress &bind = m_options.bind;
    QString host;
    if (bind == QHostAddress(QHostAddress::AnyIPv4) || bind == QHostAddress(QHostAddress::Any)
        || bind == QHostAddress(QHostAddress::AnyIPv6) || bind == QHostAddress(QHostAddress::LocalHost))
        host = QStringLiteral("127.0.0.1"); // a wildcard bind answers on loopback too
    else if (bind.protocol() == QAbstractSocket::IPv6Protocol)
        host = QStringLiteral("[%1]").arg(bind.toString());
    else
        host = bind.toString();
    return QStringLiteral("http://%1:%2").arg(host).arg(m_httpPort);
}

void Sandbox::emitEvent(const QString &channel, const QString &event, const QJsonObject &data)
{
    // A channel such as "user.7" is published as "private-user.7".
    const QString full = channel.startsWith(QLatin1String("private-")) ? channel : QStringLiteral("private-") + channel;
    const QString text = QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact));
    // Timers of equal delay fire in the order they were started, so events keep their order;
    // precise ones, as a coarse timer (any of 2 s or more) may fire 5% early or late.
    QTimer::singleShot(m_options.eventDelayMs + realtimeLateMs(), Qt::PreciseTimer, this, [this, full, event, text] {
        const int delivered = m_realtime->publish(full, event, text);
        qCDebug(lcSandbox) << event << "on" << full << "to" << delivered << "connections";
    });
}

void Sandbox::delayRealtime(int ms, int count)
{
    m_late.ms = ms;
    m_late.remaining = count;
}

int Sandbox::realtimeLateMs()
{
    const quint64 request = m_http->currentRequest();
    if (request == 0)
        return 0; // timers and the simulation: no request caused these
    // The first event of a new request takes one of the remaining delays and fixes its length;
    // later events of the same request get that length too. After delayRealtime(500, 2), requests
    // 11 and 12 each get 500 ms for all their events and request 13 gets 0.
    if (request != m_late.claimed && m_late.remaining > 0) {
        --m_late.remaining;
        m_late.claimed = request;
        m_late.claimedMs = m_late.ms;
    }
    return request == m_late.claimed ? m_late.claimedMs : 0;
}
