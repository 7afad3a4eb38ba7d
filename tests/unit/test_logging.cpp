// Diagnostic lines never carry a token, an authorization header or a channel signature.

#include "app/logging.h"

#include <QDir>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>

#include <QtTest>
#include <atomic>
#include <cstdio>
#include <thread>

namespace {
// In the child run of linesLoggedAtExit: a line logged while the program's statics are torn
// down, as a registry's services do when they close at exit.
struct LogsAtExit
{
    // As a namespace-scope static, this destructor runs after main returns, during static
    // destruction; it only logs in the child process, where the variable is set.
    ~LogsAtExit()
    {
        if (qEnvironmentVariableIsSet("ZARVI_TEST_LOG_AT_EXIT")) {
            // Written straight to stderr with fprintf, so the parent's check tests redact alone,
            // not Qt's message handler.
            const QString line = Logging::redact(QStringLiteral("at exit: authorization: Bearer 31|exit-token"));
            std::fprintf(stderr, "%s\n", qPrintable(line));
        }
    }
} logsAtExit;
} // namespace

class TestLogging : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row has a line, the secret that must vanish and a nearby piece of text that must
    // survive, so redaction that removes too much also fails. In the channel-signature row only
    // the 64 characters after the colon are secret; the part before it is kept.
    void redaction_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("kept");
        QTest::newRow("bearer") << QStringLiteral("headers: authorization: Bearer 12|AbCdEf")
                                << QStringLiteral("12|AbCdEf") << QStringLiteral("headers:");
        QTest::newRow("bearer in json") << QStringLiteral(R"({"Authorization":"Bearer xyz123"})")
                                        << QStringLiteral("xyz123") << QStringLiteral("Authorization");
        QTest::newRow("bare authorization")
            << QStringLiteral("Authorization=tok-99; path=/") << QStringLiteral("tok-99") << QStringLiteral("path=/");
        const QString sig = QStringLiteral("zarvisandbox00000001:") + QString(64, QLatin1Char('a'));
        QTest::newRow("channel signature") << QStringLiteral(R"({"auth":"%1"})").arg(sig)
                                           << QString(64, QLatin1Char('a')) << QStringLiteral("zarvisandbox00000001");
    }

    void redaction()
    {
        QFETCH(QString, line);
        QFETCH(QString, secret);
        QFETCH(QString, kept);
        const QString out = Logging::redact(line);
        QVERIFY2(!out.contains(secret), qPrintable(out));
        QVERIFY2(out.contains(kept), qPrintable(out));
        // Redaction must put in the marker, not just drop the secret.
        QVERIFY(out.contains(QLatin1String("[redacted]")));
    }

    void registeredSecretsAnywhere()
    {
        // A registered secret is replaced wherever it appears, here after "token=", which no
        // header pattern covers; the exact comparison shows the surrounding text and spaces are
        // kept.
        Logging::addSecret(QStringLiteral("77|stored-token"));
        QCOMPARE(Logging::redact(QStringLiteral("token=77|stored-token end")), QStringLiteral("token=[redacted] end"));
        // Secrets are process-wide, so they are cleared before other slots run; a plain line then
        // comes back unchanged.
        Logging::clearSecrets();
        QCOMPARE(Logging::redact(QStringLiteral("plain line")), QStringLiteral("plain line"));
    }

    // Lines are redacted on worker threads while the interface thread registers and drops
    // other secrets: a kept secret never slips through and nothing tears.
    void redactionWhileSecretsChange()
    {
        // Registered before the workers start, so every line they redact must hide it.
        Logging::addSecret(QStringLiteral("kept|secret-token"));
        std::atomic<bool> stop{false};
        std::atomic<int> leaks{0};
        std::vector<std::thread> workers;
        // Three workers loop until stop, counting each output that still holds "secret".
        for (int w = 0; w < 3; ++w)
            workers.emplace_back([&] {
                while (!stop) {
                    if (Logging::redact(QStringLiteral("line kept|secret-token end")).contains(QLatin1String("secret")))
                        ++leaks;
                }
            });
        // 5000 registrations on the main thread change the secret set while the workers read it.
        for (int i = 0; i < 5000; ++i)
            Logging::addSecret(QStringLiteral("other-%1").arg(i));
        stop = true;
        for (std::thread &t : workers)
            t.join();
        QCOMPARE(leaks.load(), 0);
        Logging::clearSecrets();
    }

    // Runs twice: the parent starts this same binary with only this slot and the variable set; the
    // child only uses redact once and returns, so the line is logged by LogsAtExit's destructor.
    void linesLoggedAtExit()
    {
        if (qEnvironmentVariableIsSet("ZARVI_TEST_LOG_AT_EXIT")) {
            // Using redact during the run means it is set up before the statics are torn down.
            Logging::redact(QStringLiteral("first use")); // the redaction is set up during the run
            return;
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZARVI_TEST_LOG_AT_EXIT"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        // Passing the slot name as an argument makes the child run only this slot.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("linesLoggedAtExit")});
        QVERIFY(child.waitForFinished(30000));
        const QString err = QString::fromUtf8(child.readAllStandardError());
        // The at-exit line must reach stderr with the token replaced by the marker.
        QVERIFY2(err.contains(QLatin1String("at exit:")), qPrintable(err));
        QVERIFY2(!err.contains(QLatin1String("exit-token")), qPrintable(err));
        QVERIFY2(err.contains(QLatin1String("[redacted]")), qPrintable(err));
    }

    // The file gets the console's lines, redacted, and never grows past a few bounded files.
    void fileIsRedactedAndRotated()
    {
        // The folder is two levels inside the temporary directory and does not exist yet, so
        // installFile must create it.
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("state/zarvi"));
        Logging::install();
        // 4096 is the byte limit per file and 2 the count of older files kept, as the file list
        // checked below shows.
        QVERIFY(Logging::installFile(folder, 4096, 2));
        QCOMPARE(Logging::filePath(), folder + QStringLiteral("/zarvi.log"));
        const QLoggingCategory category("zarvi.test");
        qCWarning(category) << "headers: authorization: Bearer 77|file-token";
        QFile first(Logging::filePath());
        QVERIFY(first.open(QIODevice::ReadOnly));
        const QByteArray text = first.readAll();
        // File lines are written as category, level and message, and are redacted like console
        // lines.
        QVERIFY2(text.contains("zarvi.test warning: headers: authorization: Bearer [redacted]"), text.constData());
        QVERIFY(!text.contains("file-token"));
        // The log file must not be readable by group or others.
        QCOMPARE(first.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
        first.close();

        // Each line carries 60 filler characters, so 200 lines pass 4096 bytes several times over
        // and force repeated rotation; files beyond .2 are not kept.
        for (int i = 0; i < 200; ++i)
            qCInfo(category) << "line" << i << QString(60, QLatin1Char('x'));
        Logging::closeFile();
        const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
        QCOMPARE(
            files,
            (QStringList{QStringLiteral("zarvi.log"), QStringLiteral("zarvi.log.1"), QStringLiteral("zarvi.log.2")}));
        for (const QString &name : files)
            QVERIFY2(QFileInfo(QDir(folder).filePath(name)).size() < 4096 + 200, qPrintable(name));
        // The newest line is in the current file, the ones just before it in .1.
        QFile current(QDir(folder).filePath(QStringLiteral("zarvi.log")));
        QVERIFY(current.open(QIODevice::ReadOnly));
        QVERIFY(current.readAll().contains("line 199"));

        // A file already at its limit is moved aside at start rather than grown.
        QFile full(QDir(folder).filePath(QStringLiteral("zarvi.log")));
        const qint64 before = QFileInfo(full).size();
        QVERIFY(full.open(QIODevice::Append));
        full.write(QByteArray(5000, 'y'));
        full.close();
        QVERIFY(Logging::installFile(folder, 4096, 2));
        // The oversized file is moved to .1 whole (its old size plus 5000), and a new empty
        // current file is opened.
        QCOMPARE(QFileInfo(Logging::filePath()).size(), 0);
        QCOMPARE(QFileInfo(QDir(folder).filePath(QStringLiteral("zarvi.log.1"))).size(), before + 5000);
        // Closed so no log file stays open in the temporary folder.
        Logging::closeFile();
    }
};

QTEST_GUILESS_MAIN(TestLogging)
#include "test_logging.moc"
