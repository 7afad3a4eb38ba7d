// The runner of operations nobody waits for: every failure is logged and never passed on, and
// nothing runs on a context destroyed while the operation ran.

#include "app/zarvi_error.h"
#include "controllers/run_detached.h"

#include <QCoro/QCoroTimer>
#include <QLoggingCategory>
#include <QtTest>

#include <chrono>
#include <stdexcept>

// The name here must match the string LogCapture::handle compares against, or no warning would be
// captured.
Q_LOGGING_CATEGORY(lcDetachedTest, "zarvi.detached_test")

namespace {

// The warnings of the test's category while it lives.
class LogCapture
{
public:
    // The previous handler is kept so the destructor can restore it. s_lines is static and shared
    // by all captures, so it is cleared here to start each case empty.
    LogCapture() : m_previous(qInstallMessageHandler(&LogCapture::handle)) { s_lines.clear(); }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    static QStringList lines() { return s_lines; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        // Only warnings of this test's category are kept. Every other message is dropped here and
        // is not passed on to the previous handler.
        if (type == QtWarningMsg && QLatin1String(context.category) == QLatin1String("zarvi.detached_test"))
            s_lines << text;
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

// How the operation ends, after a wait or at once.
enum class Ending { Succeeds, ZarviError, OtherError, NotAnException };

// reachedEnd is set just before the operation ends or throws, so the test can poll it. When waits
// is set, the 20 ms sleep suspends the operation, which lets the test delete the context while it
// is still pending.
QCoro::Task<void> operation(Ending ending, bool waits, bool *reachedEnd)
{
    if (waits)
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    *reachedEnd = true;
    switch (ending) {
    case Ending::Succeeds: co_return;
    case Ending::ZarviError: throw ZarviError(QStringLiteral("sem resposta"));
    case Ending::OtherError: throw std::runtime_error("falha interna");
    // An int is thrown to exercise a failure that is not a std::exception. That row expects a
    // generic log line and no onFailure call, since onFailure takes a std::exception.
    case Ending::NotAnException: throw 42;
    }
}

} // namespace

class TestRunDetached : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void outcomes_data()
    {
        QTest::addColumn<int>("ending");
        QTest::addColumn<bool>("waits");
        QTest::addColumn<bool>("contextGone"); // destroyed while the operation waits
        QTest::addColumn<bool>("logged");      // false: the operation logs its own failures
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("failures"); // onFailure calls
        QTest::addColumn<int>("finished"); // onFinished calls
        const QStringList none;
        const QStringList zarvi{QStringLiteral("Falha: sem resposta")};
        QTest::newRow("succeeds") << int(Ending::Succeeds) << true << false << true << none << 0 << 1;
        QTest::newRow("throws at once") << int(Ending::ZarviError) << false << false << true << zarvi << 1 << 1;
        QTest::newRow("throws after a wait") << int(Ending::ZarviError) << true << false << true << zarvi << 1 << 1;
        QTest::newRow("another exception") << int(Ending::OtherError) << true << false << true
                                           << QStringList{QStringLiteral("Falha: falha interna")} << 1 << 1;
        QTest::newRow("not an exception") << int(Ending::NotAnException) << true << false << true
                                          << QStringList{QStringLiteral("Falha: erro desconhecido")} << 0 << 1;
        // With FailureLog::alreadyLogged nothing is written to the log, but onFailure still runs
        // once.
        QTest::newRow("already logged") << int(Ending::ZarviError) << true << false << false << none << 1 << 1;
        // When the context is gone, the failure is still logged, but neither callback runs.
        QTest::newRow("throws, context gone") << int(Ending::ZarviError) << true << true << true << zarvi << 0 << 0;
        QTest::newRow("succeeds, context gone") << int(Ending::Succeeds) << true << true << true << none << 0 << 0;
    }
    void outcomes()
    {
        QFETCH(int, ending);
        QFETCH(bool, waits);
        QFETCH(bool, contextGone);
        QFETCH(bool, logged);
        QFETCH(QStringList, lines);
        QFETCH(int, failures);
        QFETCH(int, finished);

        LogCapture log;
        auto *context = new QObject;
        bool reachedEnd = false;
        int failed = 0;
        int ended = 0;
        runDetached(
            context, operation(Ending(ending), waits, &reachedEnd),
            logged ? FailureLog(lcDetachedTest(), QStringLiteral("Falha: ")) : FailureLog::alreadyLogged(),
            [&failed](const std::exception &) { ++failed; }, [&ended] { ++ended; });
        // Deleting the context here, before the 20 ms sleep ends, makes it gone while the
        // operation runs.
        if (contextGone)
            delete context;
        // The runner finishes in the same turn as the operation.
        QTRY_VERIFY(reachedEnd);
        if (!contextGone)
            delete context;

        QCOMPARE(log.lines(), lines);
        QCOMPARE(failed, failures);
        QCOMPARE(ended, finished);
    }
};

QTEST_GUILESS_MAIN(TestRunDetached)
#include "test_run_detached.moc"
