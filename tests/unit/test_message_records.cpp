// Message, Reaction and Location reading; the sharing between a message and its clones; the
// heap a message keeps.

#include "models/location.h"
#include "models/message.h"
#include "models/reaction.h"
#include "models/session.h"
#include "utils/json_reader.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <ctime>
#include <malloc.h>

namespace {

QJsonObject obj(const QByteArray &json)
{
    return parseJsonObject(json, "test");
}

QJsonObject fixture(const char *name)
{
    // Fixtures are read from the records folder under the directory the build defines as
    // ZARVI_TEST_DATA. A missing file stops the whole run with qFatal rather than failing one
    // test.
    QFile file(QStringLiteral(ZARVI_TEST_DATA "/records/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return obj(file.readAll());
}

// The keys a message cannot do without.
QJsonObject minimalMessage()
{
    // Has no updated_at, token, ids or flags; minimalMessageDefaults checks what the reader fills
    // in for them.
    return obj(R"({"id":10,"from":"costumer","type":"text","message":"Oi","status":"1",
                   "created_at":"2024-03-05T17:00:00Z"})");
}

// o is taken by value, so the caller's object stays unchanged. Patch keys overwrite or add, and
// drop runs afterwards, so a key present in both ends up removed.
QJsonObject patched(QJsonObject o, const QByteArray &patch, const QStringList &drop = {})
{
    const QJsonObject p = obj(patch);
    for (auto it = p.begin(); it != p.end(); ++it)
        o.insert(it.key(), it.value());
    for (const QString &key : drop)
        o.remove(key);
    return o;
}

QDateTime local(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    // Wall-clock time in the zone initTestCase sets, for comparison with parsed times.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

// Bytes in use on the heap; 0 where the allocator does not tell (sanitizer builds).
size_t heapInUse()
{
    // mallinfo2 comes from glibc. uordblks counts bytes in allocated heap chunks and hblkhd bytes
    // in separately mapped blocks, so large allocations are counted too.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace

class TestMessageRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Set before any time is read, and tzset makes the C library reread TZ. The local times
        // below are then the same on every machine.
        qputenv("TZ", "America/Sao_Paulo");
        tzset();
    }

    void minimalMessageDefaults();
    void fullMessage();
    void rejects_data();
    void rejects();
    void flags_data();
    void flags();
    void dates_data();
    void dates();
    void locationReads_data();
    void locationReads();
    void reactionToJson_data();
    void reactionToJson();

    void cloneSharesStatusEditAndTime();
    void cloneContentIsIndependent();
    void cloneCopiesQuoteChain();
    void replacedTimeLeavesEarlierClones();
    void cloneDeletedBySlotIsNotNotified();
    void settersEmitOnlyOnChange_data();
    void settersEmitOnlyOnChange();

    void textMessageHeapBudget();
    void failedReadsLeaveNothing();
    void sessionOrderKeysFollowTheList();
};

void TestMessageRecords::minimalMessageDefaults()
{
    // updated_at is absent, so the reader fills it with the current time. Two clock readings
    // around the read check this without knowing the exact instant.
    const QDateTime before = QDateTime::currentDateTime();
    const auto m = Message::fromJson(minimalMessage());
    const QDateTime after = QDateTime::currentDateTime();

    QCOMPARE(m->id(), 10);
    QCOMPARE(m->chatSessionId(), 0);
    QCOMPARE(m->token(), "");
    QCOMPARE(m->from(), "costumer");
    QVERIFY(m->updatedAt() >= before && m->updatedAt() <= after);
    QCOMPARE(m->humanDate(), "");
    QVERIFY(!m->costumerId());
    QVERIFY(!m->userId());
    // Absent ids read as empty optionals and show up as null QVariants through the property
    // system.
    QVERIFY(m->property("costumerId").isNull());
    QVERIFY(m->property("userId").isNull());
    QVERIFY(!m->replyTo());
    QVERIFY(!m->location());
    QVERIFY(m->property("location").isNull());
    QVERIFY(!m->hasReactions());
    // The reactions list is made only when someone asks for it.
    QVERIFY(m->findChildren<ObservableListBase *>().isEmpty());
    // This first call creates the list, so it must come after the findChildren check. Later calls
    // return the same list.
    QVERIFY(m->reactions()->isEmpty());
    QCOMPARE(m->reactions(), m->reactions());
}

void TestMessageRecords::fullMessage()
{
    const auto m = Message::fromJson(fixture("message_full.json"));
    QCOMPARE(m->chatSessionId(), 4821);
    QCOMPARE(m->token(), "3EB0FFEE");
    QCOMPARE(m->type(), "location");
    QCOMPARE(m->isForwarded(), true);
    QCOMPARE(m->isStarred(), true);
    QCOMPARE(m->isEdited(), true);
    QCOMPARE(m->hasMedia(), false);
    QCOMPARE(m->status(), "2");
    QCOMPARE(m->humanDate(), "há 5 minutos");
    // The fixture's times come back as local wall-clock times in the zone set by initTestCase.
    QCOMPARE(m->createdAt(), local(2024, 3, 5, 14, 0));
    QCOMPARE(m->updatedAt(), local(2024, 3, 5, 14, 30));
    QVERIFY(!m->costumerId());
    QCOMPARE(m->userId(), 8);
    QCOMPARE(m->property("userId"), QVariant(qint64(8)));

    QVERIFY(m->location());
    QCOMPARE(m->location()->id, 3);
    QCOMPARE(m->location()->name, "Loja Centro");
    QCOMPARE(m->location()->message, "Av. Paulista, 1000");
    QCOMPARE(m->property("location").value<Location>().name, "Loja Centro");

    // A quote that quotes again gives a chain of two.
    QVERIFY(m->replyTo());
    QCOMPARE(m->replyTo()->id(), 699);
    QVERIFY(m->replyTo()->replyTo());
    QCOMPARE(m->replyTo()->replyTo()->id(), 698);
    QVERIFY(!m->replyTo()->replyTo()->replyTo());
    // The replyTo property hands out the raw pointer of the same object the accessor's shared
    // pointer holds.
    QCOMPARE(m->property("replyTo").value<Message *>(), m->replyTo().data());

    QCOMPARE(m->reactions()->size(), 2);
    const Reaction &first = m->reactions()->at(0);
    QCOMPARE(first.reaction, "👍");
    QCOMPARE(first.costumerId, 311); // sent as "customer_id"
    QVERIFY(!first.userId);
    QCOMPARE(m->reactions()->at(1).userId, 8);
    QVERIFY(!m->reactions()->at(1).costumerId);
}

void TestMessageRecords::rejects_data()
{
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<QStringList>("drop");
    QTest::addColumn<bool>("ok");

    // Each of the six required keys fails the read both when missing and when null, twelve rows in
    // all.
    for (const char *key : {"id", "from", "type", "message", "status", "created_at"})
        QTest::addRow("%s absent", key) << QByteArray("{}") << QStringList{key} << false;
    for (const char *key : {"id", "from", "type", "message", "status", "created_at"})
        QTest::addRow("%s null", key) << QByteArray("{\"") + key + "\":null}" << QStringList{} << false;

    auto row = [](const char *name, const char *patch, bool ok) {
        QTest::newRow(name) << QByteArray(patch) << QStringList{} << ok;
    };
    // Types are strict: an id given as a numeric string or as a fraction fails, and status must be
    // a string, not a number.
    row("id numeric text", R"({"id":"12"})", false);
    row("id fraction", R"({"id":10.5})", false);
    row("chat_session_id text", R"({"chat_session_id":"2"})", false);
    row("token number", R"({"token":4})", false);
    row("from number", R"({"from":1})", false);
    row("type boolean", R"({"type":true})", false);
    row("message number", R"({"message":5})", false);
    row("message object", R"({"message":{"url":"x"}})", false);
    row("status number", R"({"status":1})", false);
    // created_at must be a date string the reader can parse. Free text, a count of seconds, and a
    // day the month does not have all fail.
    row("created_at not a date", R"({"created_at":"ontem"})", false);
    row("created_at number", R"({"created_at":1709658000})", false);
    row("created_at impossible day", R"({"created_at":"2024-02-30 10:00:00"})", false);
    row("updated_at not a date", R"({"updated_at":"x"})", false);
    // Optional keys accept null. A null updated_at, costumer_id, reply_to, location or reactions
    // reads like an absent one.
    row("updated_at null", R"({"updated_at":null})", true);
    row("costumer_id text", R"({"costumer_id":"3"})", false);
    row("costumer_id null", R"({"costumer_id":null})", true);
    row("user_id fraction", R"({"user_id":1.5})", false);
    row("human_date number", R"({"human_date":1})", false);
    // Flags are never rejected, whatever their JSON type; the flags test shows which values read
    // as true.
    row("flag of any kind", R"({"is_edited":"yes","has_media":[1],"broadcast":{}})", true);
    row("reply_to null", R"({"reply_to":null})", true);
    // reply_to is read as a full message, so an incomplete quote fails, and so does a bad id two
    // levels down.
    row("reply_to text", R"({"reply_to":"699"})", false);
    row("reply_to incomplete", R"({"reply_to":{"id":699}})", false);
    row("reply_to of reply_to bad", R"({"reply_to":{"id":699,"from":"user","type":"text","message":"a",
        "status":"1","created_at":"2024-03-05","reply_to":{"id":"698"}}})",
        false);
    row("location null", R"({"location":null})", true);
    row("location array", R"({"location":[]})", false);
    row("location url number", R"({"location":{"id":1,"url":5}})", false);
    row("reactions null", R"({"reactions":null})", true);
    row("reactions empty", R"({"reactions":[]})", true);
    // reactions must be an array of objects. Each reaction needs a token, and its customer_id and
    // id must have the right types; a null id also fails.
    row("reactions object", R"({"reactions":{}})", false);
    row("reactions element number", R"({"reactions":[1]})", false);
    row("reaction without token", R"({"reactions":[{"id":1,"chat_message_id":10,"reaction":"x"}]})", false);
    row("reaction customer_id text",
        R"({"reactions":[{"id":1,"chat_message_id":10,"customer_id":"7","token":"t","reaction":"x"}]})", false);
    row("reaction id null", R"({"reactions":[{"id":null,"chat_message_id":10,"token":"t","reaction":"x"}]})", false);
}

void TestMessageRecords::rejects()
{
    QFETCH(QByteArray, patch);
    QFETCH(QStringList, drop);
    QFETCH(bool, ok);
    try {
        Message::fromJson(patched(minimalMessage(), patch, drop));
        // Reaching this line means the read succeeded, which passes only for rows marked ok.
        QVERIFY2(ok, "read a message that should fail");
    } catch (const RecordError &e) {
        // If a row meant to pass throws, the error's own text becomes the failure message; either
        // way it must not be empty.
        QVERIFY2(!ok, qPrintable(e.message()));
        QVERIFY(!e.message().isEmpty());
    }
    // A bad message fails the session around it, as last message and in the list.
    if (!ok) {
        const QJsonObject bad = patched(minimalMessage(), patch, drop);
        const QJsonObject session = obj(R"({"status":"active","has_new_messages":false,"created_at":"x",
                                            "updated_at":"x"})");
        QJsonObject withLast = session;
        withLast.insert("last_message", bad);
        QVERIFY_THROWS_EXCEPTION(RecordError, Session::fromJson(withLast));
        QJsonObject withList = session;
        // The bad message comes second, after a valid one, so the session must fail even after
        // reading part of its list.
        withList.insert("messages", QJsonArray{minimalMessage(), bad});
        QVERIFY_THROWS_EXCEPTION(RecordError, Session::fromJson(withList));
    }
}

void TestMessageRecords::flags_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("expected");

    // Pairs of a JSON key and the property name that exposes it.
    const QList<std::pair<const char *, const char *>> flags{{"has_media", "hasMedia"}, {"is_forwarded", "isForwarded"},
                                                             {"is_status", "isStatus"}, {"is_starred", "isStarred"},
                                                             {"is_edited", "isEdited"}, {"broadcast", "broadcast"}};
    // Only a JSON number equal to 1 reads true, and 1.0 parses to that same number. true, the
    // string "1", 0, 2, -1, null and an array all read false.
    const QList<std::pair<const char *, bool>> values{{"1", true},      {"1.0", true}, {"true", false},
                                                      {"\"1\"", false}, {"0", false},  {"2", false},
                                                      {"null", false},  {"-1", false}, {"[1]", false}};
    // Six keys times nine values gives 54 rows.
    for (const auto &[key, property] : flags)
        for (const auto &[value, expected] : values)
            QTest::addRow("%s = %s", key, value) << key << QByteArray(property) << QByteArray(value) << expected;
}

void TestMessageRecords::flags()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, property);
    QFETCH(QByteArray, value);
    QFETCH(bool, expected);
    // The value text is inserted into the JSON unquoted, so "\"1\"" arrives as a string and "[1]"
    // as an array.
    const auto m = Message::fromJson(patched(minimalMessage(), "{\"" + key.toUtf8() + "\":" + value + "}"));
    QCOMPARE(m->property(property).toBool(), expected);
}

void TestMessageRecords::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    // São Paulo is UTC-3 all year in 2024.
    QTest::newRow("UTC Z") << "2024-03-05T17:00:00Z" << local(2024, 3, 5, 14, 0);
    // Times with no zone, with either a space or T as separator, are taken as local.
    QTest::newRow("no zone, space") << "2024-03-05 14:00:00" << local(2024, 3, 5, 14, 0);
    QTest::newRow("no zone, T") << "2024-03-05T14:00:00" << local(2024, 3, 5, 14, 0);
    // Digits beyond milliseconds are cut off: .123456 keeps 123 ms.
    QTest::newRow("microseconds") << "2024-03-05T17:00:00.123456Z" << local(2024, 3, 5, 14, 0, 0, 123);
    // 20:00 at +03:00 is 17:00 UTC, again 14:00 local. In the next row, -0300 matches the local
    // zone, so the given time is already local.
    QTest::newRow("offset +03:00") << "2024-03-05T20:00:00+03:00" << local(2024, 3, 5, 14, 0);
    QTest::newRow("offset -0300") << "2024-03-05T14:00:00-0300" << local(2024, 3, 5, 14, 0);
    // 01:30 UTC minus three hours falls at 22:30 on the day before.
    QTest::newRow("UTC into previous day") << "2024-03-06T01:30:00Z" << local(2024, 3, 5, 22, 30);
    // Clocks jumped from 00:00 to 01:00 on 4 November 2018; the skipped half hour still reads.
    QTest::newRow("local time skipped by DST") << "2018-11-04 00:30:00" << local(2018, 11, 4, 1, 30);
}

void TestMessageRecords::dates()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    QJsonObject o = minimalMessage();
    o.insert("created_at", text);
    o.insert("updated_at", text);
    // created_at and updated_at go through the same reader, so both are checked against one
    // expected value.
    const auto m = Message::fromJson(o);
    // Spec, date and time are compared separately. The same instant held in another spec would
    // pass a plain QDateTime comparison but fails here.
    for (const QDateTime &dt : {m->createdAt(), m->updatedAt()}) {
        QCOMPARE(dt.timeSpec(), Qt::LocalTime);
        QCOMPARE(dt.date(), expected.date());
        QCOMPARE(dt.time(), expected.time());
    }
}

void TestMessageRecords::locationReads_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    // A missing name or message gets a fixed Portuguese fallback, id defaults to 0, and null
    // values read like missing ones.
    QTest::newRow("only id") << QByteArray(R"({"id":4})") << true << qint64(4) << "Localização desconhecida"
                             << "Sem endereço disponível";
    QTest::newRow("nulls") << QByteArray(R"({"id":null,"name":null,"message":null,"url":null})") << true << qint64(0)
                           << "Localização desconhecida"
                           << "Sem endereço disponível";
    // latitude and longitude are not type-checked, so a non-numeric string passes.
    QTest::newRow("full, coordinates of any kind")
        << QByteArray(R"({"id":2,"name":"Depósito","message":"Rua A, 10","latitude":"-23.5","longitude":"abc",
                         "url":"https://maps.example/2"})")
        << true << qint64(2) << "Depósito"
        << "Rua A, 10";
    // A wrong type for url, name or id fails the read. These rows' remaining columns are
    // placeholders that are never fetched.
    QTest::newRow("url number") << QByteArray(R"({"id":2,"url":5})") << false << qint64(0) << ""
                                << "";
    QTest::newRow("name number") << QByteArray(R"({"name":5})") << false << qint64(0) << ""
                                 << "";
    QTest::newRow("id text") << QByteArray(R"({"id":"2"})") << false << qint64(0) << ""
                             << "";
}

void TestMessageRecords::locationReads()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, ok);
    // Failing rows return before the other columns are fetched.
    if (!ok) {
        QVERIFY_THROWS_EXCEPTION(RecordError, Location::fromJson(obj(json)));
        return;
    }
    QFETCH(qint64, id);
    QFETCH(QString, name);
    QFETCH(QString, address);
    const Location l = Location::fromJson(obj(json));
    QCOMPARE(l.id, id);
    QCOMPARE(l.name, name);
    QCOMPARE(l.message, address);
}

void TestMessageRecords::reactionToJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("expected");
    // Input keys may come in any order and as customer_id. The output has a fixed key order,
    // writes the key as costumer_id, and writes the missing user_id as null.
    QTest::newRow("customer's reaction")
        << QByteArray(R"({"reaction":"👍","token":"5511","customer_id":311,"chat_message_id":700,"id":1})")
        << QByteArray(
               R"({"id":1,"chat_message_id":700,"token":"5511","reaction":"👍","costumer_id":311,"user_id":null})");
    // A quote and a backslash in the token come out escaped, and the input customer_id null
    // becomes costumer_id null.
    QTest::newRow("operator's reaction")
        << QByteArray(
               R"({"id":0,"chat_message_id":700,"user_id":8,"customer_id":null,"token":"h\"8\\","reaction":"❤️"})")
        << QByteArray(
               R"({"id":0,"chat_message_id":700,"token":"h\"8\\","reaction":"❤️","costumer_id":null,"user_id":8})");
}

void TestMessageRecords::reactionToJson()
{
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, expected);
    const Reaction r = Reaction::fromJson(obj(json));
    // toJson is compared byte for byte, which checks its key order. toJsonObject is compared as a
    // parsed document, which ignores key order.
    QCOMPARE(r.toJson(), expected);
    QCOMPARE(QJsonDocument(r.toJsonObject()), QJsonDocument::fromJson(expected));
}

void TestMessageRecords::cloneSharesStatusEditAndTime()
{
    const auto source = Message::fromJson(minimalMessage());
    // The clone shares status, the edited flag and createdAt with its source. A change through
    // either object reaches both, and each emits its own signal once.
    const auto copy = source->clone();
    QSignalSpy sourceStatus(source.data(), &Message::statusChanged);
    QSignalSpy copyStatus(copy.data(), &Message::statusChanged);
    QSignalSpy sourceEdited(source.data(), &Message::isEditedChanged);
    QSignalSpy copyTime(copy.data(), &Message::createdAtChanged);

    // Set on the copy, then seen and announced on the source as well.
    copy->setStatus("5");
    QCOMPARE(source->status(), "5");
    QCOMPARE(sourceStatus.count(), 1);
    QCOMPARE(copyStatus.count(), 1);

    copy->setIsEdited(true);
    QCOMPARE(source->isEdited(), true);
    QCOMPARE(sourceEdited.count(), 1);

    const QDateTime later = local(2024, 3, 5, 15, 0);
    // Sharing works in both directions: setting the time through the source updates the copy and
    // signals there.
    source->setCreatedAt(later);
    QCOMPARE(copy->createdAt(), later);
    QCOMPARE(copyTime.count(), 1);
}

void TestMessageRecords::cloneContentIsIndependent()
{
    const auto source = Message::fromJson(patched(minimalMessage(), R"({"reactions":[
        {"id":1,"chat_message_id":10,"token":"t","reaction":"👍"}]})"));
    const auto copy = source->clone();
    QSignalSpy sourceContent(source.data(), &Message::messageChanged);

    // Message text is kept per object. The copy's change neither reaches the source nor emits a
    // signal there.
    copy->setMessage("legenda");
    QCOMPARE(copy->message(), "legenda");
    QCOMPARE(source->message(), "Oi");
    QCOMPARE(sourceContent.count(), 0);

    QCOMPARE(copy->id(), source->id());
    QCOMPARE(copy->createdAt(), source->createdAt());
    // Reactions are not copied: the clone starts with an empty list while the source keeps its one
    // reaction.
    QVERIFY(copy->reactions()->isEmpty());
    QCOMPARE(source->reactions()->size(), 1);
}

void TestMessageRecords::cloneCopiesQuoteChain()
{
    const auto source = Message::fromJson(fixture("message_full.json"));
    const auto copy = source->clone();
    // Each quote in the chain is cloned into a new object rather than shared by pointer.
    QVERIFY(copy->replyTo() && copy->replyTo() != source->replyTo());
    QCOMPARE(copy->replyTo()->id(), 699);
    QVERIFY(copy->replyTo()->replyTo() && copy->replyTo()->replyTo() != source->replyTo()->replyTo());
    QCOMPARE(copy->replyTo()->replyTo()->id(), 698);
    QCOMPARE(copy->location()->name, "Loja Centro");
    QCOMPARE(copy->userId(), 8);

    // The quoted clones share their status with the quoted originals.
    source->replyTo()->replyTo()->setStatus("5");
    // Each quoted clone shares state only with the original at the same depth. The deeper clone
    // sees "5", while the first quote keeps its "4".
    QCOMPARE(copy->replyTo()->replyTo()->status(), "5");
    QCOMPARE(copy->replyTo()->status(), "4");
}

void TestMessageRecords::replacedTimeLeavesEarlierClones()
{
    const auto source = Message::fromJson(minimalMessage());
    const QDateTime original = source->createdAt();
    const auto before = source->clone();
    QSignalSpy beforeTime(before.data(), &Message::createdAtChanged);

    const QDateTime arrival = local(2024, 3, 5, 18, 0);
    // replaceCreatedAt gives the source a new time of its own instead of writing the shared one.
    // Clones made earlier keep the old time and get no signal.
    source->replaceCreatedAt(arrival);
    QCOMPARE(source->createdAt(), arrival);
    QCOMPARE(before->createdAt(), original);
    QCOMPARE(beforeTime.count(), 0);

    // Status stays shared; the new time is shared with clones made from now on.
    before->setStatus("4");
    QCOMPARE(source->status(), "4");
    const auto after = source->clone();
    QSignalSpy afterTime(after.data(), &Message::createdAtChanged);
    // after shares the replaced time, so this change reaches it and signals once, while before
    // stays on the old time.
    source->setCreatedAt(arrival.addSecs(60));
    QCOMPARE(after->createdAt(), arrival.addSecs(60));
    QCOMPARE(afterTime.count(), 1);
    QCOMPARE(before->createdAt(), original);
    QCOMPARE(beforeTime.count(), 0);
}

void TestMessageRecords::cloneDeletedBySlotIsNotNotified()
{
    const auto source = Message::fromJson(minimalMessage());
    auto copy = source->clone();
    auto gone = source->clone();
    gone.reset(); // a clone that no longer exists must not be told
    // The slot destroys the copy while setStatus is still notifying the objects that share the
    // core.
    QObject::connect(source.data(), &Message::statusChanged, source.data(), [&copy] { copy.reset(); });
    source->setStatus("5");
    QVERIFY(!copy);
    QCOMPARE(source->status(), "5");

    // A slot that drops every message sharing the core: the notification must not touch the
    // freed core (the sanitizer build catches it).
    QSharedPointer<Message> a = Message::fromJson(minimalMessage());
    QSharedPointer<Message> b = a->clone();
    // Kept as a raw pointer because a.data() is null once the slot resets a.
    Message *raw = a.data();
    int told = 0;
    // Drops both remaining owners during the first notification. The slot runs exactly once and
    // leaves both pointers empty.
    QObject::connect(raw, &Message::statusChanged, raw, [&] {
        ++told;
        b.reset();
        a.reset();
    });
    raw->setStatus("4");
    QCOMPARE(told, 1);
    QVERIFY(!a && !b);
}

void TestMessageRecords::settersEmitOnlyOnChange_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("message") << QByteArray("message") << QVariant("Olá");
    QTest::newRow("status") << QByteArray("status") << QVariant("5");
    QTest::newRow("isEdited") << QByteArray("isEdited") << QVariant(true);
    QTest::newRow("createdAt") << QByteArray("createdAt") << QVariant(local(2024, 3, 5, 9, 0));
}

void TestMessageRecords::settersEmitOnlyOnChange()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    const auto m = Message::fromJson(minimalMessage());
    // The property is looked up by name through the meta-object, so each row checks the setter and
    // notify signal the property declares.
    const QMetaProperty mp = m->metaObject()->property(m->metaObject()->indexOfProperty(property));
    QVERIFY(mp.isValid() && mp.hasNotifySignal());
    // The new value must differ from the current one, or the first set could not show a signal.
    QVERIFY(m->property(property) != value);
    QSignalSpy spy(m.data(), mp.notifySignal());
    QVERIFY(m->setProperty(property, value));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(m->property(property), value);
    // Setting the same value again still reports success but emits nothing.
    QVERIFY(m->setProperty(property, value));
    QCOMPARE(spy.count(), 1);
}

void TestMessageRecords::textMessageHeapBudget()
{
    // 2000 text messages with 60 characters each; the average over them evens out allocator
    // rounding.
    constexpr int count = 2000;
    QList<QJsonObject> objects;
    objects.reserve(count);
    const QString text = QString(60, QLatin1Char('a'));
    // All JSON objects are built before measuring, and messages is reserved in advance, so only
    // what the reads keep is counted.
    for (int i = 0; i < count; ++i) {
        objects << obj(QStringLiteral(R"({"id":%1,"chat_session_id":4821,"token":"3EB0C8A1F2D34B5E%2",
            "from":"costumer","type":"text","has_media":0,"is_forwarded":0,"is_status":0,"is_starred":0,
            "is_edited":0,"broadcast":0,"message":"%3","status":"4","created_at":"2024-03-05T17:00:00.000000Z",
            "updated_at":"2024-03-05T17:00:00.000000Z","costumer_id":311,"user_id":null,"human_date":"há 5 minutos",
            "reply_to":null,"location":null,"reactions":[]})")
                           .arg(i)
                           .arg(i, 4, 10, QLatin1Char('0'))
                           .arg(text)
                           .toUtf8());
    }
    QList<QSharedPointer<Message>> messages;
    messages.reserve(count);

    const size_t before = heapInUse();
    // A reading of zero means the allocator reports nothing, so the test is skipped rather than
    // passed without data.
    if (before == 0)
        QSKIP("the allocator does not report heap use");
    for (const QJsonObject &o : std::as_const(objects))
        messages << Message::fromJson(o);
    // For example, a growth of 1,500,000 bytes over 2000 messages is 750 bytes each, within the
    // 1024 limit.
    const size_t perMessage = (heapInUse() - before) / count;
    qInfo("heap kept per 60-character text message: %zu bytes", perMessage);
    QVERIFY2(perMessage <= 1024, qPrintable(QString::number(perMessage)));
}

// A session that fails on its last tag has already read its messages; none may survive.
void TestMessageRecords::failedReadsLeaveNothing()
{
    QJsonObject session = obj(R"({"status":"active","has_new_messages":false,"created_at":"x","updated_at":"x",
                                  "tags":[{"id":1},{"created_at":"ontem"}]})");
    session.insert("last_message", minimalMessage());
    session.insert("messages", QJsonArray{minimalMessage(), minimalMessage(), minimalMessage()});
    auto failOnce = [&session] {
        try {
            Session::fromJson(session);
        } catch (const RecordError &) {
            return true;
        }
        return false;
    };
    // Twenty warm-up reads run before the baseline, so one-time allocations do not count as
    // growth.
    for (int i = 0; i < 20; ++i)
        QVERIFY(failOnce());
    const size_t before = heapInUse();
    if (before == 0)
        QSKIP("the allocator does not report heap use");
    for (int i = 0; i < 500; ++i)
        QVERIFY(failOnce());
    const size_t after = heapInUse();
    // Four leaked messages per read would be well over a megabyte.
    QVERIFY2(after < before + 16 * 1024, qPrintable(QString::number(qint64(after) - qint64(before))));
}

QTEST_GUILESS_MAIN(TestMessageRecords)
#include "test_message_records.moc"

// The keys a session keeps for its screen's order stay row for row with its messages through
// every kind of change, a message's new time included.
void TestMessageRecords::sessionOrderKeysFollowTheList()
{
    QJsonObject json = obj(R"({"id":5,"status":"active","has_new_messages":false,"is_fixed":false,
                               "isContact":false,"department_id":1,"created_at":"2024-03-05",
                               "updated_at":"2024-03-05"})");
    json.insert(
        "messages",
        QJsonArray{minimalMessage(), patched(minimalMessage(), R"({"id":11,"created_at":"2024-03-06T02:30:00Z"})")});
    const auto session = Session::fromJson(json);
    // The keys must match the list in count and, row by row, in id, local day and milliseconds
    // since the epoch.
    const auto matches = [&] {
        const QList<Message::OrderKey> &keys = session->messageOrderKeys();
        if (keys.size() != session->messages()->count())
            return false;
        for (int i = 0; i < keys.size(); ++i) {
            const Message::OrderKey expected = session->messages()->at(i)->orderKey();
            if (keys[i].id != expected.id || keys[i].day != expected.day || keys[i].msecs != expected.msecs)
                return false;
        }
        return true;
    };
    QVERIFY(matches());
    const Message::OrderKey first = session->messageOrderKeys().at(0);
    QCOMPARE(first.id, 10);
    // msecs is the instant in UTC milliseconds, while day is the Julian day of the local date.
    QCOMPARE(first.msecs, QDateTime(QDate(2024, 3, 5), QTime(17, 0), Qt::UTC).toMSecsSinceEpoch());
    QCOMPARE(first.day, QDateTime(QDate(2024, 3, 5), QTime(17, 0), Qt::UTC).toLocalTime().date().toJulianDay());

    session->messages()->append(Message::fromJson(patched(minimalMessage(), R"({"id":12})")));
    QVERIFY(matches());
    // Changing a listed message's time updates its key without any call on the session.
    session->messages()->at(0)->setCreatedAt(local(2024, 4, 1, 9, 0));
    QVERIFY(matches());
    QCOMPARE(session->messageOrderKeys().at(0).day, QDate(2024, 4, 1).toJulianDay());
    // Removing a row drops its key at the same position, keeping the rest aligned.
    session->messages()->removeAt(1);
    QVERIFY(matches());
    // Replacing all items with an empty list leaves no keys.
    session->messages()->setItems({});
    QVERIFY(session->messageOrderKeys().isEmpty());
    // A message without a valid time sorts first.
    const auto timeless = Message::fromJson(minimalMessage());
    timeless->setCreatedAt(QDateTime());
    // An invalid time gives a day key of 0.
    QCOMPARE(timeless->orderKey().day, 0);
}
