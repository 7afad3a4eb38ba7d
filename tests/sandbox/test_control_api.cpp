// The control calls tests steer the sandbox with (chosen answers, late realtime events), the
// refusals every handler shares, the full operator list and the server's time zone.
// (Plain string literals throughout: moc 6.4 loses the class after some raw strings.)

#include "conversation_fixture.h"

#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>

namespace {

// Serialises without whitespace, for bodies sent by hand.
QByteArray compact(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace

// QtTest runs every private slot between init() and cleanup(), so each test starts from a fresh
// sandbox and data directory.
class ControlApiTest : public QObject, protected ConversationFixture
{
    Q_OBJECT

    Reply control(const QString &path, const QByteArray &body) { return call("POST", path, body); }

    // Index of the first event of that name whose message id is `id`; -1 when none came.
    static int indexOfMessageEvent(const Listener &l, const QString &name, qint64 id)
    {
        // Events are scanned in arrival order, so the returned index lets tests compare the order
        // of two deliveries. The message sits under "message" in some events and under
        // "chatMessage" in others.
        for (int i = 0; i < l.events.size(); ++i) {
            const Event &e = l.events.at(i);
            const QJsonObject m = e.data
                                      .value(e.data.contains(QStringLiteral("message")) ? QStringLiteral("message")
                                                                                        : QStringLiteral("chatMessage"))
                                      .toObject();
            if (e.name == name && m.value(QStringLiteral("id")).toInteger() == id)
                return i;
        }
        return -1;
    }

private slots:
    // Passes a statusDelayMs of 20 through start() to the sandbox options.
    void init() { start(20); }

    void cleanup()
    {
        // Same order as start(): sockets first, then the server, then its data directory.
        m_listeners.clear();
        m_sandbox.reset();
        m_data.reset();
    }

    void chosenRepliesReplaceTheAnswer_data()
    {
        // request is the control body, count is how many calls get the chosen answer, and status
        // and body are the exact answer expected. A row without "count" expects one call.
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("object, twice") << QByteArray(
            "{\"path\":\"/app/user\",\"status\":503,\"body\":{\"message\":\"down\"},\"count\":2}")
                                       << 2 << 503 << QByteArray("{\"message\":\"down\"}");
        QTest::newRow("array with a 200, count left out")
            << QByteArray("{\"path\":\"/app/user\",\"status\":200,\"body\":[1,{\"a\":null}]}") << 1 << 200
            << QByteArray("[1,{\"a\":null}]");
        // A string body comes back byte for byte, not JSON-encoded, so even "{not json" is served
        // as is.
        QTest::newRow("string sent bare")
            << QByteArray("{\"path\":\"/app/user\",\"status\":200,\"body\":\"{not json\",\"count\":3}") << 3 << 200
            << QByteArray("{not json");
        QTest::newRow("number") << QByteArray("{\"path\":\"/app/user\",\"status\":422,\"body\":42}") << 1 << 422
                                << QByteArray("42");
        QTest::newRow("no body") << QByteArray("{\"path\":\"/app/user\",\"status\":404}") << 1 << 404 << QByteArray();
    }
    void chosenRepliesReplaceTheAnswer()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, count);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        const Reply normal = get(QStringLiteral("/app/user"));
        QCOMPARE(normal.status, 200);
        QCOMPARE(control(QStringLiteral("/__sandbox/replies"), request).status, 200);
        // Another path answers as ever meanwhile, and costs the chosen path none of its count.
        QCOMPARE(get(QStringLiteral("/app/tags")).status, 200);
        for (int i = 0; i < count; ++i) {
            // Each call has a different query, showing the queued answer matches on path alone.
            const Reply r = get(QStringLiteral("/app/user?n=%1").arg(i)); // the query plays no part
            QCOMPARE(r.status, status);
            QCOMPARE(r.body, body);
            // The content type stays JSON even when the chosen body is a bare string or is empty.
            QVERIFY(r.contentType.startsWith("application/json"));
        }
        // Once the count is spent, the normal answer returns unchanged from before the control
        // call.
        const Reply after = get(QStringLiteral("/app/user"));
        QCOMPARE(after.status, 200);
        QCOMPARE(after.body, normal.body);
    }

    // A count of 0 drops what is pending on the path, whichever call queued it.
    void pendingRepliesAreDropped_data()
    {
        QTest::addColumn<QString>("queue");
        QTest::addColumn<QString>("drop");
        // The rows cross the two control endpoints, showing that both share one pending queue per
        // path.
        QTest::newRow("replies by replies") << "/__sandbox/replies"
                                            << "/__sandbox/replies";
        QTest::newRow("faults by replies") << "/__sandbox/faults"
                                           << "/__sandbox/replies";
        QTest::newRow("replies by faults") << "/__sandbox/replies"
                                           << "/__sandbox/faults";
    }
    void pendingRepliesAreDropped()
    {
        QFETCH(QString, queue);
        QFETCH(QString, drop);
        // Five 500 answers are queued and one is consumed below. A count of 0 must then drop the
        // remaining four.
        QCOMPARE(control(queue, "{\"path\":\"/app/user\",\"status\":500,\"count\":5}").status, 200);
        QCOMPARE(get(QStringLiteral("/app/user")).status, 500);
        QCOMPARE(control(drop, "{\"path\":\"/app/user\",\"count\":0}").status, 200);
        QCOMPARE(get(QStringLiteral("/app/user")).status, 200);
    }

    // Malformed control calls say which field is wrong and leave nothing pending.
    void malformedControlCallsAreRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("field");
        const QString replies = QStringLiteral("/__sandbox/replies");
        const QString late = QStringLiteral("/__sandbox/realtime-delay");
        // Bodies that are not a JSON object get 400 and no field check. The other rows get 422
        // with the named field under "errors".
        QTest::newRow("replies: not JSON") << replies << QByteArray("{path") << 400 << QString();
        QTest::newRow("replies: an array") << replies << QByteArray("[]") << 400 << QString();
        QTest::newRow("replies: no path") << replies << QByteArray("{\"status\":500}") << 422 << "path";
        QTest::newRow("replies: relative path")
            << replies << QByteArray("{\"path\":\"app/user\",\"status\":500}") << 422 << "path";
        QTest::newRow("replies: the control API")
            << replies << QByteArray("{\"path\":\"/__sandbox/reset\",\"status\":500}") << 422 << "path";
        QTest::newRow("replies: no status")
            << replies << QByteArray("{\"path\":\"/app/user\",\"body\":{}}") << 422 << "status";
        QTest::newRow("replies: status as text")
            << replies << QByteArray("{\"path\":\"/app/user\",\"status\":\"500\"}") << 422 << "status";
        // Status 700 and status 101 are both refused.
        QTest::newRow("replies: status 700")
            << replies << QByteArray("{\"path\":\"/app/user\",\"status\":700}") << 422 << "status";
        QTest::newRow("replies: status 101")
            << replies << QByteArray("{\"path\":\"/app/user\",\"status\":101}") << 422 << "status";
        QTest::newRow("replies: negative count")
            << replies << QByteArray("{\"path\":\"/app/user\",\"status\":500,\"count\":-1}") << 422 << "count";
        QTest::newRow("replies: fractional count")
            << replies << QByteArray("{\"path\":\"/app/user\",\"status\":500,\"count\":1.5}") << 422 << "count";
        QTest::newRow("realtime-delay: not JSON") << late << QByteArray("ms=5") << 400 << QString();
        QTest::newRow("realtime-delay: no ms") << late << QByteArray("{\"count\":1}") << 422 << "ms";
        // ms has the bounds 1 to 60000, so 0 and 60001 are the first values refused on each side.
        QTest::newRow("realtime-delay: ms 0") << late << QByteArray("{\"ms\":0}") << 422 << "ms";
        QTest::newRow("realtime-delay: ms over a minute") << late << QByteArray("{\"ms\":60001}") << 422 << "ms";
        QTest::newRow("realtime-delay: count as text")
            << late << QByteArray("{\"ms\":500,\"count\":\"2\"}") << 422 << "count";
    }
    void malformedControlCallsAreRefused()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, field);
        // Subscribing before the control call lets the last check see an event. await waits up to
        // kWaitMs, so it shows the event arrives, not its exact timing.
        Listener *company = listen({QStringLiteral("company.3")});
        QVERIFY(company);
        const Reply r = control(path, body);
        QCOMPARE(r.status, status);
        QVERIFY(!r.object().value(QStringLiteral("message")).toString().isEmpty());
        // The raw body is printed on failure to show which errors came back.
        if (!field.isEmpty())
            QVERIFY2(r.object().value(QStringLiteral("errors")).toObject().contains(field), r.body.constData());
        // Nothing was queued: the API answers as ever, its events on time.
        QCOMPARE(get(QStringLiteral("/app/user")).status, 200);
        // Session 101 belongs to operator 7 in these fixtures, as the 403 row of
        // refusalsKeepTheirAnswers shows for session 102.
        const Reply sent = post(QStringLiteral("/app/message/text"), {{"session", 101}, {"message", "ok"}});
        QCOMPARE(sent.status, 200);
        QVERIFY(company->await(QStringLiteral("company.3"), QStringLiteral("NewMessageEvent")));
    }

    // The events of the next action come late, its answer does not; a request that causes no
    // event does not use the delay up, and the action after it is on time again.
    void realtimeDelayHoldsBackTheNextActionsEvents()
    {
        // Must match the "ms" value sent just below.
        constexpr int kLateMs = 3000; // wide, so a loaded machine keeps the order
        Listener *company = listen({QStringLiteral("company.3")});
        QVERIFY(company);
        QCOMPARE(control(QStringLiteral("/__sandbox/realtime-delay"), "{\"ms\":3000,\"count\":1}").status, 200);
        // A call made after the delay is set that triggers no event; the delay must still be
        // pending afterwards.
        QCOMPARE(get(QStringLiteral("/app/operator/get-locations")).status, 200); // causes no event

        // The clock starts before the late post, so lateArrivedMs measures from the request that
        // triggers the event.
        QElapsedTimer clock;
        clock.start();
        const Reply late = post(QStringLiteral("/app/message/text"), {{"session", 101}, {"message", "late"}});
        QCOMPARE(late.status, 200);
        const qint64 lateId = late.object().value(QStringLiteral("id")).toInteger();
        // The post has already answered, yet its event must not be here, so the answer itself was
        // not held back.
        QCOMPARE(indexOfMessageEvent(*company, QStringLiteral("NewMessageEvent"), lateId), -1);

        // A second action on another session, whose events must arrive on time.
        const Reply onTime = post(QStringLiteral("/app/message/text"), {{"session", 105}, {"message", "on time"}});
        QCOMPARE(onTime.status, 200);
        const qint64 onTimeId = onTime.object().value(QStringLiteral("id")).toInteger();

        qint64 lateArrivedMs = -1;
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (indexOfMessageEvent(*company, QStringLiteral("NewMessageEvent"), lateId) < 0)
                    return false;
                lateArrivedMs = clock.elapsed();
                return true;
            },
            kWaitMs));
        const int lateAt = indexOfMessageEvent(*company, QStringLiteral("NewMessageEvent"), lateId);
        // Read once the late event is present, so both indices come from the same list.
        const int onTimeAt = indexOfMessageEvent(*company, QStringLiteral("NewMessageEvent"), onTimeId);
        QVERIFY(onTimeAt >= 0);
        QVERIFY2(onTimeAt < lateAt, "the later action's event overtakes the delayed one");
        // Generous: the bound only shows the delay happened.
        QVERIFY2(lateArrivedMs >= kLateMs * 9 / 10, qPrintable(QString::number(lateArrivedMs)));

        // The delayed message's delivery steps follow its NewMessageEvent, never precede it.
        QVERIFY(QTest::qWaitFor(
            [&] { return indexOfMessageEvent(*company, QStringLiteral("MessageStatusUpdateEvent"), lateId) >= 0; },
            kWaitMs));
        // The status update must come after the delayed NewMessageEvent, so the delay holds back
        // the whole action's event sequence.
        QVERIFY(indexOfMessageEvent(*company, QStringLiteral("MessageStatusUpdateEvent"), lateId) > lateAt);
    }

    // Every handler reading a body refuses a malformed one as it always did, and the readers
    // they share answer their own refusals unchanged.
    void refusalsKeepTheirAnswers_data()
    {
        // Answers are compared byte for byte, so key order and wording in the JSON are part of
        // what is checked.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        const QByteArray notJson = "{\"message\":\"The body must be a JSON object\"}";
        // Each path is its own row name. Every one of them, the control endpoint included, must
        // give the same 400 body for text that is not JSON.
        for (const char *path : {"/app/message/text", "/app/operator/transfer-session", "/app/schedule-messages/create",
                                 "/app/operator/session/101/fixed", "/app/sanctum/token", "/__sandbox/faults"})
            QTest::newRow(path) << QByteArray("POST") << QString::fromLatin1(path) << QByteArray("{not json") << 400
                                << notJson;
        // A DELETE that takes its id from the path still reads and refuses a malformed body.
        QTest::newRow("delete with a path id")
            << QByteArray("DELETE") << "/app/schedule-messages/delete/1" << QByteArray("{not json") << 400 << notJson;
        // An array body gets the same 400 as one that is not JSON, since both fail the object
        // check.
        QTest::newRow("an array body") << QByteArray("POST") << "/app/operator/message-templates" << QByteArray("[]")
                                       << 400 << notJson;
        QTest::newRow("session id as text")
            << QByteArray("POST") << "/app/message/text" << QByteArray("{\"session\":\"101\",\"message\":\"x\"}") << 422
            << QByteArray("{\"errors\":{\"session\":[\"The session field must be an integer.\"]},"
                          "\"message\":\"The session field must be an integer.\"}");
        // The rows separate an unknown id (404) from one that exists but belongs to another
        // operator (403).
        QTest::newRow("unknown session") << QByteArray("POST") << "/app/message/text"
                                         << QByteArray("{\"session\":999,\"message\":\"x\"}") << 404
                                         << QByteArray("{\"message\":\"Session not found\",\"success\":false}");
        QTest::newRow("another operator's session")
            << QByteArray("POST") << "/app/message/text" << QByteArray("{\"session\":102,\"message\":\"x\"}") << 403
            << QByteArray("{\"message\":\"This session is not one of your active sessions\",\"success\":false}");
        QTest::newRow("quote not an id") << QByteArray("POST") << "/app/message/text"
                                         << QByteArray("{\"session\":101,\"message\":\"x\",\"quoted\":\"a\"}") << 422
                                         << QByteArray(
                                                "{\"errors\":{\"quoted\":[\"The quoted field must be a message id.\"]},"
                                                "\"message\":\"The quoted field must be a message id.\"}");
        QTest::newRow("unknown message") << QByteArray("POST") << "/app/message/edit"
                                         << QByteArray("{\"message\":999,\"text\":\"x\"}") << 404
                                         << QByteArray("{\"message\":\"Message not found\",\"success\":false}");
        QTest::newRow("someone else's message")
            << QByteArray("POST") << "/app/message/edit" << QByteArray("{\"message\":1001,\"text\":\"x\"}") << 403
            << QByteArray("{\"message\":\"Only the operator who wrote a message may edit it\",\"success\":false}");
        // A non-numeric path id answers 404 "Not found", not a 422 on a field.
        QTest::newRow("path id not a number")
            << QByteArray("POST") << "/app/operator/session/abc/fixed" << QByteArray("{\"is_fixed\":true}") << 404
            << QByteArray("{\"message\":\"Not found\"}");
        QTest::newRow("schedule without a date")
            << QByteArray("POST") << "/app/schedule-messages/create" << QByteArray("{\"message\":\"x\"}") << 422
            << QByteArray("{\"errors\":{\"scheduled_at\":[\"The scheduled at field must be a valid date.\"]},"
                          "\"message\":\"The scheduled at field must be a valid date.\"}");
        // A contact_id given as the string "7" is refused, while the message shows that an integer
        // or null passes.
        QTest::newRow("schedule contact as text")
            << QByteArray("POST") << "/app/schedule-messages/create"
            << QByteArray(
                   "{\"message\":\"x\",\"scheduled_at\":\"2099-01-01T10:00:00\",\"costumer_token\":\"5511999999999\","
                   "\"channel_id\":1,\"contact_id\":\"7\"}")
            << 422
            << QByteArray("{\"errors\":{\"contact_id\":[\"The contact_id field must be an integer or null.\"]},"
                          "\"message\":\"The contact_id field must be an integer or null.\"}");
        QTest::newRow("nickname not a text")
            << QByteArray("POST") << "/app/operator/add-contact"
            << QByteArray("{\"name\":\"x\",\"token\":\"5511\",\"nickname\":3}") << 422
            << QByteArray("{\"errors\":{\"nickname\":[\"The nickname field must be a text.\"]},"
                          "\"message\":\"The nickname field must be a text.\"}");
    }
    void refusalsKeepTheirAnswers()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        // call() always sends the JSON content type and the fixture's token, whatever the method.
        const Reply r = call(method, path, body);
        QCOMPARE(r.status, status);
        QCOMPARE(r.body, answer);
    }

    // The list the scheduled messages take their authors from: the whole company, the caller,
    // operators who may not use the client and those of no department included.
    void managerListHasEveryOperator()
    {
        // Runs once on the conversation fixtures and once on the directory named by
        // ZARVI_SANDBOX_FIXTURES, reusing the data directory from init().
        for (const QString &desk : {fixturesDir(), QStringLiteral(ZARVI_SANDBOX_FIXTURES)}) {
            Sandbox::Options o;
            o.port = 0;
            o.realtimePort = 0;
            o.fixturesDir = desk;
            o.dataDir = m_data->path();
            // The assignment destroys the sandbox started by init(), or by the previous pass,
            // before start() runs.
            m_sandbox = std::make_unique<Sandbox>(o);
            QString error;
            QVERIFY2(m_sandbox->start(&error), qPrintable(error));
            const QList<QJsonObject> operators = m_sandbox->store().operators();
            // Authenticates as the first operator in the store, not operator 7, so the check does
            // not depend on a fixture's ids.
            m_token = tokenFor(operators.first().value(QStringLiteral("id")).toInteger());
            QVERIFY(operators.size() >= 3);

            const Reply r = get(QStringLiteral("/app/operator/get-operators-manager"));
            QCOMPARE(r.status, 200);
            QList<qint64> expected, listed;
            for (const QJsonObject &op : operators)
                expected << op.value(QStringLiteral("id")).toInteger();
            for (const QJsonValue &v : r.array()) {
                const qint64 id = v.toObject().value(QStringLiteral("id")).toInteger();
                listed << id;
                // Each listed entry must equal the store's own rendering of that operator, not
                // just carry the same id.
                QCOMPARE(v.toObject(), m_sandbox->store().operatorJson(id));
            }
            // Sorting makes order irrelevant. A duplicate or missing id still fails, because the
            // sorted lists are compared element by element.
            std::sort(listed.begin(), listed.end());
            std::sort(expected.begin(), expected.end());
            QCOMPARE(listed, expected);
        }
    }

    // A date sent without a zone is read in the server's zone: one wall-clock time, a different
    // instant per zone (and per season where the zone keeps summer time).
    void zonelessDatesAreReadInTheServersZone_data()
    {
        // Kolkata is UTC+5:30, so 10:00 becomes 04:30Z. Lisbon is UTC+0 in winter and UTC+1 in
        // summer, giving 10:00Z and 09:00Z. Sao Paulo at UTC-3 gives 13:00Z. The stored form
        // always has six fraction digits and a trailing Z.
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("stored");
        QTest::newRow("Lisbon, winter") << QByteArray("Europe/Lisbon") << "2031-01-15T10:00:00"
                                        << "2031-01-15T10:00:00.000000Z";
        // Also shows that a space separator with milliseconds, and at 587 a time without seconds,
        // are accepted.
        QTest::newRow("Lisbon, summer") << QByteArray("Europe/Lisbon") << "2031-07-15 10:00:00.000"
                                        << "2031-07-15T09:00:00.000000Z";
        QTest::newRow("Sao Paulo") << QByteArray("America/Sao_Paulo") << "2031-07-15T10:00"
                                   << "2031-07-15T13:00:00.000000Z";
        QTest::newRow("Kolkata, half hour") << QByteArray("Asia/Kolkata") << "2031-07-15T10:00:00"
                                            << "2031-07-15T04:30:00.000000Z";
        // An explicit Z in the text overrides the server's zone, so the instant stays 10:00Z.
        QTest::newRow("a zone in the text wins") << QByteArray("Asia/Kolkata") << "2031-07-15T10:00:00Z"
                                                 << "2031-07-15T10:00:00.000000Z";
    }
    void zonelessDatesAreReadInTheServersZone()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, sent);
        QFETCH(QString, stored);
        // Built by hand rather than through start(), because start() has no way to set timeZone.
        Sandbox::Options o;
        o.port = 0;
        o.realtimePort = 0;
        o.fixturesDir = fixturesDir();
        o.dataDir = m_data->path();
        // QTimeZone from an IANA id is valid only when the system knows that zone, which the next
        // check requires.
        o.timeZone = QTimeZone(zone);
        QVERIFY(o.timeZone.isValid());
        m_sandbox = std::make_unique<Sandbox>(o);
        QString error;
        QVERIFY2(m_sandbox->start(&error), qPrintable(error));
        m_token = tokenFor(7);
        const Reply r = post(
            QStringLiteral("/app/schedule-messages/create"),
            {{"message", "lembrete"}, {"scheduled_at", sent}, {"costumer_token", "5511999999999"}, {"channel_id", 1}});
        QCOMPARE(r.status, 201);
        QCOMPARE(r.object().value(QStringLiteral("data")).toObject().value(QStringLiteral("scheduled_at")).toString(),
                 stored);
    }

    // The executable takes the zone by name and refuses one it does not know.
    void timeZoneOption_data()
    {
        QTest::addColumn<QString>("zone");
        // A non-empty value is the scheduled_at expected back from the running process.
        QTest::addColumn<QString>("stored"); // empty: refused at start
        QTest::newRow("known") << "Asia/Kolkata"
                               << "2031-07-15T04:30:00.000000Z";
        QTest::newRow("unknown") << "Mars/Olympus_Mons" << QString();
    }
    void timeZoneOption()
    {
        QFETCH(QString, zone);
        QFETCH(QString, stored);
        // Runs the real executable, so option parsing and startup output are tested as well.
        QProcess sandbox;
        sandbox.setProgram(QStringLiteral(ZARVI_SANDBOX_EXE));
        sandbox.setArguments({"--port", "0", "--realtime-port", "0", "--data-dir", m_data->path(), "--fixtures",
                              fixturesDir(), "--time-zone", zone});
        sandbox.start();
        QVERIFY(sandbox.waitForStarted(kWaitMs));
        // The process prints its REST base URL on stderr; the capture stops at the first comma or
        // whitespace.
        static const QRegularExpression ready(QStringLiteral("REST on (http://[^,\\s]+),"));
        QByteArray said;
        QRegularExpressionMatch m;
        // stderr is gathered until the ready line appears or the process exits, so a refused zone
        // ends the wait early.
        const bool up = QTest::qWaitFor(
            [&] {
                said += sandbox.readAllStandardError();
                m = ready.match(QString::fromUtf8(said));
                return m.hasMatch() || sandbox.state() == QProcess::NotRunning;
            },
            kWaitMs);
        if (stored.isEmpty()) {
            QVERIFY(sandbox.state() == QProcess::NotRunning || sandbox.waitForFinished(kWaitMs));
            said += sandbox.readAllStandardError();
            // A refused zone must exit with code 2 and name both the option and the zone in its
            // message.
            QCOMPARE(sandbox.exitCode(), 2);
            QVERIFY2(said.contains("--time-zone") && said.contains(zone.toUtf8()), said.constData());
            return;
        }
        QVERIFY2(up && m.hasMatch(), said.constData());
        const QString base = m.captured(1);
        // Sends JSON with a bearer header only when a token is given, since the login call has
        // none.
        const auto request = [&](const QString &path, const QByteArray &body, const QString &token) {
            QNetworkRequest req{QUrl(base + path)};
            req.setRawHeader("content-type", "application/json");
            if (!token.isEmpty())
                req.setRawHeader("authorization", "Bearer " + token.toUtf8());
            return wait(m_nam.post(req, body));
        };
        // The whole response body of the login is then used as the token.
        const Reply login = request(QStringLiteral("/app/sanctum/token"),
                                    "{\"email\":\"ana@teste.dev\",\"password\":\"conversa-teste\"}", {});
        QCOMPARE(login.status, 200);
        const Reply r = request(QStringLiteral("/app/schedule-messages/create"),
                                compact({{"message", "lembrete"},
                                         {"scheduled_at", "2031-07-15T10:00:00"},
                                         {"costumer_token", "5511999999999"},
                                         {"channel_id", 1}}),
                                QString::fromUtf8(login.body));
        // Killed before the checks, because a failing QCOMPARE returns from the function at once.
        sandbox.kill();
        sandbox.waitForFinished(kWaitMs);
        QCOMPARE(r.status, 201);
        QCOMPARE(r.object().value(QStringLiteral("data")).toObject().value(QStringLiteral("scheduled_at")).toString(),
                 stored);
    }
};

// QTEST_MAIN supplies main() and the application object. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ControlApiTest)
#include "test_control_api.moc"
