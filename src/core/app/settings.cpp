/*
 * Loads the settings from built-in defaults, an INI file, the environment and the command line,
 * each overriding the one before, and keeps an accepted result in one process-wide instance. One
 * table of fields drives every step: each entry names a setting and its kind, and carries
 * functions that write a raw text into a Settings member and read it back. names(), valueOf(),
 * helpText() and load() all walk that table in the same order. load gathers each setting's winning
 * raw text with its source, validates and normalises it by kind, assigns it, and finally refuses
 * plain http or ws to hosts other than this machine, every refusal being one line.
 */
#include "app/settings.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>
#include <functional>

namespace {

// The kind chooses the check in validate(); the Bool field also has its own assign and read.
enum class Kind { Text, HttpUrl, Port, Bool, PositiveInt };

// assign receives text that validate() has already accepted and normalised; read turns the member
// back into text for helpText() and valueOf().
struct Field
{
    const char *name;
    Kind kind;
    const char *description;
    std::function<void(Settings &, const QString &)> assign;
    std::function<QString(const Settings &)> read;
};

const QList<Field> &fields()
{
    // Built once, on the first call. Its order is a contract: load() pairs options[i] with
    // fields()[i].
    static const QList<Field> all = [] {
        QList<Field> f;
        auto text = [&f](const char *name, QString Settings::*member, const char *description, Kind kind = Kind::Text) {
            f.append({name, kind, description, [member](Settings &s, const QString &v) { s.*member = v; },
                      [member](const Settings &s) { return s.*member; }});
        };
        // toInt here neither trims nor reports failure; this holds because validate() has already
        // rewritten a number kind as QString::number of the parsed integer.
        auto number = [&f](const char *name, int Settings::*member, const char *description, Kind kind) {
            f.append({name, kind, description, [member](Settings &s, const QString &v) { s.*member = v.toInt(); },
                      [member](const Settings &s) { return QString::number(s.*member); }});
        };
        text("server_url", &Settings::serverUrl, "Address of the desk's REST server.", Kind::HttpUrl);
        text("realtime_key", &Settings::realtimeKey, "Application key of the realtime service.");
        text("realtime_host", &Settings::realtimeHost, "Host of the realtime (WebSocket) service.");
        number("realtime_port", &Settings::realtimePort, "Port of the realtime service.", Kind::Port);
        // Any case and surrounding spaces: true, 1, yes and on give true; every other accepted
        // word gives false. Read writes back "true" or "false".
        f.append({"realtime_tls", Kind::Bool, "Whether the realtime service is reached over TLS (wss).",
                  [](Settings &s, const QString &v) {
                      const QString l = v.trimmed().toLower();
                      s.realtimeTls = l == QLatin1String("true") || l == QLatin1String("1") || l == QLatin1String("yes")
                          || l == QLatin1String("on");
                  },
                  [](const Settings &s) { return s.realtimeTls ? QStringLiteral("true") : QStringLiteral("false"); }});
        text("realtime_cluster", &Settings::realtimeCluster, "Cluster name of the realtime service.");
        text("asset_url", &Settings::assetUrl, "Address that serves the desk's pictures and files.", Kind::HttpUrl);
        text("maps_url", &Settings::mapsUrl, "Address of the map service (static maps and place search).",
             Kind::HttpUrl);
        text("static_map_client", &Settings::staticMapClient, "Client id sent with static map requests.");
        text("static_map_signature", &Settings::staticMapSignature, "Signature sent with static map requests.");
        text("push_api_key", &Settings::pushApiKey, "Push messaging: API key.");
        text("push_app_id", &Settings::pushAppId, "Push messaging: application id.");
        text("push_sender_id", &Settings::pushSenderId, "Push messaging: sender id.");
        text("push_project_id", &Settings::pushProjectId, "Push messaging: project id.");
        text("push_auth_domain", &Settings::pushAuthDomain, "Push messaging: authentication domain.");
        text("push_storage_bucket", &Settings::pushStorageBucket, "Push messaging: storage bucket.");
        text("push_measurement_id", &Settings::pushMeasurementId, "Push messaging: measurement id.");
        // PositiveInt, so zero and negative counts are refused.
        number("stall_timeout", &Settings::stallTimeout,
               "Seconds without a byte on a running transfer before it fails.", Kind::PositiveInt);
        return f;
    }();
    return all;
}

// Returns an error text, or an empty text when the value is acceptable (and normalised).
QString validate(const Field &field, QString &value)
{
    switch (field.kind) {
    case Kind::Text: return {};
    case Kind::HttpUrl: {
        // All trailing slashes go, so a value ending in two slashes loses both and the stored
        // value ends in none.
        while (value.endsWith(QLatin1Char('/')))
            value.chop(1);
        // Parsed in strict mode, the scheme compared case-insensitively; a relative path has no
        // host and is refused.
        const QUrl url(value, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            || url.host().isEmpty())
            return QStringLiteral("is not an absolute http(s) URL");
        return {};
    }
    case Kind::Port: {
        bool ok = false;
        // Example: " 08080 " parses to 8080 and is stored as "8080"; 0 and 65536 are refused.
        const int port = value.trimmed().toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            return QStringLiteral("is not a port number (1-65535)");
        value = QString::number(port);
        return {};
    }
    case Kind::Bool: {
        static const QStringList accepted = {QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("1"),
                                             QStringLiteral("0"),    QStringLiteral("yes"),   QStringLiteral("no"),
                                             QStringLiteral("on"),   QStringLiteral("off")};
        // The same words, trimmed and lower-cased, that the realtime_tls assign recognises as
        // true, plus their negatives.
        if (!accepted.contains(value.trimmed().toLower()))
            return QStringLiteral("is not true or false");
        return {};
    }
    case Kind::PositiveInt: {
        bool ok = false;
        // "30" passes; "0", "-5" and "1.5" are refused, the last because toInt fails on a decimal.
        const int n = value.trimmed().toInt(&ok);
        if (!ok || n < 1)
            return QStringLiteral("is not a positive whole number");
        value = QString::number(n);
        return {};
    }
    }
    // Reached only for a Kind value outside the enumerators.
    return {};
}

// Text quoted in a refusal, with its line breaks and other control characters escaped: a
// refusal is one line, whatever a file, the environment or the command line hold.
QString oneLine(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
                 || c.category() == QChar::Separator_Paragraph)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Tokens, passwords and customers' messages travel on these: in the clear only on this machine.
QString plainTransportProblem(const Settings &s)
{
    // Only these three addresses are checked; https passes for any host and http only for
    // loopback. Defaults are checked too, since this runs on the merged result.
    const std::pair<const char *, const QString *> urls[] = {
        {"server_url", &s.serverUrl}, {"asset_url", &s.assetUrl}, {"maps_url", &s.mapsUrl}};
    for (const auto &[name, value] : urls) {
        const QUrl url(*value);
        if (url.scheme().toLower() == QLatin1String("http") && !isLoopbackHost(url.host()))
            return QStringLiteral("%1 \"%2\" is plain http to a host that is not this machine; use https")
                .arg(QLatin1String(name), oneLine(*value));
    }
    // The realtime service has no URL here, so the TLS flag and the host decide.
    if (!s.realtimeTls && !isLoopbackHost(s.realtimeHost))
        return QStringLiteral("realtime_host \"%1\" without realtime_tls is plain ws to a host that is not this "
                              "machine; set realtime_tls")
            .arg(oneLine(s.realtimeHost));
    return {};
}

QString optionName(const char *name)
{
    // Example: realtime_port becomes the option --realtime-port.
    return QString::fromLatin1(name).replace(QLatin1Char('_'), QLatin1Char('-'));
}

QString envName(const char *name)
{
    // The upper-cased name behind a fixed prefix, e.g. realtime_port gives the prefix followed by
    // REALTIME_PORT.
    return QStringLiteral("ZARVI_") + QString::fromLatin1(name).toUpper();
}

} // namespace

namespace {
Settings &currentSettings()
{
    // Default-constructed on first use; setCurrent() replaces it whole by copy, and current()
    // hands out a reference to it.
    static Settings settings;
    return settings;
}
} // namespace

const Settings &Settings::current()
{
    return currentSettings();
}

void Settings::setCurrent(const Settings &settings)
{
    currentSettings() = settings;
}

QStringList Settings::names()
{
    QStringList n;
    for (const Field &f : fields())
        n << QString::fromLatin1(f.name);
    return n;
}

QString Settings::valueOf(const Settings &settings, const QString &name)
{
    // A linear search; an unknown name gives an empty text, as an empty setting does.
    for (const Field &f : fields())
        if (name == QLatin1String(f.name))
            return f.read(settings);
    return {};
}

QString Settings::helpText()
{
    QString out;
    QTextStream t(&out);
    // A default-constructed Settings fills the "Default:" column.
    const Settings defaults;
    auto row = [&t](const QString &left, const QString &right) {
        // The left column is padded to 34 characters; a longer one keeps its full width and the
        // right text moves to the next line, indented 36 columns.
        t << "  " << left.leftJustified(34)
          << (left.size() > 34 ? QStringLiteral("\n  ") + QString(34, u' ') : QString()) << right << "\n";
    };
    t << "Usage: zarvi [options]\n\nZarvi: the desk's client for answering customers.\n\nOptions:\n";
    row(QStringLiteral("-h, --help"), QStringLiteral("Show this help and exit."));
    row(QStringLiteral("-v, --version"), QStringLiteral("Show the version and build and exit."));
    row(QStringLiteral("--config <path>"),
        QStringLiteral("INI file with settings (default: %1).").arg(defaultConfigPath()));
    t << "\nSettings (also <name> in the INI file and ZARVI_<NAME> in the environment):\n";
    for (const Field &f : fields()) {
        const QString value = f.read(defaults);
        row(QStringLiteral("--%1 <value>").arg(optionName(f.name)),
            QStringLiteral("%1 Default: %2")
                .arg(QLatin1String(f.description), value.isEmpty() ? QStringLiteral("(empty)") : value));
    }
    t << "\nPrecedence, lowest first: built-in default < INI file < environment ZARVI_<NAME>\n"
         "< command line --<name>. A bad value anywhere stops the start with one line naming it.\n"
         "Plain http and ws are refused for hosts other than this machine.\n";
    return out;
}

QString Settings::defaultConfigPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Zarvi/zarvi.ini");
}

Settings::Result Settings::load(const QStringList &args, const QProcessEnvironment &env)
{
    Result result;

    QCommandLineParser parser;
    // A single-dash word such as -help is read as one long option rather than a run of letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption configOption(QStringLiteral("config"), QStringLiteral("INI file with settings"),
                                          QStringLiteral("path"));
    parser.addOption(configOption);
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption versionOption({QStringLiteral("v"), QStringLiteral("version")}, QString());
    parser.addOption(helpOption);
    parser.addOption(versionOption);
    QList<QCommandLineOption> options;
    for (const Field &f : fields()) {
        options.append(QCommandLineOption(optionName(f.name), QString(), QStringLiteral("value")));
        parser.addOption(options.last());
    }
    // The parser takes the first element as the program name, so one is put in front; an unknown
    // option or a missing value ends up as the one-line error.
    if (!parser.parse(QStringList{QStringLiteral("zarvi")} + args)) {
        result.error = oneLine(parser.errorText()) + QStringLiteral(" (zarvi --help lists the options)");
        return result;
    }
    // Help is checked before version, so giving both asks for help; neither request looks at the
    // settings.
    if (parser.isSet(helpOption)) {
        result.request = Request::Help;
        return result;
    }
    if (parser.isSet(versionOption)) {
        result.request = Request::Version;
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.error = QStringLiteral("unexpected argument \"%1\" (zarvi --help lists the options)")
                           .arg(oneLine(parser.positionalArguments().constFirst()));
        return result;
    }

    // Gather the winning raw value of each setting, remembering where it came from.
    QHash<QString, QPair<QString, QString>> raw; // name -> (value, source)
    QString configPath = parser.isSet(configOption) ? parser.value(configOption) : defaultConfigPath();
    const bool explicitConfig = parser.isSet(configOption);
    // A missing file at the default path is not an error; a missing explicit path is.
    if (QFileInfo::exists(configPath)) {
        QSettings ini(configPath, QSettings::IniFormat);
        if (ini.status() != QSettings::NoError) {
            result.error = QStringLiteral("config file %1 cannot be read").arg(oneLine(configPath));
            return result;
        }
        result.configPath = configPath;
        // A misspelt setting would otherwise be ignored without a word.
        const QStringList known = names();
        // Every key must be a known setting; a key inside an INI section is read as "section/key"
        // and so is refused too.
        for (const QString &key : ini.allKeys()) {
            if (!known.contains(key)) {
                result.error =
                    QStringLiteral("unknown setting %1 in config file %2").arg(oneLine(key), oneLine(configPath));
                return result;
            }
        }
        for (const Field &f : fields()) {
            const QString key = QString::fromLatin1(f.name);
            if (ini.contains(key))
                raw.insert(key, {ini.value(key).toString(), QStringLiteral("config file")});
        }
    } else if (explicitConfig) {
        result.error = QStringLiteral("config file %1 does not exist").arg(oneLine(configPath));
        return result;
    }
    // A later insert replaces the earlier entry, so the environment overrides the file; the source
    // records the variable's name.
    for (const Field &f : fields()) {
        const QString key = QString::fromLatin1(f.name);
        if (env.contains(envName(f.name)))
            raw.insert(key, {env.value(envName(f.name)), envName(f.name)});
    }
    // options[i] was built from fields()[i], so the index pairs an option with its field; the
    // command line is inserted last and wins.
    for (int i = 0; i < fields().size(); ++i) {
        if (parser.isSet(options.at(i)))
            raw.insert(QString::fromLatin1(fields().at(i).name),
                       {parser.value(options.at(i)), QStringLiteral("--") + optionName(fields().at(i).name)});
    }

    // Validated in field order; the first problem stops the load with the later fields unassigned.
    // Example: --realtime-port abc gives: invalid setting realtime_port (from --realtime-port):
    // "abc" is not a port number (1-65535).
    for (const Field &f : fields()) {
        const QString key = QString::fromLatin1(f.name);
        if (!raw.contains(key))
            continue; // built-in defaults are valid as they stand
        QString value = raw.value(key).first;
        const QString source = raw.value(key).second;
        const QString problem = validate(f, value);
        if (!problem.isEmpty()) {
            result.error =
                QStringLiteral("invalid setting %1 (from %2): \"%3\" %4").arg(key, source, oneLine(value), problem);
            return result;
        }
        // Assigns the normalised value, not the raw text.
        f.assign(result.settings, value);
    }
    // Checked on the merged settings; result.settings stays filled alongside the error.
    if (const QString problem = plainTransportProblem(result.settings); !problem.isEmpty())
        result.error = QStringLiteral("refused setting: ") + problem;
    return result;
}
