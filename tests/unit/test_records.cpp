// Reading of the session-side records and the small records around them: what each key
// accepts, the defaults, the placeholders, the ordered JSON they write, and the signals of
// their observable fields.

#include "models/channel.h"
#include "models/contact.h"
#include "models/costumer.h"
#include "models/department.h"
#include "models/operator.h"
#include "models/schedule_message.h"
#include "models/session.h"
#include "models/tag.h"
#include "models/template_message.h"
#include "models/user.h"
#include "models/version_model.h"
#include "utils/json_reader.h"

#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <ctime>
#include <functional>
#include <memory>

namespace {

// Parses an inline JSON text into an object with the project's reader, passing "test" as the
// source name. Every literal in this file goes through here, so the records see objects shaped the
// way that reader builds them.
QJsonObject obj(const QByteArray &json)
{
    return parseJsonObject(json, "test");
}

// Loads a JSON object from the records folder under the ZARVI_TEST_DATA directory.
QJsonObject fixture(const char *name)
{
    QFile file(QStringLiteral(ZARVI_TEST_DATA "/records/") + QLatin1String(name));
    // qFatal ends the whole run, so a missing data file stops every test rather than failing only
    // the one that needed it.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return obj(file.readAll());
}

// The smallest object each record accepts; table rows patch it.
QJsonObject baseFor(const QString &record)
{
    // Built once per run. Rows that patch a record start from this object, and rows that drop a
    // key take it out of it. Operator, Tag and Contact start empty because their base rows expect
    // an empty object to be accepted.
    static const QHash<QString, QByteArray> bases{
        {"Session", R"({"status":"active","has_new_messages":false,"created_at":"2024-03-05T17:00:00Z",
                       "updated_at":"2024-03-05T17:00:00Z"})"},
        {"Costumer", R"({"name":"Ana","token":"5511"})"},
        {"Department", R"({"id":1,"name":"Vendas"})"},
        {"Operator", "{}"},
        {"Channel", R"({"id":1,"name":"Loja","token":"5511"})"},
        {"Tag", "{}"},
        {"Contact", "{}"},
        {"User", R"({"id":8,"company_id":3,"name":"Ana","email":"ana@example.com","hash_slug":"h8",
                    "can_add_as_contact":true})"},
        {"TemplateMessage", R"({"id":1,"company_id":3,"trigger":"oi","message":"Olá {NOME}",
                               "created_at":"2024-03-05T17:00:00Z","updated_at":"2024-03-05T17:00:00Z"})"},
        {"VersionModel", R"({"name":"v1.2.0","build":12,"download_link":"https://example.com/z.exe"})"},
        {"ScheduleMessage", R"({"id":1,"user_id":8,"message":"Oi","scheduled_at":"2025-03-01 14:30:00",
                               "status":"pending","message_type":"text","costumer_token":"5511","channel_id":2})"},
    };
    return obj(bases.value(record));
}

// Builds the record and drops it; only whether it throws matters to the caller.
void readRecord(const QString &record, const QJsonObject &o)
{
    // Each lambda throws away what fromJson returns, so only an exception escapes. The record name
    // must be a key of this table; an unknown name gives an empty std::function, whose call throws
    // std::bad_function_call instead of RecordError.
    static const QHash<QString, std::function<void(const QJsonObject &)>> readers{
        {"Session", [](const QJsonObject &j) { Session::fromJson(j); }},
        {"Costumer", [](const QJsonObject &j) { Costumer::fromJson(j); }},
        {"Department", [](const QJsonObject &j) { Department::fromJson(j); }},
        {"Operator", [](const QJsonObject &j) { Operator::fromJson(j); }},
        {"Channel", [](const QJsonObject &j) { Channel::fromJson(j); }},
        {"Tag", [](const QJsonObject &j) { Tag::fromJson(j); }},
        {"Contact", [](const QJsonObject &j) { Contact::fromJson(j); }},
        {"User", [](const QJsonObject &j) { User::fromJson(j); }},
        {"TemplateMessage", [](const QJsonObject &j) { TemplateMessage::fromJson(j); }},
        {"VersionModel", [](const QJsonObject &j) { VersionModel::fromJson(j); }},
        {"ScheduleMessage", [](const QJsonObject &j) { ScheduleMessage::fromJson(j); }},
    };
    readers.value(record)(o);
}

// Builds a Qt::LocalTime value in the zone set by initTestCase. Comparing QDateTime values
// compares instants, so local(2024, 3, 5, 14, 0) equals 17:00 UTC on that date.
QDateTime local(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

} // namespace

class TestRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Fixes the local zone before any test runs, so the expected local times do not depend on the
    // machine. In March 2024 and March 2025 this zone is UTC−3, so 17:00Z reads as 14:00 local.
    void initTestCase()
    {
        qputenv("TZ", "America/Sao_Paulo");
        // tzset makes the C library read the new TZ value; without it, local time could still use
        // the zone that was in place when the process started.
        tzset();
    }

    // This is a data-driven pair: the _data slot fills a table, and QtTest runs the slot of the
    // same name once for each row.
    void acceptsOrRejects_data();
    void acceptsOrRejects();

    void sessionMinimal();
    void sessionFull();
    void sessionRecordSetters();
    void costumerPlaceholderIsNewEachTime();
    void departmentSessions_data();
    void departmentSessions();
    void valueRecordDefaults();
    void userDefaultsAndPlaceholder();
    void userToJson();
    void templateMessage();
    void versionModel();
    void scheduleMessageRead();
    void scheduleMessageToJson_data();
    void scheduleMessageToJson();

    void settersEmitOnlyOnChange_data();
    void settersEmitOnlyOnChange();
};

// Each row names a record, a JSON patch merged over that record's base object, keys to drop
// afterwards, and whether fromJson must succeed.
void TestRecords::acceptsOrRejects_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<QStringList>("drop");
    QTest::addColumn<bool>("ok");

    // Converts the record name and patch to the column types. drop is passed by value because each
    // row has its own list.
    auto row = [](const char *name, const char *record, const char *patch, QStringList drop, bool ok) {
        QTest::newRow(name) << QString::fromLatin1(record) << QByteArray(patch) << drop << ok;
    };

    // Session: required keys, kinds of kept and checked-only keys, nested records.
    row("session: base", "Session", "{}", {}, true);
    // Integer fields must be JSON numbers with no fraction. 12 passes, while "12", 1.5 and true
    // all fail.
    row("session: id integer", "Session", R"({"id":12})", {}, true);
    row("session: id numeric text", "Session", R"({"id":"12"})", {}, false);
    row("session: id fraction", "Session", R"({"id":1.5})", {}, false);
    row("session: id boolean", "Session", R"({"id":true})", {}, false);
    // The next four keys must be present. Dropping any one of them makes the session fail, even
    // though their values are only checked by kind.
    row("session: status absent", "Session", "{}", {"status"}, false);
    row("session: status number", "Session", R"({"status":1})", {}, false);
    row("session: has_new_messages absent", "Session", "{}", {"has_new_messages"}, false);
    row("session: has_new_messages null", "Session", R"({"has_new_messages":null})", {}, false);
    row("session: has_new_messages 1", "Session", R"({"has_new_messages":1})", {}, false);
    row("session: has_new_messages text", "Session", R"({"has_new_messages":"true"})", {}, false);
    row("session: created_at absent", "Session", "{}", {"created_at"}, false);
    row("session: created_at number", "Session", R"({"created_at":1709658000})", {}, false);
    row("session: updated_at absent", "Session", "{}", {"updated_at"}, false);
    row("session: updated_at number", "Session", R"({"updated_at":5})", {}, false);
    // is_fixed may be absent, but when it is present it must be a boolean. That is why the absent
    // row passes and the text row fails.
    row("session: is_fixed absent", "Session", "{}", {"is_fixed"}, true);
    row("session: is_fixed text", "Session", R"({"is_fixed":"false"})", {}, false);
    row("session: isContact number", "Session", R"({"isContact":1})", {}, false);
    row("session: gpt_permission text", "Session", R"({"gpt_permission":"true"})", {}, false);
    row("session: department_id text", "Session", R"({"department_id":"3"})", {}, false);
    row("session: company_id text", "Session", R"({"company_id":"3"})", {}, false);
    row("session: channel_id boolean", "Session", R"({"channel_id":false})", {}, false);
    row("session: conversation_id text", "Session", R"({"conversation_id":"9"})", {}, false);
    row("session: device number", "Session", R"({"device":1})", {}, false);
    // The two nps keys accept null, yet a value of the wrong kind still fails, such as text for
    // nps_recommends or 4.5 for nps_grade.
    row("session: nps_recommends null", "Session", R"({"nps_recommends":null,"nps_grade":null})", {}, true);
    row("session: nps_recommends text", "Session", R"({"nps_recommends":"yes"})", {}, false);
    row("session: nps_grade fraction", "Session", R"({"nps_grade":4.5})", {}, false);
    row("session: variables object", "Session", R"({"variables":{}})", {}, false);
    row("session: last_message_date number", "Session", R"({"last_message_date":0})", {}, false);
    // Keys the session does not read are never checked. operator_id holding text and an extra
    // array both pass.
    row("session: unknown keys ignored", "Session", R"({"operator_id":"x","extra":[1]})", {}, true);
    row("session: costumer null", "Session", R"({"costumer":null})", {}, true);
    row("session: costumer text", "Session", R"({"costumer":"Ana"})", {}, false);
    // A nested customer is read with the Costumer rules, so a customer without a name makes the
    // whole session fail. A null customer is accepted.
    row("session: costumer without name", "Session", R"({"costumer":{"id":1,"token":"55"}})", {}, false);
    row("session: last_message null", "Session", R"({"last_message":null})", {}, true);
    row("session: last_message without id", "Session",
        R"({"last_message":{"from":"user","type":"text","message":"x","status":"1","created_at":"2024-03-05"}})", {},
        false);
    row("session: messages object", "Session", R"({"messages":{}})", {}, false);
    row("session: messages element number", "Session", R"({"messages":[1]})", {}, false);
    row("session: messages bad element", "Session", R"({"messages":[{"id":"1"}]})", {}, false);
    row("session: tags bad id", "Session", R"({"tags":[{"id":"5"}]})", {}, false);
    // Nested tags are read with the Tag rules, including date parsing, so one bad tag date rejects
    // the session.
    row("session: tag date not a date", "Session", R"({"tags":[{"created_at":"ontem"}]})", {}, false);

    row("costumer: base", "Costumer", "{}", {}, true);
    row("costumer: name absent", "Costumer", "{}", {"name"}, false);
    row("costumer: token absent", "Costumer", "{}", {"token"}, false);
    row("costumer: token number", "Costumer", R"({"token":5511})", {}, false);
    row("costumer: profile_picture null", "Costumer", R"({"profile_picture":null})", {}, true);
    row("costumer: profile_picture number", "Costumer", R"({"profile_picture":1})", {}, false);

    // Department has no base row, because the departmentSessions test already reads valid
    // departments.
    row("department: id absent", "Department", "{}", {"id"}, false);
    row("department: name absent", "Department", "{}", {"name"}, false);
    row("department: id text", "Department", R"({"id":"1"})", {}, false);
    row("department: sessions text", "Department", R"({"sessions":"x"})", {}, false);
    row("department: bad session", "Department", R"({"sessions":[{"status":"hold"}]})", {}, false);

    row("operator: empty", "Operator", "{}", {}, true);
    row("operator: is_online number", "Operator", R"({"is_online":1})", {}, false);
    row("operator: hash_slug number", "Operator", R"({"hash_slug":1})", {}, false);
    row("operator: name number", "Operator", R"({"name":7})", {}, false);

    row("channel: base", "Channel", "{}", {}, true);
    row("channel: id absent", "Channel", "{}", {"id"}, false);
    row("channel: token absent", "Channel", "{}", {"token"}, false);
    // Unlike the customer's profile_picture, a channel name set to null fails.
    row("channel: name null", "Channel", R"({"name":null})", {}, false);

    row("tag: empty", "Tag", "{}", {}, true);
    // Tag dates accept both the space-separated form and ISO text with a fractional second and Z.
    // deleted_at may also be null.
    row("tag: dates that parse", "Tag",
        R"({"created_at":"2024-01-10 12:00:00","updated_at":"2024-01-10T12:00:00.000000Z","deleted_at":null})", {},
        true);
    row("tag: created_at not a date", "Tag", R"({"created_at":"ontem"})", {}, false);
    row("tag: updated_at number", "Tag", R"({"updated_at":1700000000})", {}, false);
    // The date must be valid, not just shaped like a date: month 13 fails.
    row("tag: deleted_at not a date", "Tag", R"({"deleted_at":"2024-13-01"})", {}, false);
    row("tag: company_id text", "Tag", R"({"company_id":"3"})", {}, false);
    row("tag: text_color number", "Tag", R"({"text_color":0})", {}, false);

    row("contact: empty", "Contact", "{}", {}, true);
    // Contact does not check its dates at all, so text that is not a date and a plain number both
    // pass.
    row("contact: dates of any kind", "Contact", R"({"created_at":"ontem","updated_at":17})", {}, true);
    row("contact: company_id text", "Contact", R"({"company_id":"3"})", {}, false);
    row("contact: status number", "Contact", R"({"status":1})", {}, false);
    row("contact: nickname null", "Contact", R"({"nickname":null})", {}, true);
    row("contact: nickname number", "Contact", R"({"nickname":1})", {}, false);
    row("contact: phone_number number", "Contact", R"({"phone_number":5511})", {}, false);

    row("user: base", "User", "{}", {}, true);
    // addRow formats the row name with printf-style rules. Each listed key is dropped from the
    // User base in turn, and every row expects a failure.
    for (const char *key : {"id", "company_id", "name", "email", "hash_slug", "can_add_as_contact"})
        QTest::addRow("user: %s absent", key) << "User" << QByteArray("{}") << QStringList{key} << false;
    row("user: can_start text", "User", R"({"can_start":"true"})", {}, false);
    row("user: can_add_as_contact number", "User", R"({"can_add_as_contact":1})", {}, false);
    row("user: id text", "User", R"({"id":"8"})", {}, false);

    row("template: base", "TemplateMessage", "{}", {}, true);
    for (const char *key : {"id", "company_id", "trigger", "message", "created_at", "updated_at"})
        QTest::addRow("template: %s absent", key) << "TemplateMessage" << QByteArray("{}") << QStringList{key} << false;
    row("template: created_at not a date", "TemplateMessage", R"({"created_at":"amanhã"})", {}, false);
    row("template: message number", "TemplateMessage", R"({"message":1})", {}, false);

    row("version: base", "VersionModel", "{}", {}, true);
    row("version: download_link absent", "VersionModel", "{}", {"download_link"}, false);
    row("version: build text", "VersionModel", R"({"build":"12"})", {}, false);
    row("version: name absent", "VersionModel", "{}", {"name"}, false);
    row("version: release_notes number", "VersionModel", R"({"release_notes":1})", {}, false);

    row("schedule: base", "ScheduleMessage", "{}", {}, true);
    for (const char *key :
         {"id", "user_id", "message", "scheduled_at", "status", "message_type", "costumer_token", "channel_id"})
        QTest::addRow("schedule: %s absent", key) << "ScheduleMessage" << QByteArray("{}") << QStringList{key} << false;
    // These four keys accept null, while costumer_name set to a number and session_id set to text
    // still fail.
    row("schedule: nullable ids null", "ScheduleMessage",
        R"({"session_id":null,"contact_id":null,"transferred_operator_id":null,"costumer_name":null})", {}, true);
    row("schedule: session_id text", "ScheduleMessage", R"({"session_id":"4"})", {}, false);
    // A day-first date with a slash does not parse, so the record fails.
    row("schedule: scheduled_at not a date", "ScheduleMessage", R"({"scheduled_at":"01/03/2025 14:30"})", {}, false);
    row("schedule: costumer_name number", "ScheduleMessage", R"({"costumer_name":1})", {}, false);
}

// Builds the input as the base object, then the patch, then the drops, and reads it once. A
// failure must be a RecordError that carries a message.
void TestRecords::acceptsOrRejects()
{
    QFETCH(QString, record);
    QFETCH(QByteArray, patch);
    QFETCH(QStringList, drop);
    QFETCH(bool, ok);

    QJsonObject o = baseFor(record);
    const QJsonObject p = obj(patch);
    // insert replaces a base key that has the same name, so a patch can overwrite a required
    // value.
    for (auto it = p.begin(); it != p.end(); ++it)
        o.insert(it.key(), it.value());
    // Drops run after the patch, so a key named in both places always ends up absent.
    for (const QString &key : drop)
        o.remove(key);

    // Only RecordError is caught. Any other exception type escapes and fails the row with that
    // exception.
    try {
        readRecord(record, o);
        // Reached only when fromJson returned. A row marked to fail therefore shows up as an
        // unexpected success.
        QVERIFY2(ok, "read a record that should fail");
    } catch (const RecordError &e) {
        // The error message becomes the failure text, so a row that should pass shows why it was
        // rejected.
        QVERIFY2(!ok, qPrintable(e.message()));
        QVERIFY(!e.message().isEmpty());
    }
}

// Shows what the base object fills in. Absent ids read as 0, an absent customer becomes a non-null
// placeholder with empty fields, and absent lists are empty.
void TestRecords::sessionMinimal()
{
    const auto s = Session::fromJson(baseFor("Session"));
    QCOMPARE(s->id(), 0);
    QCOMPARE(s->departmentId(), 0);
    QCOMPARE(s->status(), "active");
    QCOMPARE(s->hasNewMessages(), false);
    QCOMPARE(s->createdAt(), "2024-03-05T17:00:00Z");
    QVERIFY(s->costumer());
    QCOMPARE(s->costumer()->id(), 0);
    QCOMPARE(s->costumer()->name(), "");
    QCOMPARE(s->costumer()->token(), "");
    QCOMPARE(s->costumer()->profilePicture(), "");
    QVERIFY(!s->hasLastMessage());
    QVERIFY(s->tags()->isEmpty());
    QVERIFY(s->messages()->isEmpty());
    QCOMPARE(s->isContact(), false);
    // Read from JSON, an absent gpt_permission gives an optional holding false, not an empty
    // optional. Compare this with the constructor case in sessionRecordSetters.
    QCOMPARE(s->gptPermission(), std::optional<bool>(false));
    QCOMPARE(s->isFixed(), false);
}

void TestRecords::sessionFull()
{
    // Reads a complete session from a data file and checks nested records, list order and tag
    // colours.
    const auto s = Session::fromJson(fixture("session_full.json"));
    QCOMPARE(s->id(), 4821);
    QCOMPARE(s->departmentId(), 12);
    QCOMPARE(s->hasNewMessages(), true);
    QCOMPARE(s->isContact(), true);
    QCOMPARE(s->gptPermission(), std::optional<bool>(true));
    QCOMPARE(s->isFixed(), true);
    QCOMPARE(s->createdAt(), "2024-03-05T17:00:00.000000Z"); // kept as the server's text
    QCOMPARE(s->costumer()->id(), 311);
    QCOMPARE(s->costumer()->name(), "Maria Souza");
    QCOMPARE(s->costumer()->profilePicture(), "profile/311.jpg");
    // The costumer property hands out the same object the shared pointer holds, so the property
    // system and C++ callers see one instance.
    QCOMPARE(s->property("costumer").value<Costumer *>(), s->costumer().data());

    QVERIFY(s->hasLastMessage());
    QCOMPARE(s->lastMessage()->id(), 90002);
    QCOMPARE(s->messages()->size(), 2);
    // Messages keep the order in which they appear in the file.
    QCOMPARE(s->messages()->at(0)->id(), 90001);
    QCOMPARE(s->messages()->at(1)->id(), 90002);

    QCOMPARE(s->tags()->size(), 2);
    QCOMPARE(s->tags()->at(0).text, "VIP");
    QCOMPARE(s->tags()->at(0).backgroundColor, "#1E1B4B");
    QCOMPARE(s->tags()->at(1).id, 9);
    // The second tag's colours match the Tag defaults checked in valueRecordDefaults.
    QCOMPARE(s->tags()->at(1).textColor, "#000000");
    QCOMPARE(s->tags()->at(1).backgroundColor, "#FFFFFF");
}

// Fields that are not plain properties: the record-holding ones and the optional permission.
void TestRecords::sessionRecordSetters()
{
    // Designated initializers must follow the order in which Session::Fields declares its members,
    // or the code will not compile.
    Session s(Session::Fields{.id = 1,
                              .costumer = nullptr,
                              .departmentId = 0,
                              .status = "hold",
                              .hasNewMessages = false,
                              .createdAt = "",
                              .isContact = false,
                              .lastMessage = nullptr,
                              .isFixed = false});
    QVERIFY(s.costumer()); // a null customer becomes the placeholder
    QCOMPARE(s.gptPermission(), std::nullopt);
    // When the permission is empty, the property reads as false, even though gptPermission()
    // returns std::nullopt.
    QCOMPARE(s.property("gptPermission").toBool(), false);
    QVERIFY(!s.hasLastMessage());
    // An absent last message reads as a null Message pointer through the property.
    QCOMPARE(s.property("lastMessage").value<Message *>(), nullptr);

    QSignalSpy lastSpy(&s, &Session::lastMessageChanged);
    const auto m = Message::fromJson(
        obj(R"({"id":1,"from":"user","type":"text","message":"x","status":"1","created_at":"2024-03-05"})"));
    // Setting the same shared pointer twice emits lastMessageChanged once, because the second call
    // is no change.
    s.setLastMessage(m);
    s.setLastMessage(m);
    QCOMPARE(lastSpy.count(), 1);
    QCOMPARE(s.property("lastMessage").value<Message *>(), m.data());

    QSignalSpy costumerSpy(&s, &Session::costumerChanged);
    const auto c = Costumer::fromJson(baseFor("Costumer"));
    // Keeps the raw placeholder address so the test can check that setCostumer replaced the
    // object, not just its fields.
    const Costumer *placeholder = s.costumerPtr();
    s.setCostumer(c);
    s.setCostumer(c);
    QCOMPARE(costumerSpy.count(), 1);
    QVERIFY(s.costumerPtr() != placeholder);
    QCOMPARE(s.costumer()->name(), "Ana");

    QSignalSpy gptSpy(&s, &Session::gptPermissionChanged);
    // The optional has three states. Going from empty to false emits, false to false does not, and
    // false to true emits, so the spy counts 2.
    s.setGptPermission(false); // none -> false is a change
    s.setGptPermission(false);
    s.setGptPermission(true);
    QCOMPARE(gptSpy.count(), 2);
}

// Each placeholder call returns a separate object. Renaming one customer does not change another,
// so records that get a placeholder never share its state.
void TestRecords::costumerPlaceholderIsNewEachTime()
{
    const auto a = Costumer::placeholder();
    const auto b = Costumer::placeholder();
    QVERIFY(a != b);
    QVERIFY(a->isPlaceholder());
    a->setName("Fulano");
    QCOMPARE(b->name(), "");
}

// An absent sessions key and a null one both give an empty list. Two sessions keep their input
// order (31 before 30), not id order.
void TestRecords::departmentSessions_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QList<qint64>>("sessionIds");
    QTest::newRow("no sessions key") << QByteArray(R"({"id":2,"name":"Suporte"})") << QList<qint64>{};
    QTest::newRow("sessions null") << QByteArray(R"({"id":2,"name":"Suporte","sessions":null})") << QList<qint64>{};
    // Nested sessions pass with created_at holding only a date and updated_at set to "x". The
    // session checks these two keys only for being text.
    QTest::newRow("two sessions in order") << QByteArray(R"({"id":2,"name":"Suporte","sessions":[
               {"id":31,"status":"hold","has_new_messages":true,"created_at":"2024-03-05","updated_at":"x"},
               {"id":30,"status":"hold","has_new_messages":false,"created_at":"2024-03-04","updated_at":"x"}]})")
                                           << QList<qint64>{31, 30};
}

void TestRecords::departmentSessions()
{
    QFETCH(QByteArray, json);
    QFETCH(QList<qint64>, sessionIds);
    const auto d = Department::fromJson(obj(json));
    QCOMPARE(d->id(), 2);
    QCOMPARE(d->name(), "Suporte");
    QList<qint64> ids;
    for (const auto &s : *d->sessions())
        ids << s->id();
    QCOMPARE(ids, sessionIds);
    // The sessions property exposes the same list object as sessions(), seen through
    // ObservableListBase.
    QCOMPARE(d->property("sessions").value<ObservableListBase *>(), d->sessions());
}

// Contact, Tag, Operator and Channel are plain values, so their fields are read directly instead
// of through accessors.
void TestRecords::valueRecordDefaults()
{
    const Contact contact = Contact::fromJson(QJsonObject());
    QCOMPARE(contact.id, 0);
    QCOMPARE(contact.name, "Nome não disponível");
    QCOMPARE(contact.token, "Sem número de telefone");
    // With no data, token and phoneNumber get the same placeholder text.
    QCOMPARE(contact.phoneNumber, "Sem número de telefone");

    const Tag tag = Tag::fromJson(QJsonObject());
    QCOMPARE(tag.id, 0);
    QCOMPARE(tag.text, "");
    QCOMPARE(tag.textColor, "#000000");
    QCOMPARE(tag.backgroundColor, "#FFFFFF");

    const Operator op = Operator::fromJson(obj(R"({"id":4,"name":"Bia","is_online":true,"hash_slug":"x"})"));
    QCOMPARE(op.id, 4);
    QCOMPARE(op.name, "Bia");
    QCOMPARE(op.isOnline, true);
    // An operator read without profile_photo_url gets an empty string, which is the same as the
    // placeholder.
    QCOMPARE(op.profilePhotoUrl, "");
    const Operator unknown = Operator::placeholder();
    QCOMPARE(unknown.id, 0);
    QCOMPARE(unknown.name, "Desconhecido");
    QCOMPARE(unknown.isOnline, false);
    QCOMPARE(unknown.profilePhotoUrl, "");

    const Channel ch = Channel::fromJson(baseFor("Channel"));
    QCOMPARE(ch.id, 1);
    QCOMPARE(ch.name, "Loja");
    QCOMPARE(ch.token, "5511");
}

// The base User has no photo keys or can_start, so these read as empty text and false. isLoaded
// tells a read user apart from the placeholder.
void TestRecords::userDefaultsAndPlaceholder()
{
    const auto u = User::fromJson(baseFor("User"));
    QCOMPARE(u->id(), 8);
    QCOMPARE(u->companyId(), 3);
    QCOMPARE(u->profilePhotoPath(), "");
    QCOMPARE(u->profilePhotoUrl(), "");
    QCOMPARE(u->canAddAsContact(), true);
    QCOMPARE(u->canStart(), false);
    QVERIFY(u->isLoaded());

    // The placeholder has zero ids, fixed name text, and false for both permissions.
    const auto p = User::placeholder();
    QCOMPARE(p->id(), 0);
    QCOMPARE(p->companyId(), 0);
    QCOMPARE(p->name(), "Carregando");
    QCOMPARE(p->email(), "");
    QCOMPARE(p->hashSlug(), "");
    QCOMPARE(p->canAddAsContact(), false);
    QCOMPARE(p->canStart(), false);
    QVERIFY(!p->isLoaded());
}

// Checks the exact bytes toJson writes: key order, compact form, quote escaping, and a null
// profile_photo_url written back as an empty string.
void TestRecords::userToJson()
{
    const auto u = User::fromJson(obj(R"({"id":8,"company_id":3,"name":"Ana","email":"ana@example.com",
        "profile_photo_path":"p/8.png","profile_photo_url":null,"hash_slug":"h8","can_add_as_contact":false,
        "can_start":false})"));
    u->setName("Ana \"Paula\"");
    u->setCanStart(true);
    const QByteArray expected(R"({"id":8,"company_id":3,"name":"Ana \"Paula\"","email":"ana@example.com",)"
                              R"("profile_photo_path":"p/8.png","profile_photo_url":"","hash_slug":"h8",)"
                              R"("can_add_as_contact":false,"can_start":true})");
    QCOMPARE(u->toJson(), expected);
    // Comparing documents ignores key order, so this line checks only that toJsonObject and toJson
    // carry the same content.
    QCOMPARE(QJsonDocument(u->toJsonObject()), QJsonDocument::fromJson(u->toJson()));
}

// Shows how dates keep the zone they were read in. Text ending in Z stays UTC, and text without a
// zone is read as local time.
void TestRecords::templateMessage()
{
    const auto t = TemplateMessage::fromJson(obj(R"({"id":1,"company_id":3,"trigger":"oi","message":"Olá {NOME}",
        "created_at":"2024-03-05T17:00:00Z","updated_at":"2024-03-06 09:15:00"})"));
    QCOMPARE(t->created().timeSpec(), Qt::UTC); // written back in the zone it was read in
    // 17:00Z minus three hours is 14:00 local, and the two compare equal as instants.
    QCOMPARE(t->created(), local(2024, 3, 5, 14, 0));
    QCOMPARE(t->updated(), local(2024, 3, 6, 9, 15));
    // Milliseconds are always written with three digits. created_at keeps its Z, updated_at gets
    // no suffix, and "Olá" is written as UTF-8 text.
    const QByteArray expected(R"({"id":1,"company_id":3,"trigger":"oi","message":"Olá {NOME}",)"
                              R"("created_at":"2024-03-05T17:00:00.000Z","updated_at":"2024-03-06T09:15:00.000"})");
    QCOMPARE(t->toJson(), expected);
}

// An absent release_notes reads as an empty string but is still written. Keys come out in the
// order name, build, release_notes, download_link.
void TestRecords::versionModel()
{
    const VersionModel v = VersionModel::fromJson(baseFor("VersionModel"));
    QCOMPARE(v.releaseNotes, "");
    QCOMPARE(v.build, 12);
    const QByteArray plain(
        R"({"name":"v1.2.0","build":12,"release_notes":"","download_link":"https://example.com/z.exe"})");
    QCOMPARE(v.toJson(), plain);
    const QByteArray withNotes(
        R"({"name":"v2","build":13,"release_notes":"• Correções\nMelhorias","download_link":"d"})");
    // Writing the record back reproduces the input byte for byte, including the bullet, the
    // accented letters and the escaped newline.
    QCOMPARE(VersionModel::fromJson(obj(withNotes)).toJson(), withNotes);
}

// Without costumer_name, the name falls back to costumer_token: "5511" here. Absent optional ids
// stay empty, and no operator is attached.
void TestRecords::scheduleMessageRead()
{
    const ScheduleMessage noName = ScheduleMessage::fromJson(baseFor("ScheduleMessage"));
    QCOMPARE(noName.costumerName, "5511");
    QVERIFY(!noName.sessionId);
    QVERIFY(!noName.contactId);
    QVERIFY(!noName.transferredOperatorId);
    // The space-separated time has no zone, so it is read as local 14:30.
    QCOMPARE(noName.scheduledAt, local(2025, 3, 1, 14, 30));
    QVERIFY(!noName.userOperator && !noName.transferredOperator);

    const ScheduleMessage named = ScheduleMessage::fromJson(obj(R"({"id":1,"user_id":8,"message":"Oi",
        "scheduled_at":"2025-03-01T17:30:00Z","status":"pending","message_type":"text","costumer_token":"5511",
        "channel_id":2,"costumer_name":"Maria","session_id":40,"contact_id":6,"transferred_operator_id":9})"));
    QCOMPARE(named.costumerName, "Maria");
    QCOMPARE(named.sessionId, 40);
    QCOMPARE(named.transferredOperatorId, 9);
    // "2025-03-01T17:30:00Z" is the same instant as 14:30 local, three hours behind UTC.
    QCOMPARE(named.scheduledAt, local(2025, 3, 1, 14, 30));
}

// toJson always writes session_id, contact_id and transferred_operator_id, using null when they
// are empty. It never writes costumer_name, even when the input had one.
void TestRecords::scheduleMessageToJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("nulls and local time")
        << QByteArray(R"({"id":0,"user_id":8,"message":"Bom dia","scheduled_at":"2025-03-01 14:30:00",
            "status":"pending","message_type":"text","costumer_token":"5511","channel_id":2,"costumer_name":"Maria"})")
        << QByteArray(R"({"id":0,"session_id":null,"user_id":8,"message":"Bom dia",)"
                      R"("scheduled_at":"2025-03-01T14:30:00.000","status":"pending","message_type":"text",)"
                      R"("costumer_token":"5511","channel_id":2,"contact_id":null,"transferred_operator_id":null})");
    // UTC input is written back in UTC with its milliseconds (.250Z). Escaped quotes and the
    // newline survive the round trip.
    QTest::newRow("ids, UTC kept, escaped text")
        << QByteArray(R"({"id":5,"session_id":40,"user_id":8,"message":"Olá \"Maria\"\nAté já","scheduled_at":
            "2025-03-01T17:30:00.250Z","status":"pending","message_type":"text","costumer_token":"5511",
            "channel_id":2,"contact_id":6,"transferred_operator_id":9})")
        << QByteArray(R"({"id":5,"session_id":40,"user_id":8,"message":"Olá \"Maria\"\nAté já",)"
                      R"("scheduled_at":"2025-03-01T17:30:00.250Z","status":"pending","message_type":"text",)"
                      R"("costumer_token":"5511","channel_id":2,"contact_id":6,"transferred_operator_id":9})");
}

// Checks both the exact bytes and, independent of key order, that toJsonObject matches them.
void TestRecords::scheduleMessageToJson()
{
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, expected);
    const ScheduleMessage s = ScheduleMessage::fromJson(obj(json));
    QCOMPARE(s.toJson(), expected);
    QCOMPARE(QJsonDocument(s.toJsonObject()), QJsonDocument::fromJson(expected));
}

// Each value differs from the base object's value (for example, status "active" becomes "hold"),
// so the first write is a real change.
void TestRecords::settersEmitOnlyOnChange_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("session status") << "Session" << QByteArray("status") << QVariant("hold");
    QTest::newRow("session hasNewMessages") << "Session" << QByteArray("hasNewMessages") << QVariant(true);
    QTest::newRow("session isContact") << "Session" << QByteArray("isContact") << QVariant(true);
    QTest::newRow("session isFixed") << "Session" << QByteArray("isFixed") << QVariant(true);
    QTest::newRow("costumer name") << "Costumer" << QByteArray("name") << QVariant("Beatriz");
    QTest::newRow("user name") << "User" << QByteArray("name") << QVariant("Bia");
    QTest::newRow("user canStart") << "User" << QByteArray("canStart") << QVariant(true);
    QTest::newRow("template message") << "TemplateMessage" << QByteArray("message") << QVariant("Oi {NOME}!");
}

// Every record in this table is read as a shared QObject, so one code path can drive any of them
// through the property system. Any name not matched above is read as a TemplateMessage.
void TestRecords::settersEmitOnlyOnChange()
{
    QFETCH(QString, record);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);

    QSharedPointer<QObject> o;
    const QJsonObject json = baseFor(record);
    if (record == "Session")
        o = Session::fromJson(json);
    else if (record == "Costumer")
        o = Costumer::fromJson(json);
    else if (record == "User")
        o = User::fromJson(json);
    else
        o = TemplateMessage::fromJson(json);

    // indexOfProperty gives -1 for an unknown name, which yields an invalid QMetaProperty; the
    // next check fails on that.
    const QMetaProperty mp = o->metaObject()->property(o->metaObject()->indexOfProperty(property));
    QVERIFY(mp.isValid() && mp.hasNotifySignal());
    // Guards the table rule that the value must differ from the base. Otherwise the first write
    // could correctly emit nothing.
    QVERIFY(o->property(property) != value);
    // Listens on the property's own NOTIFY signal, found by name, instead of a signal fixed in the
    // code.
    QSignalSpy spy(o.data(), mp.notifySignal());
    QVERIFY(o->setProperty(property, value));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(o->property(property), value);
    // The second write with the same value still succeeds, but it must not emit again, so the
    // count stays at 1.
    QVERIFY(o->setProperty(property, value));
    QCOMPARE(spy.count(), 1);
}

// Generates main with a QCoreApplication and runs the private slots in the order they are
// declared.
QTEST_GUILESS_MAIN(TestRecords)
#include "test_records.moc"
