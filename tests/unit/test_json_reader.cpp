// Strict reading over the parsed document: kinds, integer limits, and the texts simdjson
// refuses but QJsonDocument reads (they must read alike).

#include "app/zarvi_error.h"
#include "models/message.h"
#include "utils/iso_date.h"
#include "utils/json_reader.h"
#include "utils/string_pool.h"

#include <QtTest>

#include <optional>
#include <string_view>

// Qt Test runs each private slot as a test, and a slot with a matching _data slot runs once per
// row that slot adds.
class TestJsonReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Only integral tokens without fraction or exponent are accepted, so 12.0 and 1e2 are refused
    // even though their values are whole. Refused rows carry 0 in the value column, which is never
    // read for them.
    void integers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<qint64>("value");
        QTest::newRow("plain") << QByteArray(R"({"n":12})") << true << qint64(12);
        QTest::newRow("negative") << QByteArray(R"({"n":-7})") << true << qint64(-7);
        QTest::newRow("whole double") << QByteArray(R"({"n":12.0})") << false << qint64(0);
        QTest::newRow("exponent") << QByteArray(R"({"n":1e2})") << false << qint64(0);
        // The signed 64-bit limits must read exactly, with no loss through a double.
        QTest::newRow("int64 max") << QByteArray(R"({"n":9223372036854775807})") << true
                                   << std::numeric_limits<qint64>::max();
        QTest::newRow("int64 min") << QByteArray(R"({"n":-9223372036854775808})") << true
                                   << std::numeric_limits<qint64>::min();
        // 2^63 still fits an unsigned 64-bit value but must be refused; the next row does not fit
        // 64 bits at all.
        QTest::newRow("past int64") << QByteArray(R"({"n":9223372036854775808})") << false << qint64(0);
        QTest::newRow("past uint64") << QByteArray(R"({"n":123456789012345678901234567890})") << false << qint64(0);
        QTest::newRow("fraction") << QByteArray(R"({"n":1.5})") << false << qint64(0);
        QTest::newRow("huge double") << QByteArray(R"({"n":1e300})") << false << qint64(0);
        // Other kinds are not coerced: a quoted number and a boolean both throw.
        QTest::newRow("numeric text") << QByteArray(R"({"n":"12"})") << false << qint64(0);
        QTest::newRow("boolean") << QByteArray(R"({"n":true})") << false << qint64(0);
    }

    void integers()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, accepted);
        QFETCH(qint64, value);
        const JsonDocument doc = JsonDocument::parse(json);
        // The record name "T" is what a failure names, alongside the key.
        const JsonReader r(doc.object("T"), "T");
        if (accepted) {
            QCOMPARE(r.integer("n"), value);
        } else {
            // The read must throw RecordError itself; a default value or any other exception fails
            // the row.
            QVERIFY_THROWS_EXCEPTION(RecordError, r.integer("n"));
        }
    }

    void textsSimdjsonRefusesStillRead()
    {
        // A number past 64 bits in a key nobody reads must not fail the record.
        const auto big = Message::fromJson(JsonDocument::parse(R"({"id":1,"from":"user","type":"text","message":"a",
            "status":"1","created_at":"2024-03-05T10:00:00Z","extra":123456789012345678901234567890})")
                                               .object("Message"));
        // Reaching the id shows the record was built although its unread "extra" key is too wide
        // for 64 bits.
        QCOMPARE(big->id(), 1);

        // What Qt reads but simdjson refuses: an integer past 64 bits below Qt's point where it
        // writes exponents, and a lone surrogate escape (an emoji cut in two).
        for (const QByteArray &text :
             {QByteArray(R"({"n":18446744073709551616,"t":"ok"})"), QByteArray(R"({"t":"ok","cut":"\ud83d"})")}) {
            // Each text must parse whole, and the key that is read must still give "ok" next to
            // the value simdjson refuses.
            const JsonDocument doc = JsonDocument::parse(text, "Frame");
            QCOMPARE(JsonReader(doc.object("Frame"), "Frame").text("t"), QStringLiteral("ok"));
        }

        // Invalid UTF-8 fails cleanly, as it does for QJsonDocument.
        const QByteArray bad = QByteArray(R"({"t":"a)") + char(0xff) + QByteArray(R"(b"})");
        // 0xff never occurs in UTF-8, so the failure comes from parse itself, before any read.
        QVERIFY_THROWS_EXCEPTION(RecordError, JsonDocument::parse(bad));
    }

    void malformedAndWrongRoots()
    {
        // A truncated object and empty input fail at parse.
        QVERIFY_THROWS_EXCEPTION(RecordError, JsonDocument::parse("{\"a\":"));
        QVERIFY_THROWS_EXCEPTION(RecordError, JsonDocument::parse(""));
        // The root's kind is checked when it is fetched: an array root asked for as an object
        // throws, and so does the reverse.
        QVERIFY_THROWS_EXCEPTION(RecordError, JsonDocument::parse("[1]").object("T"));
        QVERIFY_THROWS_EXCEPTION(RecordError, JsonDocument::parse("{}").array("T"));
        const JsonDocument list = JsonDocument::parse(R"([{"id":1,"name":"a","token":"t"}, 5])");
        // One element that is not an object (the 5) makes the whole list throw, even though the
        // element before it is a whole record.
        QVERIFY_THROWS_EXCEPTION(RecordError, readJsonList<Message>(list.array("T")));
    }

    void duplicateKeysLastWins()
    {
        const JsonDocument doc = JsonDocument::parse(R"({"k":"first","k":"second"})");
        // Both "k" entries reach the parsed object, and the reader must give the later one.
        QCOMPARE(JsonReader(doc.object("T"), "T").text("k"), QStringLiteral("second"));
    }

    // Keys that share their length and many bytes (first eight, first and last four, first,
    // middle and last) are still told apart, and the last of duplicate keys wins, in objects
    // of a record's size and in larger ones; an absent key reads as absent.
    void keysAlikeAreToldApart_data()
    {
        // more is the count of filler keys (key0, key1, …) added after the 20 fixed ones, so the
        // same checks run on 20 keys and on 80.
        QTest::addColumn<int>("more");
        QTest::newRow("a record's size") << 0;
        QTest::newRow("many keys") << 60;
    }

    void keysAlikeAreToldApart()
    {
        QFETCH(int, more);
        // The empty key comes first and so reads as 0. Neighbouring keys are paired to differ in a
        // single byte at the first, middle or last position, or at the ninth byte after a shared
        // eight.
        QStringList keys{QString(),
                         "a",
                         "ab",
                         "ba",
                         "abc",
                         "acb",
                         "abcd",
                         "abce",
                         "abcde",
                         "abxde",
                         "abcdefgh",
                         "abcdefgX",
                         "abcdefghi",
                         "abcdefghj",
                         "has_media",
                         "is_status",
                         "created_at",
                         "updated_at",
                         "chat_session_id",
                         "chat_session_iX"};
        for (int i = 0; i < more; ++i)
            keys << QStringLiteral("key%1").arg(i);
        QByteArray json = "{";
        for (int i = 0; i < keys.size(); ++i)
            json += "\"" + keys.at(i).toUtf8() + "\":" + QByteArray::number(i) + ",";
        // "ab" (index 2) and "abcdefghi" (index 12) come again last, so last-wins makes them read
        // 1000 and 1001 instead of 2 and 12.
        json += "\"ab\":1000,\"abcdefghi\":1001}"; // duplicates, after the first ones
        const JsonDocument doc = JsonDocument::parse(json);
        const JsonReader r(doc.object("T"), "T");
        for (int i = 0; i < keys.size(); ++i) {
            const QByteArray key = keys.at(i).toUtf8();
            // For example "abce", index 7, reads 7, and "ab" reads 1000.
            const qint64 expected = key == "ab" ? 1000 : key == "abcdefghi" ? 1001 : i;
            // The view is built with an explicit length, so the empty key becomes a zero-length
            // view.
            QCOMPARE(r.integer(std::string_view(key.constData(), size_t(key.size()))), expected);
        }
        // Each absent key is a prefix or a one-byte variant of a present key ("abcdefg" is a
        // prefix of "abcdefgh", "key" of every filler), and must read as undefined, never as a
        // neighbour's value.
        for (const char *absent : {"abd", "abcdefgha", "x", "abcdefg", "chat_session_i", "key"})
            QVERIFY(r.value(absent).isUndefined());
    }

    // Documents parsed through one pool share its parser only one after another: each stays
    // whole while held, however many are parsed meanwhile.
    void pooledDocumentsStayWholeWhileHeld()
    {
        // Every parse below goes through this one pool.
        const auto pool = JsonParserPool::create();
        const auto textOf = [](const JsonDocument &doc) { return JsonReader(doc.object("T"), "T").text("t"); };
        // Held in an optional so it can be released partway through while later documents stay
        // alive.
        std::optional<JsonDocument> first = JsonDocument::parse("{\"t\":\"first\"}", pool);
        {
            // Parsed and dropped inside this scope while first is still held; first must read
            // intact afterwards.
            const JsonDocument passing = JsonDocument::parse("{\"t\":\"passing\",\"n\":[1,2,3]}", pool);
            QCOMPARE(textOf(passing), QStringLiteral("passing"));
        }
        const JsonDocument second = JsonDocument::parse("{\"t\":\"second\"}", pool);
        QCOMPARE(textOf(*first), QStringLiteral("first"));
        // Releasing first before third is parsed must leave second, still held, readable.
        first.reset();
        const JsonDocument third = JsonDocument::parse("{\"t\":\"third\"}", pool);
        QCOMPARE(textOf(second), QStringLiteral("second"));
        QCOMPARE(textOf(third), QStringLiteral("third"));
        // A failed parse through the pool throws, and the next parse through the same pool must
        // still succeed.
        QVERIFY_THROWS_EXCEPTION(RecordError, JsonDocument::parse("{\"t\":", pool));
        const JsonDocument after = JsonDocument::parse("{\"t\":\"after a failure\"}", pool);
        QCOMPARE(textOf(after), QStringLiteral("after a failure"));
    }

    // Dates read straight from the document's bytes read as the same text does.
    void dateBytesReadAsTheirText_data()
    {
        // Some rows are well-formed and some are not; the test only asks that both readers agree.
        // The rows with é put a two-byte UTF-8 sequence in the bytes where the QString holds a
        // single character.
        QTest::addColumn<QString>("text");
        for (const char *text :
             {"2024-03-05T17:00:00Z", "2024-03-05 14:00:00", "2024-03-05", "2024-03-05T17:00:00.123456Z",
              "2024-03-05T20:00:00+03:00", "2024-03-05T14:00:00-0300", "2024-03-05T14:00:00+03", "2018-11-04 00:30:00",
              "2024-02-30T10:00:00Z", "2024-03-05T25:00:00Z", "2024-03-05T17:00", "2024-03-05T17:00:00.Z",
              "2024-03-05T17:00:00+3:00", "2024-03-05T17:00:00Zx", "ontem", "", "2024-03-05T17:00:00\u00e9",
              "2024-0\u00e9-05", "2024-03-05T17:00:00+03:0\u00e9"})
            QTest::newRow(text) << QString::fromUtf8(text);
    }

    void dateBytesReadAsTheirText()
    {
        QFETCH(QString, text);
        const QByteArray bytes = text.toUtf8();
        const std::string_view view(bytes.constData(), size_t(bytes.size()));
        // The QString and string_view overloads are compared. timeSpec is checked on its own
        // because QDateTime equality compares instants, and two values with different specs can be
        // equal.
        const auto fromText = parseIsoDateTime(text);
        const auto fromBytes = parseIsoDateTime(view);
        QCOMPARE(fromBytes.has_value(), fromText.has_value());
        if (fromText) {
            QCOMPARE(*fromBytes, *fromText);
            QCOMPARE(fromBytes->timeSpec(), fromText->timeSpec());
        }
        // The zone-keeping variant must agree in the same way.
        const auto keptFromText = parseIsoDateTimeKeepZone(text);
        const auto keptFromBytes = parseIsoDateTimeKeepZone(view);
        QCOMPARE(keptFromBytes.has_value(), keptFromText.has_value());
        if (keptFromText) {
            QCOMPARE(*keptFromBytes, *keptFromText);
            QCOMPARE(keptFromBytes->timeSpec(), keptFromText->timeSpec());
        }
    }

    // The few values nearly every message carries come back as the pooled copies, from text
    // or from bytes; anything else as its own text.
    void recordStringsFromBytes_data()
    {
        // pooled rows are the empty string and a few common values; a prefix, a longer word, an
        // accented value and a long text must come back as their own strings.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("pooled");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("sender") << "costumer" << true;
        QTest::newRow("kind") << "document" << true;
        QTest::newRow("status") << "-1" << true;
        QTest::newRow("client status") << "uploading" << true;
        QTest::newRow("unknown kind") << "template" << false;
        QTest::newRow("prefix of a pooled value") << "cost" << false;
        QTest::newRow("pooled value and more") << "costumers" << false;
        QTest::newRow("accented") << "\u00c1udio" << false;
        QTest::newRow("long") << "a text longer than any pooled value" << false;
    }

    void recordStringsFromBytes()
    {
        QFETCH(QString, text);
        QFETCH(bool, pooled);
        const QByteArray bytes = text.toUtf8();
        // Called with the UTF-8 bytes and with the QString, so both paths are compared.
        const QString fromBytes = internRecordString(std::string_view(bytes.constData(), size_t(bytes.size())));
        const QString fromText = internRecordString(text);
        QCOMPARE(fromBytes, text);
        QCOMPARE(fromText, text);
        // Equal constData pointers show shared storage: pooled values from either input share it,
        // and other values never do.
        QCOMPARE(fromBytes.constData() == fromText.constData(), pooled);
        // Interning a string this function already returned gives back the same storage, pooled or
        // not.
        QCOMPARE(internRecordString(fromBytes).constData() == fromBytes.constData(), true);
    }

    void errorsNameRecordAndKey()
    {
        // "yesterday" is not an ISO date, so dateTime() must throw.
        const JsonDocument doc = JsonDocument::parse(R"({"when":"yesterday"})");
        try {
            (void)JsonReader(doc.object("Tag"), "Tag").dateTime("when");
            // Reached only if no exception was thrown.
            QFAIL("expected a failure");
        } catch (const RecordError &e) {
            // The message must name both the record label given to JsonReader and the key; it is
            // printed if the check fails.
            QVERIFY2(e.message().contains(QLatin1String("Tag")) && e.message().contains(QLatin1String("when")),
                     qPrintable(e.message()));
        }
    }
};

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestJsonReader)
#include "test_json_reader.moc"
