// The platform secure store: a real Secret Service round trip (scripts/test runs the tests in
// a private D-Bus session with an unlocked keyring and sets ZARVI_KEYRING=1), and the
// behaviour without any store: reads answer nothing, writes fail with a message.

#include "app/zarvi_error.h"
#include "net/secure_store.h"
#include "test_support.h"

#include <QProcess>
#include <QUuid>
#include <QtTest>

class TestSecureStore : public QObject
{
    Q_OBJECT

    // Runs secret-tool; its output, or "failed" when it did not run to a normal exit.
    static QByteArray secretTool(const QStringList &args, const QByteArray &input = {})
    {
        QProcess tool;
        tool.start(QStringLiteral("secret-tool"), args);
        tool.write(input);
        tool.closeWriteChannel();
        if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit)
            return "failed";
        return tool.readAllStandardOutput();
    }

private Q_SLOTS:
    void keychainRoundTrip()
    {
        if (qEnvironmentVariable("ZARVI_KEYRING") != QLatin1String("1"))
            QSKIP("needs an unlocked Secret Service (scripts/test provides one)");
        const QString service = QStringLiteral("ZarviTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        KeychainSecureStore store(service);
        QCOMPARE(testsupport::await(store.read(QStringLiteral("token"))), std::nullopt);
        testsupport::await(store.write(QStringLiteral("token"), QStringLiteral("1|abcDEF")));
        QCOMPARE(testsupport::await(store.read(QStringLiteral("token"))),
                 std::optional<QString>(QStringLiteral("1|abcDEF")));

        // Another store object for the same service sees the same entry: it lives in the platform.
        KeychainSecureStore other(service);
        QCOMPARE(testsupport::await(other.read(QStringLiteral("token"))).value_or(QString()),
                 QStringLiteral("1|abcDEF"));

        // An empty token is still a token.
        testsupport::await(store.write(QStringLiteral("token"), QString()));
        QCOMPARE(testsupport::await(store.read(QStringLiteral("token"))), std::optional<QString>(QString()));

        testsupport::await(store.clear());
        QCOMPARE(testsupport::await(store.read(QStringLiteral("token"))), std::nullopt);
        testsupport::await(store.remove(QStringLiteral("token"))); // deleting nothing is fine
    }

    // An entry another program stored under the client's attributes is the client's token, and
    // the client's clear() removes it; whichever way a read finds out, it finds the same.
    void readsAnEntryStoredByAnotherProgram()
    {
        if (qEnvironmentVariable("ZARVI_KEYRING") != QLatin1String("1"))
            QSKIP("needs an unlocked Secret Service (scripts/test provides one)");
        const QString service = QStringLiteral("ZarviTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QStringList attributes{QStringLiteral("user"), QStringLiteral("token"), QStringLiteral("server"),
                                     service};
        QCOMPARE(secretTool(QStringList{QStringLiteral("store"), QStringLiteral("--label=test token")} + attributes
                                + QStringList{QStringLiteral("type"), QStringLiteral("plaintext")},
                            "7|stored-elsewhere"),
                 QByteArray());
        KeychainSecureStore store(service);
        QCOMPARE(testsupport::await(store.read(QStringLiteral("token"))),
                 std::optional<QString>(QStringLiteral("7|stored-elsewhere")));
        // A key with nothing stored under it, beside one that has an entry.
        QCOMPARE(testsupport::await(store.read(QStringLiteral("other"))), std::nullopt);
        testsupport::await(store.clear());
        QCOMPARE(testsupport::await(store.read(QStringLiteral("token"))), std::nullopt);
        QCOMPARE(secretTool(QStringList{QStringLiteral("lookup")} + attributes), QByteArray());
    }

    // Without a session bus there is no store: the child process checks read and write.
    void withoutAPlatformStore()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/zarvi-bus"));
        env.remove(QStringLiteral("DISPLAY"));
        env.insert(QStringLiteral("ZARVI_STORE_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray out = child.readAllStandardOutput() + child.readAllStandardError();
        QVERIFY2(child.exitCode() == 0, out.constData());
        QVERIFY2(out.contains("read: none"), out.constData());
        QVERIFY2(out.contains("write failed: "), out.constData());
    }
};

static int storeChild()
{
    KeychainSecureStore store(QStringLiteral("ZarviTest-nobus"));
    const auto token = testsupport::await(store.read(QStringLiteral("token")));
    std::printf("read: %s\n", token ? "some" : "none");
    try {
        testsupport::await(store.write(QStringLiteral("token"), QStringLiteral("x")));
        std::printf("write succeeded\n");
        return 1;
    } catch (const ZarviError &e) {
        std::printf("write failed: %s\n", e.what());
    }
    return 0;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariable("ZARVI_STORE_CHILD") == QLatin1String("1"))
        return storeChild();
    TestSecureStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_secure_store.moc"
