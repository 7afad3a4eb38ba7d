// Start-up of the client under the offscreen platform with the software renderer:
//  - process start to the first frame of the login page (no stored token), against the floor of
//    a minimal Qt Quick program showing one window with one text, in the same run;
//  - process start with a stored token to the first frame of the panel listing 500 active
//    sessions served by the sandbox, and the peak RSS of that run.
// The client marks the frame itself (ZARVI_BENCH_FRAME); each figure is the median of 5 runs.
// Needs a Secret Service on the session bus (scripts/bench provides one) to store the token.

#include "bench_sandbox.h"
#include "bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

namespace {

constexpr int kRuns = 5;
constexpr int kActiveSessions = 500;
constexpr qint64 kOperatorId = 7;

// CLOCK_MONOTONIC in nanoseconds; the frame mark's first number is subtracted from this value, so
// it is read as nanoseconds on the same clock.
qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// ms is the time from process start to the mark; peakKb is the mark's second number.
struct Frame
{
    double ms = 0;
    long peakKb = 0;
};

// The demo desk with the operator's active sessions multiplied up to kActiveSessions.
bool writeFixtures(const QString &dir)
{
    const QString source = QStringLiteral(ZARVI_SOURCE_DIR "/sandbox/fixtures/");
    for (const char *name : {"desk.json", "schedules.json"})
        if (!QFile::copy(source + QLatin1String(name), dir + QLatin1Char('/') + QLatin1String(name)))
            return false;
    QFile in(source + QStringLiteral("sessions.json"));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QJsonArray sessions = QJsonDocument::fromJson(in.readAll()).array();
    QList<QJsonObject> mine;
    for (const QJsonValue &value : std::as_const(sessions)) {
        const QJsonObject session = value.toObject();
        if (session.value(QStringLiteral("status")).toString() == QLatin1String("active")
            && session.value(QStringLiteral("operator_id")).toInteger() == kOperatorId)
            mine.append(session);
    }
    if (mine.isEmpty())
        return false;
    // Copies cycle over the originals: with 3 of them, i = 3 copies mine[0] and i = 4 copies
    // mine[1]. Session ids are 10000 + i, costumer ids 50000 + i, the name gets " i" added, and
    // the token is 55119 followed by 10000000 + i, so i = 12 gives "5511910000012".
    for (int i = static_cast<int>(mine.size()); i < kActiveSessions; ++i) {
        QJsonObject session = mine.at(i % mine.size());
        const qint64 id = 10000 + i;
        session.insert(QStringLiteral("id"), id);
        session.insert(QStringLiteral("is_fixed"), false);
        QJsonObject costumer = session.value(QStringLiteral("costumer")).toObject();
        costumer.insert(QStringLiteral("id"), 50000 + i);
        costumer.insert(QStringLiteral("name"),
                        costumer.value(QStringLiteral("name")).toString() + QLatin1Char(' ') + QString::number(i));
        costumer.insert(QStringLiteral("token"), QStringLiteral("55119%1").arg(10000000 + i));
        session.insert(QStringLiteral("costumer"), costumer);
        // The last two messages are enough for a row; fresh ids, no quotes.
        const QJsonArray messages = session.value(QStringLiteral("messages")).toArray();
        QJsonArray kept;
        // Starting at max(0, size - 2) keeps at most the last two; k is the index in the original
        // array, so message ids are 5000000 + i*10 + k.
        for (qsizetype k = std::max<qsizetype>(0, messages.size() - 2); k < messages.size(); ++k) {
            QJsonObject message = messages.at(k).toObject();
            message.insert(QStringLiteral("id"), 5000000 + i * 10 + k);
            message.insert(QStringLiteral("chat_session_id"), id);
            message.insert(QStringLiteral("reply_to"), QJsonValue());
            message.insert(QStringLiteral("reactions"), QJsonArray());
            kept.append(message);
        }
        session.insert(QStringLiteral("messages"), kept);
        sessions.append(session);
    }
    QFile out(dir + QStringLiteral("/sessions.json"));
    // Written compactly; false also when nothing was written.
    return out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(sessions).toJson(QJsonDocument::Compact)) > 0;
}

// Runs the program until it prints its frame mark; nothing when it fails or takes over 60 s.
std::optional<Frame> firstFrame(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    // At most 600 waits of 100 ms, about 60 s; stdout is accumulated and the whole buffer matched
    // each time, so a mark split across reads is still found.
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const qint64 started = monotonicNs();
    process.start(program, args);
    std::optional<Frame> frame;
    QByteArray out;
    for (int i = 0; i < 600 && !frame; ++i) {
        // Stops once no data came and the process has ended; a quiet but running process keeps the
        // loop going.
        if (!process.waitForReadyRead(100) && process.state() == QProcess::NotRunning)
            break;
        out += process.readAllStandardOutput();
        static const QRegularExpression mark(QStringLiteral("ZARVI_FRAME (\\d+) (\\d+)"));
        const auto match = mark.match(QString::fromLatin1(out));
        if (match.hasMatch())
            frame =
                Frame{static_cast<double>(match.captured(1).toLongLong() - started) / 1e6, match.captured(2).toLong()};
    }
    // The program has to exit by itself after its mark; if it has not after 10 s more, it is
    // killed.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    // Only the last 2000 bytes of stderr are printed.
    if (!frame) // say why
        std::printf("%s\n", process.readAllStandardError().right(2000).constData());
    return frame;
}

// Runs kRuns + 1 times and drops the first; one failed run fails the whole figure. The frame with
// the median ms is taken, index 2 of 5, but its peakKb is replaced by the highest peak over the
// five kept runs.
std::optional<Frame> median(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    std::vector<Frame> frames;
    for (int i = 0; i <= kRuns; ++i) { // the first run warms the disk cache
        const auto frame = firstFrame(program, args, env);
        if (!frame)
            return std::nullopt;
        if (i > 0)
            frames.push_back(*frame);
    }
    std::sort(frames.begin(), frames.end(), [](const Frame &a, const Frame &b) { return a.ms < b.ms; });
    Frame out = frames[frames.size() / 2];
    for (const Frame &f : frames)
        out.peakKb = std::max(out.peakKb, f.peakKb);
    return out;
}

// Writes input to stdin and closes it so secret-tool does not wait for more; true only for a
// normal exit with code 0 within 10 s.
bool secretTool(const QStringList &args, const QByteArray &input = {})
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), args);
    tool.write(input);
    tool.closeWriteChannel();
    return tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// Posts the demo operator's credentials as JSON and returns the trimmed body as the token; with
// -sf an HTTP error gives no output, so a failure shows as an empty string.
QString login(const QString &baseUrl)
{
    QProcess curl;
    curl.start(
        QStringLiteral("curl"),
        {QStringLiteral("-sf"), QStringLiteral("-H"), QStringLiteral("content-type: application/json"),
         QStringLiteral("-d"),
         QStringLiteral("{\"email\":\"operador@zarvi.dev\",\"password\":\"zarvi-demo\",\"device_name\":\"bench\"}"),
         baseUrl + QStringLiteral("/app/sanctum/token")});
    curl.waitForFinished(10000);
    return QString::fromUtf8(curl.readAllStandardOutput()).trimmed();
}

// Counts the entries of the JSON array the active-sessions endpoint returns for the bearer token;
// any other answer counts as 0.
int activeCount(const QString &baseUrl, const QString &token)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-sf"), QStringLiteral("-H"), QStringLiteral("accept: application/json"),
                QStringLiteral("-H"), QStringLiteral("authorization: Bearer ") + token,
                baseUrl + QStringLiteral("/app/operator/active-sessions")});
    curl.waitForFinished(10000);
    return static_cast<int>(QJsonDocument::fromJson(curl.readAllStandardOutput()).array().size());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    if (qEnvironmentVariableIsSet("ZARVI_BENCH_KEEP")) { // to look at a run by hand
        work.setAutoRemove(false);
        std::printf("bench_startup: working in %s\n", qPrintable(work.path()));
    }
    const QString fixtures = work.filePath(QStringLiteral("fixtures"));
    QDir().mkpath(fixtures);
    if (!writeFixtures(fixtures)) {
        std::printf("bench_startup: could not write the fixtures\n");
        return 1;
    }
    bench::Sandbox sandbox;
    // The sandbox serves the fixtures written above and keeps its data under the work directory.
    if (!sandbox.start(work.filePath(QStringLiteral("data")), {QStringLiteral("--fixtures"), fixtures})) {
        std::printf("bench_startup: the sandbox did not start\n");
        return 1;
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    // Config and data homes point into the work directory, so the user's own settings are neither
    // read nor changed.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), work.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), work.filePath(QStringLiteral("share")));
    // Its own lock, log and window file: a client running on this machine is not disturbed.
    env.insert(QStringLiteral("XDG_STATE_HOME"), work.filePath(QStringLiteral("state")));
    const QString runtime = work.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    // The runtime directory is owner-only (0700), as the XDG base directory spec requires of it.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    const QString client = QStringLiteral(ZARVI_BIN_DIR "/zarvi");
    const QStringList clientArgs{QStringLiteral("--server-url"), sandbox.baseUrl, QStringLiteral("--realtime-port"),
                                 sandbox.realtimePort};
    const QStringList tokenAttributes{QStringLiteral("user"), QStringLiteral("token"), QStringLiteral("server"),
                                      QStringLiteral("Zarvi")};

    // The floor runs first with the same environment; then the stored token is cleared, so the
    // client has none and opens at the login page.
    const auto floor = median(QStringLiteral(ZARVI_BIN_DIR "/startup_floor"), {}, env);
    secretTool(QStringList{QStringLiteral("clear")} + tokenAttributes);
    QProcessEnvironment loginEnv = env;
    loginEnv.insert(QStringLiteral("ZARVI_BENCH_FRAME"), QStringLiteral("login"));
    const auto loginFrame = median(client, clientArgs, loginEnv);
    if (!floor || !loginFrame) {
        // If the floor has a frame, the missing one is the client's.
        std::printf("bench_startup: %s did not show a frame\n", floor ? "the client" : "the floor program");
        return 1;
    }
    std::printf("startup: first frame: floor (one window, one text) %.1f ms (peak RSS %ld kB); login page %.1f ms "
                "(peak RSS %ld kB); median of %d runs\n",
                floor->ms, floor->peakKb, loginFrame->ms, loginFrame->peakKb, kRuns);
    // Passes while the login page's first frame comes at most 1.5 times the floor's time.
    bench::report("startup.login_first_frame_vs_floor", loginFrame->ms / floor->ms, "x", "<=", 1.5);

    // The token is stored under the same attributes that the clear calls remove; an empty login
    // answer or a failed store ends the run with 1.
    const QString token = login(sandbox.baseUrl);
    if (token.isEmpty()
        || !secretTool(QStringList{QStringLiteral("store"), QStringLiteral("--label=Zarvi token")} + tokenAttributes
                           + QStringList{QStringLiteral("type"), QStringLiteral("plaintext")},
                       token.toUtf8())) {
        std::printf("bench_startup: no Secret Service to store the token in; panel figures skipped\n");
        return 1;
    }
    // Counted through the REST endpoint, for the printout and the exit code.
    const int listed = activeCount(sandbox.baseUrl, token);
    std::printf("startup: token of %d characters, %d active sessions listed\n", static_cast<int>(token.size()), listed);
    QProcessEnvironment panelEnv = env;
    panelEnv.insert(QStringLiteral("ZARVI_BENCH_FRAME"), QStringLiteral("panel"));
    const auto panelFrame = median(client, clientArgs, panelEnv);
    // Cleared right after the runs and before the result is checked, so a failed panel run also
    // leaves no token behind.
    secretTool(QStringList{QStringLiteral("clear")} + tokenAttributes);
    if (!panelFrame) {
        std::printf("bench_startup: the panel did not show\n");
        return 1;
    }
    std::printf("startup: stored token to the first frame of the panel with %d active sessions: %.1f ms, "
                "peak RSS %.1f MB; median of %d runs\n",
                listed, panelFrame->ms, panelFrame->peakKb / 1024.0, kRuns);
    bench::report("startup.panel_500_first_frame", panelFrame->ms, "ms", "<=", 800);
    bench::report("startup.panel_500_peak_rss", panelFrame->peakKb / 1024.0, "MB", "<=", 120);
    // Figures are reported first; the exit code is 1 when the sandbox listed a number other than
    // kActiveSessions.
    return listed == kActiveSessions ? 0 : 1;
}
