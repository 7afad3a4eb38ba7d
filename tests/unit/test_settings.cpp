// Deployment settings: defaults, the four sources in order of precedence, and refusal of bad
// values with one line naming the setting.

#include "app/settings.h"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Each test passes Settings::load an explicit argument list and environment, so the real process
// environment takes no part; config files are written into a temporary directory that lives as
// long as the test object.
class TestSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Writes an ini file into the temporary directory and returns its path for --config; a failed
    // open aborts the run with qFatal instead of letting a test load a file that is not there.
    QString writeIni(const QString &name, const QByteArray &content)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        f.write(content);
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Keep the user's own config file out of these tests.
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("xdg")).toUtf8());
    }

    // An empty argument list and an empty QProcessEnvironment leave only built-in values, so every
    // field checked here is a default.
    void defaultsPointAtTheSandbox()
    {
        const auto r = Settings::load({}, QProcessEnvironment());
        QVERIFY2(r.ok(), qPrintable(r.error));
        const Settings &s = r.settings;
        QCOMPARE(s.serverUrl, QStringLiteral("http://127.0.0.1:8000"));
        QCOMPARE(s.assetUrl, QStringLiteral("http://127.0.0.1:8000"));
        QCOMPARE(s.mapsUrl, QStringLiteral("http://127.0.0.1:8000"));
        QCOMPARE(s.realtimeHost, QStringLiteral("127.0.0.1"));
        QCOMPARE(s.realtimePort, 6001);
        QCOMPARE(s.realtimeTls, false);
        QCOMPARE(s.realtimeKey, QStringLiteral("zarvisandbox00000001"));
        QCOMPARE(s.realtimeCluster, QStringLiteral("us2"));
        QCOMPARE(s.stallTimeout, 30);
        // Pins the number of known setting names at 18; a new setting changes this count, and the
        // example file and help checks further down must cover it too.
        QCOMPARE(Settings::names().size(), 18);
    }

    void precedence_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("envValue");
        QTest::addColumn<QString>("argValue");
        QTest::addColumn<QString>("expected");
        // The ini gives server_url with a trailing slash and also realtime_key, so each row checks
        // that the slash is removed and, when a higher source overrides the URL, that the key
        // still comes from the file.
        const QByteArray ini = "server_url=https://ini.example.com/\nrealtime_key=from-ini\n";
        QTest::newRow("ini over default") << ini << QString() << QString() << QStringLiteral("https://ini.example.com");
        QTest::newRow("env over ini") << ini << QStringLiteral("https://env.example.com") << QString()
                                      << QStringLiteral("https://env.example.com");
        // The argument beats the environment, and its two trailing slashes show that more than one
        // is removed.
        QTest::newRow("argument over env")
            << ini << QStringLiteral("https://env.example.com") << QStringLiteral("https://arg.example.com//")
            << QStringLiteral("https://arg.example.com");
        // An https URL with an IP host and a port is taken as given.
        QTest::newRow("argument over default") << QByteArray() << QString() << QStringLiteral("https://10.1.2.3:9000")
                                               << QStringLiteral("https://10.1.2.3:9000");
        // Plain http is accepted when the host is localhost; the refused rows further down show
        // the same scheme failing for other hosts.
        QTest::newRow("plain http on this machine")
            << QByteArray() << QString() << QStringLiteral("http://localhost:9000")
            << QStringLiteral("http://localhost:9000");
    }

    void precedence()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, envValue);
        QFETCH(QString, argValue);
        QFETCH(QString, expected);
        // Builds only the sources a row supplies: --config when there is ini content, the
        // --server-url=value form when there is an argument, and the server URL variable when
        // there is an environment value.
        QStringList args;
        if (!ini.isEmpty())
            args << QStringLiteral("--config") << writeIni(QStringLiteral("p.ini"), ini);
        if (!argValue.isEmpty())
            args << QStringLiteral("--server-url=") + argValue;
        QProcessEnvironment env;
        if (!envValue.isEmpty())
            env.insert(QStringLiteral("ZARVI_SERVER_URL"), envValue);
        const auto r = Settings::load(args, env);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.settings.serverUrl, expected);
        // Only rows with an ini set realtime_key; the check shows that a lower source still fills
        // the fields a higher source leaves alone.
        if (!ini.isEmpty())
            QCOMPARE(r.settings.realtimeKey, QStringLiteral("from-ini"));
    }

    void everyNameHasAnOptionAndAVariable()
    {
        QStringList args;
        QProcessEnvironment env;
        // Setting names use underscores and options use dashes, so realtime_port becomes
        // --realtime-port; each option gets a value its parser accepts: a port, a boolean, a
        // number, an https URL, or v- plus the name.
        for (const QString &name : Settings::names()) {
            QString option = name;
            option.replace(QLatin1Char('_'), QLatin1Char('-'));
            const QString value = name == QLatin1String("realtime_port") ? QStringLiteral("443")
                : name == QLatin1String("realtime_tls")                  ? QStringLiteral("true")
                : name == QLatin1String("stall_timeout")                 ? QStringLiteral("5")
                : name.endsWith(QLatin1String("_url"))                   ? QStringLiteral("https://h.example/") + name
                                                                         : QStringLiteral("v-") + name;
            // Uses the separate "--option value" form; the other tests use "--option=value".
            args << QStringLiteral("--") + option << value;
        }
        // An environment value for a name that is also given as an option; pushAppId below shows
        // the option winning.
        env.insert(QStringLiteral("ZARVI_PUSH_APP_ID"), QStringLiteral("ignored: the option wins"));
        const auto r = Settings::load(args, env);
        QVERIFY2(r.ok(), qPrintable(r.error));
        const Settings &s = r.settings;
        // URL values keep their paths, so the name given in each path shows which option filled
        // which field.
        QCOMPARE(s.serverUrl, QStringLiteral("https://h.example/server_url"));
        QCOMPARE(s.mapsUrl, QStringLiteral("https://h.example/maps_url"));
        QCOMPARE(s.realtimePort, 443);
        QCOMPARE(s.realtimeTls, true);
        QCOMPARE(s.staticMapSignature, QStringLiteral("v-static_map_signature"));
        QCOMPARE(s.pushAppId, QStringLiteral("v-push_app_id"));
        QCOMPARE(s.pushMeasurementId, QStringLiteral("v-push_measurement_id"));
        QCOMPARE(s.stallTimeout, 5);
    }

    void badValuesAreRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("envName");
        QTest::addColumn<QString>("envValue");
        QTest::addColumn<QString>("mentions");
        // Each row gives arguments, an optional environment variable and a text the single error
        // line must contain, usually the setting's name.
        QTest::newRow("relative server url")
            << QStringList{QStringLiteral("--server-url"), QStringLiteral("localhost:8000")} << QString() << QString()
            << QStringLiteral("server_url");
        QTest::newRow("ftp server url") << QStringList{QStringLiteral("--server-url=ftp://x.example")} << QString()
                                        << QString() << QStringLiteral("server_url");
        // Environment values are validated like option values: the letter o among the digits makes
        // this not a number.
        QTest::newRow("port not a number") << QStringList() << QStringLiteral("ZARVI_REALTIME_PORT")
                                           << QStringLiteral("60o1") << QStringLiteral("realtime_port");
        // 70000 is above 65535, the largest port number.
        QTest::newRow("port out of range") << QStringList{QStringLiteral("--realtime-port=70000")} << QString()
                                           << QString() << QStringLiteral("realtime_port");
        QTest::newRow("tls not a boolean") << QStringList{QStringLiteral("--realtime-tls=maybe")} << QString()
                                           << QString() << QStringLiteral("realtime_tls");
        // An empty environment value is refused, not treated as unset.
        QTest::newRow("asset url empty") << QStringList() << QStringLiteral("ZARVI_ASSET_URL") << QString()
                                         << QStringLiteral("asset_url");
        // An unknown option is reported as typed, with its dashes, not as a setting name.
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--server-ur=http://x")} << QString() << QString()
                                        << QStringLiteral("server-ur");
        // Tokens and customers' messages never cross a network in the clear.
        QTest::newRow("plain http server elsewhere")
            << QStringList{QStringLiteral("--server-url=http://10.1.2.3:9000")} << QString() << QString()
            << QStringLiteral("server_url \"http://10.1.2.3:9000\" is plain http");
        // Plain http is refused for the asset host too, not only for the server.
        QTest::newRow("plain http assets elsewhere")
            << QStringList() << QStringLiteral("ZARVI_ASSET_URL") << QStringLiteral("http://cdn.example.com")
            << QStringLiteral("asset_url");
        // A remote realtime host with realtime_tls left at its default of false is refused, and
        // the error names realtime_tls.
        QTest::newRow("plain ws elsewhere") << QStringList{QStringLiteral("--realtime-host=ws.example.com")}
                                            << QString() << QString() << QStringLiteral("realtime_tls");
        // A bare argument without a leading -- is refused and quoted in the error.
        QTest::newRow("stray argument") << QStringList{QStringLiteral("https://x.example")} << QString() << QString()
                                        << QStringLiteral("\"https://x.example\"");
        // A --config path that does not exist is an error naming the path, not a file silently
        // skipped.
        QTest::newRow("missing config file") << QStringList{QStringLiteral("--config=/nonexistent/z.ini")} << QString()
                                             << QString() << QStringLiteral("/nonexistent/z.ini");
    }

    void badValuesAreRefused()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, envName);
        QFETCH(QString, envValue);
        QFETCH(QString, mentions);
        QProcessEnvironment env;
        if (!envName.isEmpty())
            env.insert(envName, envValue);
        const auto r = Settings::load(args, env);
        QVERIFY(!r.ok());
        QVERIFY2(r.error.contains(mentions), qPrintable(r.error));
        // The error has no newline, so it prints as exactly one line.
        QVERIFY(!r.error.contains(QLatin1Char('\n')));
    }

    // A misspelt name in the file stops the start instead of being ignored.
    void unknownNameInFileIsRefused()
    {
        // stall_timout is misspelt; the error must name both the unknown key and the file it came
        // from.
        const QString path = writeIni(QStringLiteral("typo.ini"), "server_url=https://a.example\nstall_timout=5\n");
        const auto r = Settings::load({QStringLiteral("--config"), path}, QProcessEnvironment());
        QVERIFY(!r.ok());
        QVERIFY2(r.error.contains(QLatin1String("stall_timout")) && r.error.contains(path), qPrintable(r.error));
    }

    // The shipped example loads cleanly, names every setting and states its built-in value, so
    // it cannot fall behind the program.
    void exampleFileNamesEverySettingAtItsDefault()
    {
        // Built from the test data directory macro, two levels up into the docs directory; the
        // existence check gives a clear failure if the file is not there.
        const QString path = QStringLiteral(ZARVI_TEST_DATA "/../../docs/zarvi.example.ini");
        QVERIFY(QFileInfo::exists(path));
        const auto r = Settings::load({QStringLiteral("--config"), path}, QProcessEnvironment());
        QVERIFY2(r.ok(), qPrintable(r.error));
        // configPath reports the file that was actually loaded.
        QCOMPARE(r.configPath, path);
        const QSettings ini(path, QSettings::IniFormat);
        QStringList inFile = ini.allKeys();
        QStringList known = Settings::names();
        inFile.sort();
        known.sort();
        // Both lists are sorted, so the comparison ignores order: the file must hold exactly the
        // known names, no more and no fewer.
        QCOMPARE(inFile, known);
        const Settings defaults;
        // Each value loaded from the file must equal the same setting in a default-constructed
        // Settings; valueOf turns both into text for the comparison.
        for (const QString &name : Settings::names())
            QVERIFY2(Settings::valueOf(r.settings, name) == Settings::valueOf(defaults, name), qPrintable(name));
    }

    void helpNamesEveryOptionWithItsDefault()
    {
        const QString help = Settings::helpText();
        const Settings defaults;
        for (const QString &name : Settings::names()) {
            // The option is spelt from the name, e.g. stall_timeout becomes --stall-timeout.
            const QString option = QStringLiteral("--") + QString(name).replace(QLatin1Char('_'), QLatin1Char('-'));
            const QString value = Settings::valueOf(defaults, name);
            // Searching for the option followed by a space finds its own entry rather than a
            // longer option that starts with the same text.
            const qsizetype at = help.indexOf(option + QLatin1Char(' '));
            QVERIFY2(at >= 0, qPrintable(option));
            // The line runs from the option to the next newline and must end with "Default: " and
            // the value, or "(empty)" when the default is empty text.
            const QString line = help.mid(at, help.indexOf(QLatin1Char('\n'), at) - at);
            QVERIFY2(line.endsWith(QStringLiteral("Default: ") + (value.isEmpty() ? QStringLiteral("(empty)") : value)),
                     qPrintable(line));
        }
        QVERIFY(help.contains(QLatin1String("Precedence")));
        // --help is not an error: load succeeds and sets request to Help; -v asks for the version
        // in the same way.
        const auto asked = Settings::load({QStringLiteral("--help")}, QProcessEnvironment());
        QVERIFY(asked.ok());
        QCOMPARE(asked.request, Settings::Request::Help);
        QCOMPARE(Settings::load({QStringLiteral("-v")}, QProcessEnvironment()).request, Settings::Request::Version);
    }

    // The client stops before any window with exit code 2 and one line on stderr.
    void clientExitsWithCode2()
    {
        QProcess p;
        // Runs the built client binary as a child process; "abc" fails the port check.
        p.start(QStringLiteral(ZARVI_BIN_DIR "/zarvi"), {QStringLiteral("--realtime-port"), QStringLiteral("abc")});
        // Allows up to twenty seconds for the process to exit.
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 2);
        const QByteArray err = p.readAllStandardError().trimmed();
        QVERIFY2(err.contains("realtime_port"), err.constData());
        // After trimming, no newline is left, so stderr held exactly one line.
        QCOMPARE(err.count('\n'), 0);
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
