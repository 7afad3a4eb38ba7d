#include "data_dir.h"
#include "sandbox.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTextStream>

namespace {

// An installed sandbox keeps its desk in <prefix>/share/zarvi/sandbox; one in the build tree
// reads the source tree's.
QString dataFolder(const QString &name, const QString &sourceFolder)
{
    const QString installed =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/zarvi/sandbox/") + name);
    return QFileInfo::exists(installed) ? installed : sourceFolder;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zarvi-sandbox"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZARVI_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Local back-end of the Zarvi client: REST and realtime.\n"
                       "It runs until stopped (Ctrl+C). Exit codes: 1 could not listen, 2 a bad option."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("HTTP port (default 8000)."),
                                  QStringLiteral("port"), QStringLiteral("8000"));
    const QCommandLineOption realtimePort(QStringLiteral("realtime-port"),
                                          QStringLiteral("WebSocket port (default 6001)."), QStringLiteral("port"),
                                          QStringLiteral("6001"));
    const QCommandLineOption bind(QStringLiteral("bind"), QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                  QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("Where uploads are stored."),
                                     QStringLiteral("dir"), datadir::defaultPath());
    const QCommandLineOption fixtures(QStringLiteral("fixtures"), QStringLiteral("Folder of the fixture JSON files."),
                                      QStringLiteral("dir"),
                                      dataFolder(QStringLiteral("fixtures"), QStringLiteral(ZARVI_SANDBOX_FIXTURES)));
    const QCommandLineOption simulate(
        QStringLiteral("simulate"), QStringLiteral("Bring the desk to life: one simulated happening every N seconds."),
        QStringLiteral("seconds"));
    const QCommandLineOption appKey(QStringLiteral("app-key"), QStringLiteral("Realtime application key."),
                                    QStringLiteral("key"), QStringLiteral("zarvisandbox00000001"));
    const QCommandLineOption appSecret(
        QStringLiteral("app-secret"),
        QStringLiteral("Realtime application secret (else ZARVI_SANDBOX_APP_SECRET, else a random one per run)."),
        QStringLiteral("secret"));
    const QCommandLineOption timeZone(
        QStringLiteral("time-zone"),
        QStringLiteral("IANA zone of the server's clock, e.g. Europe/Lisbon (default: this machine's)."),
        QStringLiteral("zone"));
    parser.addOptions({port, realtimePort, bind, dataDir, fixtures, simulate, appKey, appSecret, timeZone});
    QTextStream err(stderr);
    // Not process(): its exit code for a bad option (1) would read as "could not listen".
    if (!parser.parse(QCoreApplication::arguments())) {
        err << "zarvi-sandbox: " << parser.errorText() << " (zarvi-sandbox --help lists the options)" << Qt::endl;
        return 2;
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    Sandbox::Options options;
    bool okPort = false, okRealtime = false;
    options.port = static_cast<quint16>(parser.value(port).toUInt(&okPort));
    options.realtimePort = static_cast<quint16>(parser.value(realtimePort).toUInt(&okRealtime));
    if (!okPort || !okRealtime) {
        err << "zarvi-sandbox: --port and --realtime-port take numbers" << Qt::endl;
        return 2;
    }
    if (!options.bind.setAddress(parser.value(bind))) {
        err << "zarvi-sandbox: --bind takes an IP address" << Qt::endl;
        return 2;
    }
    options.dataDir = parser.value(dataDir);
    options.privateDataDir = !parser.isSet(dataDir);
    options.fixturesDir = parser.value(fixtures);
    options.demoMediaDir = dataFolder(QStringLiteral("media"), QStringLiteral(ZARVI_SANDBOX_MEDIA));
    if (parser.isSet(simulate)) {
        bool ok = false;
        options.simulateSeconds = parser.value(simulate).toInt(&ok);
        if (!ok || options.simulateSeconds < 1) {
            err << "zarvi-sandbox: --simulate takes a number of seconds (1 or more)" << Qt::endl;
            return 2;
        }
    }
    if (parser.isSet(timeZone)) {
        options.timeZone = QTimeZone(parser.value(timeZone).toUtf8());
        if (!options.timeZone.isValid()) {
            err << "zarvi-sandbox: --time-zone takes an IANA zone such as Europe/Lisbon; unknown: "
                << parser.value(timeZone) << Qt::endl;
            return 2;
        }
    }
    options.realtime.appKey = parser.value(appKey);
    if (parser.isSet(appSecret)) {
        options.realtime.appSecret = parser.value(appSecret).toUtf8();
    } else if (qEnvironmentVariableIsSet("ZARVI_SANDBOX_APP_SECRET")) {
        options.realtime.appSecret = qgetenv("ZARVI_SANDBOX_APP_SECRET");
    } else {
        // Nobody but this process needs the secret (clients get signatures from
        // /broadcasting/auth), so an unguessable one per run keeps channels closed even on a
        // non-loopback --bind.
        QByteArray secret(32, Qt::Uninitialized);
        for (char &c : secret)
            c = "0123456789abcdef"[QRandomGenerator::system()->bounded(16)];
        options.realtime.appSecret = secret;
    }

    Sandbox sandbox(options);
    QString error;
    if (!sandbox.start(&error)) {
        err << "zarvi-sandbox: " << error << Qt::endl;
        return 1;
    }
    err << "zarvi-sandbox: REST on " << sandbox.baseUrl() << ", realtime on ws://" << options.bind.toString() << ":"
        << sandbox.realtime().port() << "/app/" << options.realtime.appKey << Qt::endl;
    err << "zarvi-sandbox: demo logins (password \"" << sandbox.store().password() << "\"):";
    for (const QJsonObject &op : sandbox.store().operators())
        err << " " << op.value(QStringLiteral("email")).toString();
    err << Qt::endl;
    return app.exec();
}
