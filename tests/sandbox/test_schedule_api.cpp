// Scheduled messages over HTTP: the bodies the client sends (its record's JSON on create, its
// form's map on edit), the list shapes it reads, and the refusals.

#include "sandbox.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Longest wait for one reply; when it runs out, call returns a default Answer whose status 0 fails
// every status comparison instead of hanging the test.
constexpr int kWaitMs = 15000;

// One HTTP reply: its status code, or 0 when no reply came within kWaitMs, and its raw body.
struct Answer
{
    int status = 0;
    QByteArray body;
    // Parses the body on each use; a body that is not a JSON object gives an empty object, so
    // later isString or isArray checks on its keys fail.
    QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
};

QByteArray json(const QJsonObject &o)
{
    // Serializes compactly into the request body.
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// A local date-time in the two forms the client writes: its record's JSON ("T", no zone) and
// its form's text (a space).
QString recordDate(const QDateTime &local)
{
    // A minute of 09:05 gives a time part of "09:05:00.000" after the "T"; with no zone suffix,
    // the server must read it as local time for the round trip in createListEditDelete to hold.
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}
// Same fields as recordDate, with a space where recordDate has "T".
QString formDate(const QDateTime &local)
{
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// The minute the client picked, tomorrow or later (the picker has no seconds).
QDateTime future(int days)
{
    // addDays keeps the current clock time; for a negative count it gives a past time, which the
    // refusal rows use.
    const QDateTime t = QDateTime::currentDateTime().addDays(days);
    // Dropping seconds and milliseconds makes two calls within the same minute equal, which
    // createListEditDelete needs when it compares the stored time with a second future(2).
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute()));
}

} // namespace

// Each test function and each data row gets a fresh Sandbox from the fixtures, logged in as the
// demo user, so records made in one test never reach another.
class TestScheduleApi : public QObject
{
    Q_OBJECT

    QTemporaryDir m_data;
    // Built in init and destroyed in cleanup; baseUrl comes from it on every call.
    std::unique_ptr<Sandbox> m_sandbox;
    QNetworkAccessManager m_net;
    // When empty, call sends no authorization header; needsALogin clears it to get refusals.
    QString m_token;

    // Sends any method with JSON accept and content-type headers and the bearer token, then spins
    // the event loop until the reply finishes.
    Answer call(const QByteArray &method, const QString &pathAndQuery, const QByteArray &body = {})
    {
        QNetworkRequest request(QUrl(m_sandbox->baseUrl() + pathAndQuery));
        request.setRawHeader("accept", "application/json");
        request.setRawHeader("content-type", "application/json");
        if (!m_token.isEmpty())
            request.setRawHeader("authorization", "Bearer " + m_token.toUtf8());
        // sendCustomRequest is used rather than deleteResource because the delete route reads an
        // id from the body.
        QNetworkReply *reply = m_net.sendCustomRequest(request, method, body);
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, kWaitMs))
            return {};
        // A reply with no HTTP status attribute gives toInt() of 0.
        Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
        reply->deleteLater();
        return a;
    }

    // Returns an empty array on any status but 200 or a "data" that is not an array, so byId then
    // gives an empty object and the caller's check fails.
    QJsonArray list(const QString &pathAndQuery)
    {
        const Answer a = call("GET", pathAndQuery);
        if (a.status != 200 || !a.object().value(QStringLiteral("data")).isArray())
            return {};
        return a.object().value(QStringLiteral("data")).toArray();
    }

    // Linear search by integer id; returns an empty object when no record matches.
    static QJsonObject byId(const QJsonArray &records, qint64 id)
    {
        for (const QJsonValue &v : records)
            if (v.toObject().value(QStringLiteral("id")).toInteger() == id)
                return v.toObject();
        return {};
    }

    // What the client's record writes on create.
    static QJsonObject created(const QDateTime &when)
    {
        // The phone is formatted with punctuation, and session and contact are null, not 0;
        // costumer_name is not sent, yet createListEditDelete expects it back.
        return {{QStringLiteral("id"), 0},
                {QStringLiteral("session_id"), QJsonValue()},
                {QStringLiteral("user_id"), 7},
                {QStringLiteral("message"), QStringLiteral("Lembrete: *sua fatura vence amanhã*.")},
                {QStringLiteral("scheduled_at"), recordDate(when)},
                {QStringLiteral("status"), QStringLiteral("pending")},
                {QStringLiteral("message_type"), QStringLiteral("text")},
                {QStringLiteral("costumer_token"), QStringLiteral("+55 (11) 98765-4321")},
                {QStringLiteral("channel_id"), 1},
                {QStringLiteral("contact_id"), QJsonValue()},
                {QStringLiteral("transferred_operator_id"), 8}};
    }

private Q_SLOTS:
    void init()
    {
        // The temporary directory is made once per test object and serves as every sandbox's data
        // directory.
        QVERIFY(m_data.isValid());
        Sandbox::Options options;
        options.port = 0;
        options.realtimePort = 0;
        // The fixtures hold one scheduled record, id 40 with "Seu pedido foi enviado!", which
        // other tests check stays untouched.
        options.fixturesDir = QStringLiteral(ZARVI_SANDBOX_TEST_DATA "/directory");
        options.dataDir = m_data.path();
        m_sandbox = std::make_unique<Sandbox>(options);
        QString error;
        QVERIFY2(m_sandbox->start(&error), qPrintable(error));
        // Cleared so the login request itself goes out without a stale header.
        m_token.clear();
        const Answer login = call("POST", QStringLiteral("/app/sanctum/token"),
                                  json({{QStringLiteral("email"), QStringLiteral("demo@teste.dev")},
                                        {QStringLiteral("password"), QStringLiteral("segredo-teste")}}));
        QCOMPARE(login.status, 200);
        // The whole body is the token: the login route answers with bare text, not JSON.
        m_token = QString::fromUtf8(login.body);
    }
    void cleanup() { m_sandbox.reset(); }

    void createListEditDelete()
    {
        const QDateTime when = future(1);
        const Answer made = call("POST", QStringLiteral("/app/schedule-messages/create"), json(created(when)));
        QCOMPARE(made.status, 201);
        const qint64 id =
            made.object().value(QStringLiteral("data")).toObject().value(QStringLiteral("id")).toInteger();
        QVERIFY(id > 0);
        // The new record gets a fresh id and does not replace the fixture's.
        QVERIFY(id != 40); // the fixture's record keeps its id

        const QJsonObject record = byId(list(QStringLiteral("/app/schedule-messages/get")), id);
        QVERIFY(!record.isEmpty());
        // Every key the client's record requires, with its kind.
        for (const char *key : {"id", "user_id", "channel_id", "transferred_operator_id"})
            QVERIFY2(record.value(QLatin1String(key)).isDouble(), key);
        for (const char *key : {"message", "scheduled_at", "status", "message_type", "costumer_token", "costumer_name"})
            QVERIFY2(record.value(QLatin1String(key)).isString(), key);
        // Nulls sent on create must stay null rather than become 0.
        for (const char *key : {"session_id", "contact_id"})
            QVERIFY2(record.value(QLatin1String(key)).isNull(), key);
        QCOMPARE(record.value(QStringLiteral("user_id")).toInteger(), 7);
        QCOMPARE(record.value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
        QCOMPARE(record.value(QStringLiteral("transferred_operator_id")).toInteger(), 8);
        // The name is filled in by the sandbox from the customer's number.
        QCOMPARE(record.value(QStringLiteral("costumer_name")).toString(), QStringLiteral("Maria Oliveira"));
        // The local time sent comes back as the same instant.
        QCOMPARE(QDateTime::fromString(record.value(QStringLiteral("scheduled_at")).toString(), Qt::ISODateWithMs),
                 when);

        // The form's map, with the time written with a space, through both edit paths.
        QJsonObject form = created(future(2));
        // The form's map carries no id; the record is named by the path.
        form.remove(QStringLiteral("id"));
        // future(2) is called again here; it equals the value in created(future(2)) within the
        // same minute.
        form.insert(QStringLiteral("scheduled_at"), formDate(future(2)));
        form.insert(QStringLiteral("message"), QStringLiteral("Mensagem _atualizada_"));
        form.insert(QStringLiteral("transferred_operator_id"), QJsonValue());
        QCOMPARE(call("POST", QStringLiteral("/app/schedule-messages/edit/%1").arg(id), json(form)).status, 200);
        QJsonObject edited = byId(list(QStringLiteral("/app/schedule-messages/get")), id);
        QCOMPARE(edited.value(QStringLiteral("message")).toString(), QStringLiteral("Mensagem _atualizada_"));
        QCOMPARE(QDateTime::fromString(edited.value(QStringLiteral("scheduled_at")).toString(), Qt::ISODateWithMs),
                 future(2));
        QVERIFY(edited.value(QStringLiteral("transferred_operator_id")).isNull());

        // The form map still holds scheduled_at as formDate(future(2)), so this edit keeps the
        // time.
        form.insert(QStringLiteral("session_id"), 101);
        form.insert(QStringLiteral("message"), QStringLiteral("Pela conversa"));
        QCOMPARE(call("POST", QStringLiteral("/app/schedule-messages/edit-api/%1").arg(id), json(form)).status, 200);
        // %2B is the encoded "+" of the customer's number, the form a client sends.
        edited = byId(list(QStringLiteral("/app/schedule-messages/get-api?costumer_token=%2B5511987654321")), id);
        QCOMPARE(edited.value(QStringLiteral("message")).toString(), QStringLiteral("Pela conversa"));
        QCOMPARE(edited.value(QStringLiteral("session_id")).toInteger(), 101);

        const QString path = QStringLiteral("/app/schedule-messages/delete/%1").arg(id);
        // The id goes both in the path and in the body; refusals shows that a differing body id
        // gives 422.
        QCOMPARE(call("DELETE", path, json({{QStringLiteral("id"), id}})).status, 200);
        QVERIFY(byId(list(QStringLiteral("/app/schedule-messages/get")), id).isEmpty());
        // Deleting one record leaves the fixture's record 40 in place.
        QVERIFY(!byId(list(QStringLiteral("/app/schedule-messages/get")), 40).isEmpty());
        // The record is already gone, so the same delete now gives 404.
        QCOMPARE(call("DELETE", path, json({{QStringLiteral("id"), id}})).status, 404);
    }

    // Each row expects 2 records for Maria's number (the fixture's plus the one made in the test)
    // however the number is written, and 0 for another number.
    void listByCustomer_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("count");
        QTest::newRow("plus sign encoded") << "costumer_token=%2B5511987654321" << 2;
        // A raw "+" in a query is commonly read as a space, so this row passes only if the server
        // matches the number by its digits.
        QTest::newRow("plus sign as written") << "costumer_token=+5511987654321" << 2;
        QTest::newRow("digits only") << "costumer_token=5511987654321" << 2;
        QTest::newRow("another customer") << "costumer_token=%2B5521900001111" << 0;
    }
    void listByCustomer()
    {
        QFETCH(QString, query);
        QFETCH(int, count);
        // The fixture holds one record of Maria's; one more is made here.
        QCOMPARE(call("POST", QStringLiteral("/app/schedule-messages/create"), json(created(future(1)))).status, 201);
        const Answer a = call("GET", QStringLiteral("/app/schedule-messages/get-api?") + query);
        QCOMPARE(a.status, 200);
        const QJsonArray data = a.object().value(QStringLiteral("data")).toArray();
        QCOMPARE(data.size(), count);
        // Records are compared by digits only, since the one made here stores "+55 (11)
        // 98765-4321" with punctuation.
        for (const QJsonValue &v : data)
            QCOMPARE(v.toObject()
                         .value(QStringLiteral("costumer_token"))
                         .toString()
                         .remove(QRegularExpression(QStringLiteral("\\D"))),
                     QStringLiteral("5511987654321"));
    }

    // Rows with a key start from a valid created() record and change that one field; rows with an
    // empty key send raw as the body.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key"); // changed in the record of created(), or "" for the raw body
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("errorKey"); // expected under "errors", or ""
        const QString create = QStringLiteral("/app/schedule-messages/create");
        // Edits aim at the fixture's record 40, which refusals then checks is unchanged.
        const QString edit = QStringLiteral("/app/schedule-messages/edit/40");
        const QJsonValue none;
        QTest::newRow("date in the past")
            << QByteArray("POST") << create << "scheduled_at" << QJsonValue(recordDate(future(-1))) << QByteArray()
            << 422 << "scheduled_at";
        QTest::newRow("date that is no date")
            << QByteArray("POST") << create << "scheduled_at" << QJsonValue(QStringLiteral("amanhã")) << QByteArray()
            << 422 << "scheduled_at";
        QTest::newRow("unknown channel") << QByteArray("POST") << create << "channel_id" << QJsonValue(99)
                                         << QByteArray() << 422 << "channel_id";
        // The number 1 is accepted on create, so this row shows that the type is checked, not just
        // the value.
        QTest::newRow("channel as text") << QByteArray("POST") << create << "channel_id"
                                         << QJsonValue(QStringLiteral("1")) << QByteArray() << 422 << "channel_id";
        QTest::newRow("unknown operator") << QByteArray("POST") << create << "transferred_operator_id" << QJsonValue(99)
                                          << QByteArray() << 422 << "transferred_operator_id";
        QTest::newRow("unknown contact") << QByteArray("POST") << create << "contact_id" << QJsonValue(999)
                                         << QByteArray() << 422 << "contact_id";
        QTest::newRow("empty message") << QByteArray("POST") << create << "message" << QJsonValue(QString())
                                       << QByteArray() << 422 << "message";
        QTest::newRow("no number") << QByteArray("POST") << create << "costumer_token" << QJsonValue(QString())
                                   << QByteArray() << 422 << "costumer_token";
        QTest::newRow("not text") << QByteArray("POST") << create << "message_type"
                                  << QJsonValue(QStringLiteral("image")) << QByteArray() << 422 << "message_type";
        // A body that is not JSON gives 400 with no "errors" map, not 422.
        QTest::newRow("create, not JSON")
            << QByteArray("POST") << create << "" << none << QByteArray("message=oi") << 400 << "";
        QTest::newRow("edit, past date") << QByteArray("POST") << edit << "scheduled_at"
                                         << QJsonValue(formDate(future(-2))) << QByteArray() << 422 << "scheduled_at";
        // A valid body to an id that does not exist gives 404.
        QTest::newRow("edit, unknown id") << QByteArray("POST") << QStringLiteral("/app/schedule-messages/edit/41")
                                          << "message" << QJsonValue(QStringLiteral("x")) << QByteArray() << 404 << "";
        // A path id that is not a number is answered like an unknown id, 404, not 400.
        QTest::newRow("edit-api, id no number")
            << QByteArray("POST") << QStringLiteral("/app/schedule-messages/edit-api/abc") << "message"
            << QJsonValue(QStringLiteral("x")) << QByteArray() << 404 << "";
        // Body id 41 disagrees with path id 40, so the delete is refused under "id".
        QTest::newRow("delete, other id in body")
            << QByteArray("DELETE") << QStringLiteral("/app/schedule-messages/delete/40") << "" << none
            << QByteArray(R"({"id":41})") << 422 << "id";
        // An empty body to the delete route gives 400.
        QTest::newRow("delete, no body") << QByteArray("DELETE") << QStringLiteral("/app/schedule-messages/delete/40")
                                         << "" << none << QByteArray() << 400 << "";
        // An empty costumer_token query gives 422 under that key.
        QTest::newRow("get-api without a number")
            << QByteArray("GET") << QStringLiteral("/app/schedule-messages/get-api?costumer_token=") << "" << none
            << QByteArray() << 422 << "costumer_token";
    }
    void refusals()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QByteArray, raw);
        QFETCH(int, status);
        QFETCH(QString, errorKey);
        // With an empty key, raw is sent as it stands, empty for the GET row.
        QByteArray body = raw;
        if (!key.isEmpty()) {
            QJsonObject record = created(future(1));
            record.insert(key, value);
            body = json(record);
        }
        const Answer a = call(method, path, body);
        QCOMPARE(a.status, status);
        // Every refusal, 400, 404 or 422, carries a text "message".
        QVERIFY(a.object().value(QStringLiteral("message")).isString());
        if (!errorKey.isEmpty())
            QVERIFY(a.object().value(QStringLiteral("errors")).toObject().value(errorKey).isArray());
        // Nothing changed: only the fixture's record, as it was.
        const QJsonArray all = list(QStringLiteral("/app/schedule-messages/get"));
        // A wrongly accepted create would make 2 records here, and a wrongly accepted delete 0.
        QCOMPARE(all.size(), 1);
        // The text check shows that a refused edit left record 40 as the fixtures have it.
        QCOMPARE(all.at(0).toObject().value(QStringLiteral("message")).toString(),
                 QStringLiteral("Seu pedido foi enviado!"));
    }

    // Without a token, both reading and creating get 401.
    void needsALogin()
    {
        m_token.clear();
        QCOMPARE(call("GET", QStringLiteral("/app/schedule-messages/get")).status, 401);
        QCOMPARE(call("POST", QStringLiteral("/app/schedule-messages/create"), json(created(future(1)))).status, 401);
    }
};

QTEST_MAIN(TestScheduleApi)
#include "test_schedule_api.moc"
