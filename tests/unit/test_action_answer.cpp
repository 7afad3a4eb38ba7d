// The one reader of "success": which answers settle an action, which are refused, and which
// throw, in each of its two modes.

#include "app/zarvi_error.h"
#include "providers/action_answer.h"

#include <QtTest>

using ActionAnswer::WithoutSuccess;

// The table expects settled() to accept only a top-level object whose success is the boolean true;
// every other body is refused in one mode and throws in the other.
class TestActionAnswer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Only the first two rows agree across modes: an explicit boolean success decides in both,
    // while anything else depends on the mode.
    void verdicts_data()
    {
        // What each mode makes of the body: "settled", "refused" or "throws".
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("whenRefused");
        QTest::addColumn<QString>("whenThrows");
        QTest::newRow("true") << QByteArray(R"({"success":true,"id":5})") << "settled"
                              << "settled";
        QTest::newRow("false") << QByteArray(R"({"success":false})") << "refused"
                               << "refused";
        // Neither a numeric 1 nor the text "true" counts as true; both rows expect the same
        // verdicts as an absent field.
        QTest::newRow("number 1") << QByteArray(R"({"success":1})") << "refused"
                                  << "throws";
        QTest::newRow("text true") << QByteArray(R"({"success":"true"})") << "refused"
                                   << "throws";
        QTest::newRow("null") << QByteArray(R"({"success":null})") << "refused"
                              << "throws";
        QTest::newRow("absent") << QByteArray(R"({"message":"ok"})") << "refused"
                                << "throws";
        QTest::newRow("nested") << QByteArray(R"({"data":{"success":true}})") << "refused"
                                << "throws";
        QTest::newRow("an array") << QByteArray(R"([{"success":true}])") << "refused"
                                  << "throws";
        QTest::newRow("a bare true") << QByteArray("true") << "refused"
                                     << "throws";
        QTest::newRow("not JSON") << QByteArray("<html>erro</html>") << "refused"
                                  << "throws";
        QTest::newRow("empty") << QByteArray() << "refused"
                               << "throws";
    }
    void verdicts()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, whenRefused);
        QFETCH(QString, whenThrows);
        // Turns each outcome into a label so both modes compare as strings; a ZarviError carrying
        // another message gets its own label, so a wrong error cannot pass as "throws".
        const auto verdict = [&body](WithoutSuccess mode) {
            try {
                // The third argument is the message the throwing mode is expected to carry, and
                // the catch below checks for it.
                return ActionAnswer::settled(body, mode, QStringLiteral("sem resposta")) ? QStringLiteral("settled")
                                                                                         : QStringLiteral("refused");
            } catch (const ZarviError &e) {
                return e.message() == QLatin1String("sem resposta") ? QStringLiteral("throws")
                                                                    : QStringLiteral("other error");
            }
        };
        QCOMPARE(verdict(WithoutSuccess::Refused), whenRefused);
        QCOMPARE(verdict(WithoutSuccess::Throws), whenThrows);
    }
};

QTEST_GUILESS_MAIN(TestActionAnswer)
#include "test_action_answer.moc"
