#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

// Every deployment setting of the client, read once at start. Precedence, lowest first:
// built-in default < INI file (--config PATH, else <user config dir>/Zarvi/zarvi.ini)
// < environment ZARVI_<NAME> < command-line --<name-with-dashes>.
// The names are a contract shared with the sandbox and the scripts.
struct Settings
{
    QString serverUrl = QStringLiteral("http://127.0.0.1:8000");
    QString realtimeKey = QStringLiteral("zarvisandbox00000001");
    QString realtimeHost = QStringLiteral("127.0.0.1");
    int realtimePort = 6001;
    bool realtimeTls = false;
    QString realtimeCluster = QStringLiteral("us2");
    QString assetUrl = QStringLiteral("http://127.0.0.1:8000");
    QString mapsUrl = QStringLiteral("http://127.0.0.1:8000");
    QString staticMapClient;
    QString staticMapSignature;
    QString pushApiKey;
    QString pushAppId;
    QString pushSenderId;
    QString pushProjectId;
    QString pushAuthDomain;
    QString pushStorageBucket;
    QString pushMeasurementId;
    // Seconds without a byte on a running transfer before it fails.
    int stallTimeout = 30;

    enum class Request { Run, Help, Version };
    struct Result;
    // Reads every source. args are the program's arguments without the program name.
    // On a bad value or an unknown option the result carries one line naming the setting.
    static Result load(const QStringList &args, const QProcessEnvironment &env);

    // All setting names, snake case, in declaration order.
    static QStringList names();
    static QString defaultConfigPath();
    // The value of the setting called name, as the INI file would spell it.
    static QString valueOf(const Settings &settings, const QString &name);
    // Every option and setting with its default, and the precedence (for --help).
    static QString helpText();

    // The settings of this run, set once at start-up (defaults until then).
    static const Settings &current();
    static void setCurrent(const Settings &settings);
};

struct Settings::Result
{
    Settings settings;
    QString error;                  // empty on success
    QString configPath;             // the INI file consulted, if any
    Request request = Request::Run; // --help or --version asked instead of a run
    bool ok() const { return error.isEmpty(); }
};
