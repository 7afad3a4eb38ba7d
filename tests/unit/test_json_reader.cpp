// Strict reading over the parsed document: kinds, integer limits, and the texts simdjson
// refuses but QJsonDocument reads (they must read alike).

#include "app/zarvi_error.h"
#include "models/message.h"
#include "utils/json_reader.h"

#include <QtTest>

class TestJsonReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void integers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<qint64>("value");
        QTest::newRow("plain") << QByteArray(R"({"n":12})") << true << qint64(12);
        QTest::newRow("negative") << QByteArray(R"({"n":-7})") << true << qint64(-7);
        QTest::newRow("whole double") << QByteArray(R"({"n":12.0})") << false << qint64(0);
        QTest::newRow("exponent") << QByteArray(R"({"n":1e2})") << false << qint64(0);
        QTest::newRow("int64 max") << QByteArray(R"({"n":9223372036854775807})") << true
                                   << std::numeric_limits<qint64>::max();
        QTest::newRow("int64 min") << QByteArray(R"({"n":-9223372036854775808})") << true
                                   << std::numeric_limits<qint64>::min();
        QTest::newRow("past int64") << QByteArray(R"({"n":9223372036854775808})") << false << qint64(0);
        QTest::newRow("past uint64") << QByteArray(R"({"n":123456789012345678901234567890})") << false << qint64(0);
        QTest::newRow("fraction") << QByteArray(R"({"n":1.5})") << false << qint64(0);
        QTest::newRow("huge double") << QByteArray(R"({"n":1e300})") << false << qint64(0);
        QTest::newRow("numeric text") << QByteArray(R"({"n":"12"})") << false << qint64(0);
        QTest::newRow("boolean") << QByteArray(R"({"n":true})") << false << qint64(0);
    }

    void integers()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, accepted);
        QFETCH(qint64, value);
        const JsonDocument doc = JsonDocument::parse(json);
        const JsonReader r(doc.object("T"), "T");
        if (accepted) {
            QCOMPARE(r.integer("n"), value);
        } else {
            QVERIFY_THROWS_EXCEPTION(RecordError, r.integer("n"));
        }
    }

    void textsSimdjsonRefusesStillRead()
    {
        // A number past 64 bits in a key nobody reads must not fail the record.
        const auto big = Message::fromJson(JsonDocument::parse(R"({"id":1,"from":"user","type":"text","message":"a",
            "status":"1","created_at":"2024-03-05T10:00:00Z","extra":123456789012345678901234567890})")
                                               .object("Message"));
        QCOMPARE(big->id(), 1);

        // Invalid UTF-8 fails cleanly, as it does for QJsonDocument.
        const QByteArray bad = QByteArray(R"({"t":"a)") + char(0xff) + QByteArray(R"(b"})");
        QVERIFY_THROWS_EXCEPTION(RecordError, JsonDocument::parse(bad));
    }

    void malformedAndWrongRoots()
    {
        QVERIFY_THROWS_EXCEPTION(RecordError, JsonDocument::parse("{\"a\":"));
        QVERIFY_THROWS_EXCEPTION(RecordError, JsonDocument::parse(""));
        QVERIFY_THROWS_EXCEPTION(RecordError, JsonDocument::parse("[1]").object("T"));
        QVERIFY_THROWS_EXCEPTION(RecordError, JsonDocument::parse("{}").array("T"));
        const JsonDocument list = JsonDocument::parse(R"([{"id":1,"name":"a","token":"t"}, 5])");
        QVERIFY_THROWS_EXCEPTION(RecordError, readJsonList<Message>(list.array("T")));
    }

    void duplicateKeysLastWins()
    {
        const JsonDocument doc = JsonDocument::parse(R"({"k":"first","k":"second"})");
        QCOMPARE(JsonReader(doc.object("T"), "T").text("k"), QStringLiteral("second"));
    }

    void errorsNameRecordAndKey()
    {
        const JsonDocument doc = JsonDocument::parse(R"({"when":"yesterday"})");
        try {
            (void)JsonReader(doc.object("Tag"), "Tag").dateTime("when");
            QFAIL("expected a failure");
        } catch (const RecordError &e) {
            QVERIFY2(e.message().contains(QLatin1String("Tag")) && e.message().contains(QLatin1String("when")),
                     qPrintable(e.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestJsonReader)
#include "test_json_reader.moc"
