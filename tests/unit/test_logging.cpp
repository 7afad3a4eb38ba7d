// Diagnostic lines never carry a token, an authorization header or a channel signature.

#include "app/logging.h"

#include <QProcess>

#include <QtTest>
#include <atomic>
#include <cstdio>
#include <thread>

namespace {
// In the child run of linesLoggedAtExit: a line logged while the program's statics are torn
// down, as a registry's services do when they close at exit.
struct LogsAtExit
{
    ~LogsAtExit()
    {
        if (qEnvironmentVariableIsSet("ZARVI_TEST_LOG_AT_EXIT")) {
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
        QVERIFY(out.contains(QLatin1String("[redacted]")));
    }

    void registeredSecretsAnywhere()
    {
        Logging::addSecret(QStringLiteral("77|stored-token"));
        QCOMPARE(Logging::redact(QStringLiteral("token=77|stored-token end")), QStringLiteral("token=[redacted] end"));
        Logging::clearSecrets();
        QCOMPARE(Logging::redact(QStringLiteral("plain line")), QStringLiteral("plain line"));
    }

    // Lines are redacted on worker threads while the interface thread registers and drops
    // other secrets: a kept secret never slips through and nothing tears.
    void redactionWhileSecretsChange()
    {
        Logging::addSecret(QStringLiteral("kept|secret-token"));
        std::atomic<bool> stop{false};
        std::atomic<int> leaks{0};
        std::vector<std::thread> workers;
        for (int w = 0; w < 3; ++w)
            workers.emplace_back([&] {
                while (!stop) {
                    if (Logging::redact(QStringLiteral("line kept|secret-token end")).contains(QLatin1String("secret")))
                        ++leaks;
                }
            });
        for (int i = 0; i < 5000; ++i)
            Logging::addSecret(QStringLiteral("other-%1").arg(i));
        stop = true;
        for (std::thread &t : workers)
            t.join();
        QCOMPARE(leaks.load(), 0);
        Logging::clearSecrets();
    }

    void linesLoggedAtExit()
    {
        if (qEnvironmentVariableIsSet("ZARVI_TEST_LOG_AT_EXIT")) {
            Logging::redact(QStringLiteral("first use")); // the redaction is set up during the run
            return;
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZARVI_TEST_LOG_AT_EXIT"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("linesLoggedAtExit")});
        QVERIFY(child.waitForFinished(30000));
        const QString err = QString::fromUtf8(child.readAllStandardError());
        QVERIFY2(err.contains(QLatin1String("at exit:")), qPrintable(err));
        QVERIFY2(!err.contains(QLatin1String("exit-token")), qPrintable(err));
        QVERIFY2(err.contains(QLatin1String("[redacted]")), qPrintable(err));
    }
};

QTEST_GUILESS_MAIN(TestLogging)
#include "test_logging.moc"
