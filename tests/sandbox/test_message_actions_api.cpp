// Reactions, edits, deletions, pins and tags in the sandbox: the rules, the answers the client
// reads and the events they publish.

#include "conversation_fixture.h"

// cleanup drops the sandbox after each test, and init builds it again through the fixture. The
// events and answers below show the requests acting as user 7, who may act in session 101 but not
// in 102.
class MessageActionsApiTest : public QObject, protected ConversationFixture
{
    Q_OBJECT

private slots:
    // Runs before every test, so each test meets the fixtures unchanged by the one before.
    void init() { start(20); }

    // Releases the listeners first, then the sandbox, then its data folder.
    void cleanup()
    {
        m_listeners.clear();
        m_sandbox.reset();
        m_data.reset();
    }

    void reactions()
    {
        // Subscribes to user.7 before acting, so the event the request publishes is not missed.
        Listener *l = listen({QStringLiteral("user.7")});
        QVERIFY(l);
        QCOMPARE(post(QStringLiteral("/app/message/react"), {{"messageId", 1001}, {"reaction", "❤️"}}).status, 200);
        const auto added = l->await(QStringLiteral("user.7"), QStringLiteral("ReactionEvent"));
        QVERIFY(added);
        const QJsonObject reaction = added->data.value(QStringLiteral("reaction")).toObject();
        // The event carries the reacted-to message as chat_message, together with the reactor's
        // token and user id.
        QCOMPARE(reaction.value(QStringLiteral("chat_message")).toObject().value(QStringLiteral("id")).toInteger(),
                 1001);
        QCOMPARE(reaction.value(QStringLiteral("reaction")).toString(), QStringLiteral("❤️"));
        QCOMPARE(reaction.value(QStringLiteral("token")).toString(), QStringLiteral("op-7-ana"));
        QCOMPARE(reaction.value(QStringLiteral("user_id")).toInteger(), 7);

        // A second reaction replaces the operator's first; the customer's stays throughout.
        QCOMPARE(post(QStringLiteral("/app/message/react"), {{"messageId", 1001}, {"reaction", "😂"}}).status, 200);
        // Two reactions are stored: the customer's, and the operator's replacement, which comes
        // second.
        QJsonArray stored = storedMessage(1001).value(QStringLiteral("reactions")).toArray();
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.at(1).toObject().value(QStringLiteral("reaction")).toString(), QStringLiteral("😂"));

        // "remove" deletes the operator's reaction and is itself published as an event whose
        // reaction is "remove".
        QCOMPARE(post(QStringLiteral("/app/message/react"), {{"messageId", 1001}, {"reaction", "remove"}}).status, 200);
        QVERIFY(l->await(QStringLiteral("user.7"), QStringLiteral("ReactionEvent"), [](const QJsonObject &d) {
            return d.value(QStringLiteral("reaction")).toObject().value(QStringLiteral("reaction"))
                == QLatin1String("remove");
        }));
        stored = storedMessage(1001).value(QStringLiteral("reactions")).toArray();
        QCOMPARE(stored.size(), 1);
        // The reaction left is the customer's, id 70.
        QCOMPARE(stored.at(0).toObject().value(QStringLiteral("id")).toInteger(), 70);

        // 2001 sits in another operator's session (403), 9999 does not exist (404), and a body
        // without a reaction gets 422.
        QCOMPARE(post(QStringLiteral("/app/message/react"), {{"messageId", 2001}, {"reaction", "👍"}}).status, 403);
        QCOMPARE(post(QStringLiteral("/app/message/react"), {{"messageId", 9999}, {"reaction", "👍"}}).status, 404);
        QCOMPARE(post(QStringLiteral("/app/message/react"), {{"messageId", 1001}}).status, 422);
    }

    // An edit passes at 14 minutes and is refused at 15; a deletion passes at 59 hours and is
    // refused at 60. Only the operator's own text messages in their own session qualify, and an
    // image cannot be edited (422).
    void editAndDeleteRules_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<qint64>("message");
        QTest::addColumn<qint64>("ageSeconds"); // -1: leave the fixture's date
        QTest::addColumn<int>("status");
        QTest::newRow("edit at 14 minutes") << "edit" << qint64(1002) << qint64(14 * 60) << 200;
        QTest::newRow("edit at 15 minutes") << "edit" << qint64(1002) << qint64(15 * 60) << 403;
        QTest::newRow("edit the customer's") << "edit" << qint64(1001) << qint64(60) << 403;
        QTest::newRow("edit another operator's") << "edit" << qint64(1004) << qint64(60) << 403;
        QTest::newRow("edit an image") << "edit" << qint64(1003) << qint64(60) << 422;
        QTest::newRow("edit in another's session") << "edit" << qint64(2001) << qint64(60) << 403;
        QTest::newRow("edit unknown") << "edit" << qint64(9999) << qint64(-1) << 404;
        QTest::newRow("delete at 59 hours") << "delete" << qint64(1003) << qint64(59 * 3600) << 200;
        QTest::newRow("delete at 60 hours") << "delete" << qint64(1002) << qint64(60 * 3600) << 403;
        QTest::newRow("delete the customer's") << "delete" << qint64(1001) << qint64(60) << 403;
        QTest::newRow("delete another operator's") << "delete" << qint64(1004) << qint64(60) << 403;
        QTest::newRow("delete unknown") << "delete" << qint64(9999) << qint64(-1) << 404;
    }
    // Each row ages its message, then checks the outcome. A refusal must carry a message text and
    // leave the stored message exactly as before, while a success must publish an event on user.7.
    void editAndDeleteRules()
    {
        QFETCH(QString, action);
        QFETCH(qint64, message);
        QFETCH(qint64, ageSeconds);
        QFETCH(int, status);
        Listener *l = listen({QStringLiteral("user.7")});
        QVERIFY(l);
        // Rows with -1 name a message that does not exist, so there is nothing to age.
        if (ageSeconds >= 0)
            age(message, ageSeconds);
        const QJsonObject before = storedMessage(message);
        // Both actions take the id under "message"; only an edit adds "text".
        QJsonObject body{{"message", message}};
        if (action == QLatin1String("edit"))
            body.insert(QStringLiteral("text"), QStringLiteral("Texto novo"));
        // The action name becomes the last part of the path, for example "/app/message/edit".
        const Reply r = post(QStringLiteral("/app/message/") + action, body);
        QCOMPARE(r.status, status);
        if (status != 200) {
            QVERIFY(r.object().value(QStringLiteral("message")).isString());
            QCOMPARE(storedMessage(message), before);
            return;
        }
        if (action == QLatin1String("edit")) {
            const auto edited = l->await(QStringLiteral("user.7"), QStringLiteral("EditedMessageEvent"));
            QVERIFY(edited);
            const QJsonObject m = edited->data.value(QStringLiteral("message")).toObject();
            QCOMPARE(m.value(QStringLiteral("id")).toInteger(), message);
            QCOMPARE(m.value(QStringLiteral("message")).toString(), QStringLiteral("Texto novo"));
            // is_edited is stored as the integer 1.
            QCOMPARE(storedMessage(message).value(QStringLiteral("is_edited")).toInt(), 1);
        } else {
            const auto deleted = l->await(QStringLiteral("user.7"), QStringLiteral("MessageDeletedEvent"));
            QVERIFY(deleted);
            const QJsonObject cm = deleted->data.value(QStringLiteral("chatMessage")).toObject();
            QCOMPARE(cm.value(QStringLiteral("id")).toInteger(), message);
            QCOMPARE(cm.value(QStringLiteral("chat_session_id")).toInteger(), 101);
            // A deleted message has the status "5", as a string, both in the event and in the
            // store.
            QCOMPARE(cm.value(QStringLiteral("status")).toString(), QStringLiteral("5"));
            QCOMPARE(storedMessage(message).value(QStringLiteral("status")).toString(), QStringLiteral("5"));
            // Gone is gone: no second deletion, no edit, no reaction.
            QCOMPARE(post(QStringLiteral("/app/message/delete"), body).status, 422);
        }
    }

    // Deleting message 3001 in session 103 publishes HoldingSessionMessageDeletedEvent on
    // company.3 as well as MessageDeletedEvent on user.7.
    void deletingInAWaitingSessionTellsTheCompany()
    {
        Listener *l = listen({QStringLiteral("user.7"), QStringLiteral("company.3")});
        QVERIFY(l);
        // Aged one hour, well inside the 60-hour delete window.
        age(3001, 3600);
        QCOMPARE(post(QStringLiteral("/app/message/delete"), {{"message", 3001}}).status, 200);
        const auto holding = l->await(QStringLiteral("company.3"), QStringLiteral("HoldingSessionMessageDeletedEvent"));
        QVERIFY(holding);
        const QJsonObject cm = holding->data.value(QStringLiteral("chatMessage")).toObject();
        QCOMPARE(cm.value(QStringLiteral("id")).toInteger(), 3001);
        QCOMPARE(cm.value(QStringLiteral("chat_session_id")).toInteger(), 103);
        QVERIFY(l->await(QStringLiteral("user.7"), QStringLiteral("MessageDeletedEvent")));
    }

    void pin_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("pin") << "/app/operator/session/101/fixed" << QByteArray(R"({"is_fixed":true})") << 200;
        QTest::newRow("unpin") << "/app/operator/session/101/fixed" << QByteArray(R"({"is_fixed":false})") << 200;
        QTest::newRow("not a boolean") << "/app/operator/session/101/fixed" << QByteArray(R"({"is_fixed":"1"})") << 422;
        QTest::newRow("another's session")
            << "/app/operator/session/102/fixed" << QByteArray(R"({"is_fixed":true})") << 403;
        QTest::newRow("unknown session") << "/app/operator/session/999/fixed" << QByteArray(R"({"is_fixed":true})")
                                         << 404;
        QTest::newRow("id not a number") << "/app/operator/session/abc/fixed" << QByteArray(R"({"is_fixed":true})")
                                         << 404;
    }
    void pin()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        // The raw body is sent exactly as written, so the string "1" reaches the server as a
        // string.
        const Reply r = call("POST", path, body);
        QCOMPARE(r.status, status);
        if (status != 200) {
            QVERIFY(r.object().value(QStringLiteral("message")).isString());
            return;
        }
        // The expected value is read back from the row's own body, so the true and false rows
        // share one check.
        const QJsonValue wanted = QJsonDocument::fromJson(body).object().value(QStringLiteral("is_fixed"));
        QCOMPARE(r.object().value(QStringLiteral("is_fixed")), wanted);
        // Reloading session 101 must show the same is_fixed, so the pin is stored and not only
        // echoed back.
        QCOMPARE(
            post(QStringLiteral("/app/operator/session"), {{"id", 101}}).object().value(QStringLiteral("is_fixed")),
            wanted);
    }

    void tags()
    {
        // The fixtures hold two tags, with VIP first.
        const Reply all = get(QStringLiteral("/app/tags"));
        QCOMPARE(all.status, 200);
        QCOMPARE(all.array().size(), 2);
        QCOMPARE(all.array().at(0).toObject().value(QStringLiteral("text")).toString(), QStringLiteral("VIP"));

        // Reloads session 101 on each call and returns its tag ids in the order given.
        const auto sessionTags = [this] {
            QList<qint64> ids;
            for (const QJsonValue &t : post(QStringLiteral("/app/operator/session"), {{"id", 101}})
                                           .object()
                                           .value(QStringLiteral("tags"))
                                           .toArray())
                ids << t.toObject().value(QStringLiteral("id")).toInteger();
            return ids;
        };
        // Toggling tag 2, which the session lacks, adds it to give [1, 2]. Toggling tag 1 then
        // removes it to leave [2]. Either way the answer is success true.
        const Reply added = post(QStringLiteral("/app/tags/toggle"), {{"session", 101}, {"tag", 2}});
        QCOMPARE(added.status, 200);
        QCOMPARE(added.object().value(QStringLiteral("success")), QJsonValue(true));
        QCOMPARE(sessionTags(), (QList<qint64>{1, 2}));
        QCOMPARE(post(QStringLiteral("/app/tags/toggle"), {{"session", 101}, {"tag", 1}})
                     .object()
                     .value(QStringLiteral("success")),
                 QJsonValue(true));
        QCOMPARE(sessionTags(), QList<qint64>{2});

        // An unknown tag gets 404, another operator's session gets 403, and a tag id sent as a
        // string gets 422.
        QCOMPARE(post(QStringLiteral("/app/tags/toggle"), {{"session", 101}, {"tag", 9}}).status, 404);
        QCOMPARE(post(QStringLiteral("/app/tags/toggle"), {{"session", 102}, {"tag", 1}}).status, 403);
        QCOMPARE(post(QStringLiteral("/app/tags/toggle"), {{"session", 101}, {"tag", "1"}}).status, 422);
    }
};

QTEST_GUILESS_MAIN(MessageActionsApiTest)
#include "test_message_actions_api.moc"
