// The conversation endpoints of the sandbox, driven over real HTTP and a real WebSocket
// subscriber: answer keys the client reads, the events each action publishes, and the refusals.

#include "conversation_fixture.h"

// Drives the sandbox's conversation endpoints as a Qt Test case: each slot reaches the running
// server through the fixture's call, post, get and upload helpers, and follows WebSocket channels
// through Listener objects whose collected events are read with await and named. init starts a
// fresh sandbox before every test, and cleanup tears it down again, so sent messages, ended
// sessions and added contacts never carry over into the next test. Data-driven tests pair a _data
// slot that declares columns and rows with a slot of the same name that reads them through QFETCH.
// The ids are fixed: the caller is operator 7 in company 3, session 101 is its own active session,
// 102 belongs to another operator, 103 waits in a department it serves and 104 waits elsewhere.
class ConversationApiTest : public QObject, protected ConversationFixture
{
    Q_OBJECT

private slots:
    // Every test gets its own sandbox; deletedMessageStopsAdvancing calls start again with 300 in
    // place of 20.
    void init() { start(20); }

    // Listeners are dropped before the sandbox they are subscribed to, and the data directory goes
    // last, once the server that wrote into it is gone.
    void cleanup()
    {
        m_listeners.clear();
        m_sandbox.reset();
        m_data.reset();
    }

    // The two 200 rows are the only sessions the caller may open; 403 is for sessions that exist
    // but are not its own, 404 for an id that exists nowhere, 422 for valid JSON with a text id,
    // and 400 for a body that is not JSON at all.
    void openSession_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("own active") << QByteArray(R"({"id":101})") << 200;
        QTest::newRow("waiting in a served department") << QByteArray(R"({"id":103})") << 200;
        QTest::newRow("another operator's") << QByteArray(R"({"id":102})") << 403;
        QTest::newRow("waiting elsewhere") << QByteArray(R"({"id":104})") << 403;
        QTest::newRow("unknown") << QByteArray(R"({"id":999})") << 404;
        QTest::newRow("id as text") << QByteArray(R"({"id":"101"})") << 422;
        QTest::newRow("not JSON") << QByteArray("id=101") << 400;
    }
    void openSession()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        // call sends the body bytes as given, which is how the unparsable and mistyped rows reach
        // the server.
        const Reply r = call("POST", QStringLiteral("/app/operator/session"), body);
        QCOMPARE(r.status, status);
        // Whatever the refusal code, the answer must still carry a string message.
        if (status != 200) {
            QVERIFY(r.object().value(QStringLiteral("message")).isString());
            return;
        }
        const QJsonObject s = r.object();
        // The keys are matched literally, costumer included, so renaming any of them in the answer
        // fails this loop.
        for (const char *key :
             {"id", "status", "has_new_messages", "created_at", "updated_at", "costumer", "messages", "tags"})
            QVERIFY2(s.contains(QLatin1String(key)), key);
        // Both the active and the waiting session must come back with at least one message.
        QVERIFY(!s.value(QStringLiteral("messages")).toArray().isEmpty());
    }

    void sendTextStoresAnnouncesAndAdvancesStatus()
    {
        // Subscribing before the post means the NewMessageEvent cannot be published before the
        // socket is listening.
        Listener *company = listen({QStringLiteral("company.3")});
        QVERIFY(company);
        // The padding spaces and asterisks show that the text is stored untrimmed and unformatted;
        // quoted 1001 is a message of the same session.
        const Reply r = post(QStringLiteral("/app/message/text"),
                             {{"session", 101}, {"message", QStringLiteral("  Tudo *certo*?  ")}, {"quoted", 1001}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value(QStringLiteral("success")), QJsonValue(true));
        // A missing id reads as -1 and fails the bound, which requires the new message to get an
        // id past 1004.
        const qint64 id = r.object().value(QStringLiteral("id")).toInteger(-1);
        QVERIFY(id > 1004);

        const QJsonObject m = storedMessage(id);
        // The stored text is the sender's bold name, a colon and a space, then the original text:
        // "  Tudo *certo*?  " becomes the name tag followed by three spaces, one separator plus
        // the two leading ones.
        QCOMPARE(m.value(QStringLiteral("message")).toString(),
                 QStringLiteral("<b>Ana Souza</b>:   Tudo *certo*?  ")); // as the client echoes it
        QCOMPARE(m.value(QStringLiteral("from")).toString(), QStringLiteral("user"));
        QCOMPARE(m.value(QStringLiteral("user_id")).toInteger(), 7);
        QVERIFY(m.value(QStringLiteral("token")).toString().startsWith(QLatin1String("wamid.")));
        QCOMPARE(m.value(QStringLiteral("reply_to")).toObject().value(QStringLiteral("id")).toInteger(), 1001);

        const auto announced = company->await(QStringLiteral("company.3"), QStringLiteral("NewMessageEvent"));
        QVERIFY(announced);
        const QJsonObject sent = announced->data.value(QStringLiteral("message")).toObject();
        QCOMPARE(sent.value(QStringLiteral("id")).toInteger(), id);
        QCOMPARE(sent.value(QStringLiteral("chat_session_id")).toInteger(), 101);
        // Status is compared as the string "1", not a number, at the moment the message is
        // announced.
        QCOMPARE(sent.value(QStringLiteral("status")).toString(), QStringLiteral("1"));

        // Waiting for status "4" first means every earlier status step has already arrived when
        // named is read below.
        QVERIFY(company->await(
            QStringLiteral("company.3"), QStringLiteral("MessageStatusUpdateEvent"), [](const QJsonObject &d) {
                return d.value(QStringLiteral("chatMessage")).toObject().value(QStringLiteral("status"))
                    == QLatin1String("4");
            }));
        // Each status update must concern this message in session 101, and the steps must be
        // exactly "2" then "4"; a skipped, repeated or extra step fails the comparison.
        QStringList steps;
        for (const Event &e : company->named(QStringLiteral("MessageStatusUpdateEvent"))) {
            const QJsonObject cm = e.data.value(QStringLiteral("chatMessage")).toObject();
            QCOMPARE(cm.value(QStringLiteral("id")).toInteger(), id);
            QCOMPARE(cm.value(QStringLiteral("chat_session_id")).toInteger(), 101);
            steps << cm.value(QStringLiteral("status")).toString();
        }
        QCOMPARE(steps, QStringList({QStringLiteral("2"), QStringLiteral("4")}));
        // The stored status must end on the same last step that was published.
        QCOMPARE(storedMessage(id).value(QStringLiteral("status")).toString(), QStringLiteral("4"));
    }

    void deletedMessageStopsAdvancing()
    {
        start(300); // slow enough for the deletion to land between two steps
        // Both company.3 and user.7 are subscribed, so the deletion and the status updates can be
        // ordered against each other.
        Listener *l = listen({QStringLiteral("company.3"), QStringLiteral("user.7")});
        QVERIFY(l);
        // quoted is sent as JSON null; a reply without an id would give 0 here.
        const auto send = [this](const char *text) {
            return post(QStringLiteral("/app/message/text"),
                        {{"session", 101}, {"message", text}, {"quoted", QJsonValue()}})
                .object()
                .value(QStringLiteral("id"))
                .toInteger();
        };
        const qint64 first = send("a");
        // The deletion goes out right after the first send, while its later status steps are still
        // pending at the slower pace.
        QCOMPARE(post(QStringLiteral("/app/message/delete"), {{"message", first}}).status, 200);
        const qint64 second = send("b");
        // The second message's last step comes after every step the first could still take.
        QVERIFY(l->await(QStringLiteral("company.3"), QStringLiteral("MessageStatusUpdateEvent"),
                         [second](const QJsonObject &d) {
                             const QJsonObject cm = d.value(QStringLiteral("chatMessage")).toObject();
                             return cm.value(QStringLiteral("id")).toInteger() == second
                                 && cm.value(QStringLiteral("status")) == QLatin1String("4");
                         }));
        // One socket carries both channels in publishing order: nothing for the first after its deletion.
        bool deleted = false;
        // Once a MessageDeletedEvent has been seen, every later status update must be about
        // another message, which here can only be the second one.
        for (const Event &e : std::as_const(l->events)) {
            // The |= keeps the flag set for the rest of the scan.
            deleted |= e.name == QLatin1String("MessageDeletedEvent");
            if (deleted && e.name == QLatin1String("MessageStatusUpdateEvent"))
                QVERIFY(e.data.value(QStringLiteral("chatMessage")).toObject().value(QStringLiteral("id")).toInteger()
                        != first);
        }
        // Without this, a run that never published the deletion would pass the loop above
        // trivially.
        QVERIFY(deleted);
        // A deleted message is left with status "5" in storage rather than being removed.
        QCOMPARE(storedMessage(first).value(QStringLiteral("status")).toString(), QStringLiteral("5"));
    }

    void sendTextRefusals_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // Rows reuse a minimal valid body and change one thing each; the "text not a string" row
        // also leaves quoted out, and "[1,2]" is valid JSON but not an object, still answered with
        // 400.
        QTest::newRow("another operator's session")
            << QByteArray(R"({"session":102,"message":"x","quoted":null})") << 403;
        QTest::newRow("waiting session") << QByteArray(R"({"session":103,"message":"x","quoted":null})") << 403;
        QTest::newRow("unknown session") << QByteArray(R"({"session":999,"message":"x","quoted":null})") << 404;
        QTest::newRow("blank text") << QByteArray(R"({"session":101,"message":"   ","quoted":null})") << 422;
        QTest::newRow("text not a string") << QByteArray(R"({"session":101,"message":5})") << 422;
        QTest::newRow("quote from another session")
            << QByteArray(R"({"session":101,"message":"x","quoted":2001})") << 422;
        QTest::newRow("not JSON") << QByteArray("[1,2]") << 400;
    }
    void sendTextRefusals()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        // The message count of session 101 before and after proves that a refusal stores nothing,
        // even for rows aimed at other sessions.
        const int before = m_sandbox->store().messages(101).size();
        const Reply r = call("POST", QStringLiteral("/app/message/text"), body);
        QCOMPARE(r.status, status);
        QVERIFY(r.object().value(QStringLiteral("message")).isString());
        QCOMPARE(m_sandbox->store().messages(101).size(), before);
    }

    void withoutTokenIsRefused()
    {
        // The fourth argument replaces the fixture's own token with the text "null", and the
        // server must answer 401.
        QCOMPARE(call("POST", QStringLiteral("/app/message/text"), R"({"session":101,"message":"x"})",
                      QStringLiteral("null"))
                     .status,
                 401);
    }

    void uploadsAreStoredAndServedBack_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("servedAs");
        QTest::addColumn<QStringList>("answerKeys");
        const QStringList image{"id", "token", "message", "created_at", "updated_at"};
        const QStringList document{"id", "message", "created_at", "updated_at"};
        // kind picks the upload endpoint and type is what gets stored: a .webm sent as a document
        // is stored as video, the upper-case .PNG is still served as image/png, and .html falls
        // back to application/octet-stream. Only audio answers with just id and message.
        QTest::newRow("image") << "image"
                               << "foto.PNG"
                               << "image" << QByteArray("image/png") << image;
        QTest::newRow("audio") << "audio"
                               << "gravacao.ogg"
                               << "audio" << QByteArray("audio/ogg") << QStringList{"id", "message"};
        QTest::newRow("document") << "document"
                                  << "../../etc/nota fiscal.pdf"
                                  << "document" << QByteArray("application/pdf") << document;
        QTest::newRow("video") << "document"
                               << "clipe.webm"
                               << "video" << QByteArray("video/webm") << document;
        QTest::newRow("unlisted extension") << "document"
                                            << "pagina.html"
                                            << "document" << QByteArray("application/octet-stream") << document;
    }
    void uploadsAreStoredAndServedBack()
    {
        QFETCH(QString, kind);
        QFETCH(QString, fileName);
        QFETCH(QString, type);
        QFETCH(QByteArray, servedAs);
        QFETCH(QStringList, answerKeys);
        Listener *company = listen({QStringLiteral("company.3")});
        QVERIFY(company);
        QByteArray content;
        // 70000 bytes, past 65536; since 7 and 256 share no factor, i*7%256 runs through all 256
        // byte values, e.g. i=37 gives 259%256=3.
        for (int i = 0; i < 70000; ++i)
            content.append(char(i * 7 % 256));

        // Multipart form fields are text, so session and quoted are strings here.
        const Reply r = upload(kind, {{"session", "101"}, {"quoted", "1002"}}, fileName, content);
        QCOMPARE(r.status, 200);
        const QJsonObject answer = r.object();
        for (const QString &key : answerKeys)
            QVERIFY2(answer.contains(key), qPrintable(key));
        // QJsonValue keeps JSON numbers as doubles, so isDouble is the check that id is a number.
        QVERIFY(answer.value(QStringLiteral("id")).isDouble());
        const QString fileUrl = answer.value(QStringLiteral("message")).toString();
        // The file is served under the sandbox's /media/ path; neither ".." nor "nota" from the
        // client's file name may appear in it, so the stored name does not come from that name.
        QVERIFY(fileUrl.startsWith(m_sandbox->baseUrl() + QStringLiteral("/media/")));
        QVERIFY(!fileUrl.contains(QLatin1String("..")));
        QVERIFY(!fileUrl.contains(QLatin1String("nota")));

        const QJsonObject m = storedMessage(answer.value(QStringLiteral("id")).toInteger());
        QCOMPARE(m.value(QStringLiteral("type")).toString(), type);
        QCOMPARE(m.value(QStringLiteral("has_media")).toInt(), 1);
        QCOMPARE(m.value(QStringLiteral("reply_to")).toObject().value(QStringLiteral("id")).toInteger(), 1002);
        // A document is stored as a JSON object holding the URL and a title; the title is the last
        // path segment, "nota fiscal.pdf" for "../../etc/nota fiscal.pdf", and with no slash
        // lastIndexOf gives -1, so +1 keeps the whole name.
        if (kind == QLatin1String("document")) {
            const QJsonObject doc =
                QJsonDocument::fromJson(m.value(QStringLiteral("message")).toString().toUtf8()).object();
            QCOMPARE(doc.value(QStringLiteral("url")).toString(), fileUrl);
            QCOMPARE(doc.value(QStringLiteral("title")).toString(),
                     fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1));
        } else {
            // Other kinds store the file URL itself as the message text.
            QCOMPARE(m.value(QStringLiteral("message")).toString(), fileUrl);
        }
        QVERIFY(company->await(QStringLiteral("company.3"), QStringLiteral("NewMessageEvent")));

        // Fetching the URL directly checks the content type chosen by extension and that the
        // served bytes equal the upload byte for byte.
        const Reply served = wait(m_nam.get(QNetworkRequest(QUrl(fileUrl))));
        QCOMPARE(served.status, 200);
        QCOMPARE(served.contentType, servedAs);
        QCOMPARE(served.body, content);
    }

    void uploadRefusals_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("quoted");
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<int>("status");
        // A null QString means the form field is left out, which is not the same as sending it
        // empty.
        QTest::newRow("no file part") << "101" << QString() << false << 422;
        QTest::newRow("no session") << QString() << QString() << true << 422;
        QTest::newRow("session not a number") << "abc" << QString() << true << 422;
        QTest::newRow("another operator's session") << "102" << QString() << true << 403;
        QTest::newRow("unknown session") << "999" << QString() << true << 404;
        QTest::newRow("quote from another session") << "101"
                                                    << "2001" << true << 422;
    }
    void uploadRefusals()
    {
        QFETCH(QString, session);
        QFETCH(QString, quoted);
        QFETCH(bool, withFile);
        QFETCH(int, status);
        QList<QPair<QString, QString>> fields;
        // isNull, not isEmpty, decides whether a field is sent, so the rows can tell a missing
        // field from an empty one.
        if (!session.isNull())
            fields << qMakePair(QStringLiteral("session"), session);
        if (!quoted.isNull())
            fields << qMakePair(QStringLiteral("quoted"), quoted);
        // An empty file name stands for the upload with no file part.
        const Reply r = upload(QStringLiteral("image"), fields, withFile ? QStringLiteral("a.png") : QString(), "png");
        QCOMPARE(r.status, status);
        QVERIFY(r.object().value(QStringLiteral("message")).isString());
        // After any refusal the data directory must hold no files; entryList with QDir::Files does
        // not count subfolders such as demo.
        QCOMPARE(QDir(m_data->path()).entryList(QDir::Files).size(), 0);
    }

    void mediaOutsideUploadsIsRefused_data()
    {
        QTest::addColumn<QByteArray>("path");
        // Every row must answer 404: parent segments plain or percent-encoded, a double slash, a
        // name shaped like an upload that was never made, a deeper path, escapes from the demo
        // folder and a demo file without an extension.
        QTest::newRow("parent segment") << QByteArray("/media/../sessions.json");
        QTest::newRow("encoded parent") << QByteArray("/media/%2e%2e%2fsessions.json");
        QTest::newRow("encoded slash") << QByteArray("/media/..%2F..%2Fetc%2Fpasswd");
        QTest::newRow("file in the data folder not made by the server") << QByteArray("/media/secret.txt");
        QTest::newRow("absolute path") << QByteArray("/media//etc/passwd");
        QTest::newRow("well-formed but unknown") << QByteArray("/media/image-0123456789abcdef0123456789abcdef.png");
        QTest::newRow("deeper path") << QByteArray("/media/x/image-0123456789abcdef0123456789abcdef.png");
        QTest::newRow("out of the demo folder") << QByteArray("/media/demo/../secret.txt");
        QTest::newRow("encoded, out of the demo folder") << QByteArray("/media/demo/..%2Fsecret.txt");
        QTest::newRow("demo file without a known extension") << QByteArray("/media/demo/notes");
    }
    void mediaOutsideUploadsIsRefused()
    {
        QFETCH(QByteArray, path);
        // Real files are created in the data and demo folders so that a 404 shows a refusal, not
        // merely a missing file.
        QVERIFY(QDir(m_data->path()).mkpath(QStringLiteral("demo")));
        QFile notes(QDir(m_data->path()).filePath(QStringLiteral("demo/notes")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();
        QFile secret(QDir(m_data->path()).filePath(QStringLiteral("secret.txt")));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("secret");
        secret.close();
        QCOMPARE(rawStatus(path), 404);
    }

    void demoFilesAreServed()
    {
        // A file placed in the demo folder is served with a type taken from its .png extension and
        // with its exact bytes.
        QVERIFY(QDir(m_data->path()).mkpath(QStringLiteral("demo")));
        QFile f(QDir(m_data->path()).filePath(QStringLiteral("demo/avatar-ana.png")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\x89PNG demo");
        f.close();
        const Reply served = wait(m_nam.get(QNetworkRequest(url(QStringLiteral("/media/demo/avatar-ana.png")))));
        QCOMPARE(served.status, 200);
        QCOMPARE(served.contentType, QByteArray("image/png"));
        QCOMPARE(served.body, QByteArray("\x89PNG demo"));
    }

    void locationAndContact_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("record");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("content");
        // Record 1 is compared in full against the expected JSON; record 2 is only checked for
        // keys and an http link; contact 4 is stored as the text "4"; 99 is unknown for both
        // kinds.
        QTest::newRow("location with a link")
            << "location" << qint64(1) << 200
            << R"({"clientUrl":"https://mapas.teste/sede","latitude":-23.55,"longitude":-46.63,"message":"Rua das Flores, 10"})";
        QTest::newRow("location without a link") << "location" << qint64(2) << 200 << QString();
        QTest::newRow("contact") << "contact" << qint64(4) << 200 << "4";
        QTest::newRow("unknown location") << "location" << qint64(99) << 404 << QString();
        QTest::newRow("unknown contact") << "contact" << qint64(99) << 404 << QString();
    }
    void locationAndContact()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, record);
        QFETCH(int, status);
        QFETCH(QString, content);
        // The record id is sent under a key named after the kind, e.g.
        // {"session":101,"location":1}.
        const Reply r = post(QStringLiteral("/app/attach/") + kind, {{"session", 101}, {kind, record}});
        QCOMPARE(r.status, status);
        if (status != 200) {
            // Refusals here also answer success false, not just a status code.
            QCOMPARE(r.object().value(QStringLiteral("success")), QJsonValue(false));
            QVERIFY(r.object().value(QStringLiteral("message")).isString());
            return;
        }
        QCOMPARE(r.object().value(QStringLiteral("success")), QJsonValue(true));
        const QJsonObject m = r.object().value(QStringLiteral("message")).toObject();
        for (const char *key : {"id", "message", "created_at", "updated_at"})
            QVERIFY2(m.contains(QLatin1String(key)), key);
        // The stored message's type must be exactly the kind posted.
        QCOMPARE(storedMessage(m.value(QStringLiteral("id")).toInteger()).value(QStringLiteral("type")).toString(),
                 kind);
        if (kind == QLatin1String("location")) {
            const QJsonObject place =
                QJsonDocument::fromJson(m.value(QStringLiteral("message")).toString().toUtf8()).object();
            for (const char *key : {"latitude", "longitude", "clientUrl", "message"})
                QVERIFY2(place.contains(QLatin1String(key)), key);
            // Even a location without a link of its own must answer with a clientUrl starting with
            // http.
            QVERIFY(place.value(QStringLiteral("clientUrl")).toString().startsWith(QLatin1String("http")));
            // An empty content column skips the exact comparison.
            if (!content.isEmpty())
                QCOMPARE(place, QJsonDocument::fromJson(content.toUtf8()).object());
        } else {
            QCOMPARE(m.value(QStringLiteral("message")).toString(), content);
        }
    }

    void operatorAndLocationLists_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QList<qint64>>("ids");
        // get-operators leaves out the caller, 7, while the manager list includes it; the order of
        // ids matters since the lists are compared whole.
        QTest::newRow("operators but the caller") << "/app/operator/get-operators" << QList<qint64>{8, 9};
        QTest::newRow("every operator") << "/app/operator/get-operators-manager" << QList<qint64>{7, 8, 9};
        QTest::newRow("locations") << "/app/operator/get-locations" << QList<qint64>{1, 2};
    }
    void operatorAndLocationLists()
    {
        QFETCH(QString, path);
        QFETCH(QList<qint64>, ids);
        const Reply r = get(path);
        QCOMPARE(r.status, 200);
        QList<qint64> found;
        for (const QJsonValue &v : r.array()) {
            const QJsonObject o = v.toObject();
            found << o.value(QStringLiteral("id")).toInteger();
            // Locations and operators are checked for different key sets, chosen by the path's
            // suffix.
            const QStringList keys = path.endsWith(QLatin1String("locations"))
                ? QStringList{"name", "message", "latitude", "longitude", "url"}
                : QStringList{"name", "is_online", "profile_photo_url", "hash_slug"};
            for (const QString &key : keys)
                QVERIFY2(o.contains(key), qPrintable(key));
        }
        QCOMPARE(found, ids);
    }

    void transferMovesTheSession()
    {
        // Operator 8's own token lets the receiver subscribe to its private channel and be used to
        // check the session afterwards.
        const QString bruno = tokenFor(8);
        Listener *giver = listen({QStringLiteral("user.7")});
        Listener *receiver = listen({QStringLiteral("user.8")}, bruno);
        QVERIFY(giver && receiver);
        const Reply r = post(QStringLiteral("/app/operator/transfer-session"), {{"session", 101}, {"operator", 8}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value(QStringLiteral("success")), QJsonValue(true));
        // The receiver gets the session with its operator_id already set to 8; the giver only gets
        // notice that session 101 left.
        const auto given = receiver->await(QStringLiteral("user.8"), QStringLiteral("TransferSessionEvent"));
        QVERIFY(given);
        QCOMPARE(
            given->data.value(QStringLiteral("session")).toObject().value(QStringLiteral("operator_id")).toInteger(),
            8);
        const auto taken = giver->await(QStringLiteral("user.7"), QStringLiteral("NotifySessionWasTransferredEvent"));
        QVERIFY(taken);
        QCOMPARE(taken->data.value(QStringLiteral("session")).toObject().value(QStringLiteral("id")).toInteger(), 101);
        // After the transfer the session is active for operator 8 and no longer for the caller.
        QVERIFY(activeFor(101, bruno));
        QVERIFY(!activeFor(101, m_token));
    }

    void sessionActionRefusals_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // Transfers to oneself or without an operator are 422, to an unknown operator 404; holding
        // session 105 fails for lack of a department.
        QTest::newRow("transfer to oneself")
            << "transfer-session" << QByteArray(R"({"session":101,"operator":7})") << 422;
        QTest::newRow("transfer to nobody")
            << "transfer-session" << QByteArray(R"({"session":101,"operator":77})") << 404;
        QTest::newRow("transfer another's")
            << "transfer-session" << QByteArray(R"({"session":102,"operator":9})") << 403;
        QTest::newRow("transfer a waiting one")
            << "transfer-session" << QByteArray(R"({"session":103,"operator":8})") << 403;
        QTest::newRow("transfer without operator") << "transfer-session" << QByteArray(R"({"session":101})") << 422;
        QTest::newRow("hold without department") << "put-on-hold" << QByteArray(R"({"session":105})") << 422;
        QTest::newRow("hold another's") << "put-on-hold" << QByteArray(R"({"session":102})") << 403;
        QTest::newRow("hold unknown") << "put-on-hold" << QByteArray(R"({"session":999})") << 404;
        QTest::newRow("end another's") << "end-session" << QByteArray(R"({"session":102})") << 403;
        QTest::newRow("end waiting elsewhere") << "end-session" << QByteArray(R"({"session":104})") << 403;
        QTest::newRow("end without session") << "end-session" << QByteArray("{}") << 422;
    }
    void sessionActionRefusals()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        const Reply r = call("POST", QStringLiteral("/app/operator/") + path, body);
        QCOMPARE(r.status, status);
        // != true accepts either success false or no success key at all.
        QVERIFY(r.object().value(QStringLiteral("success")) != QJsonValue(true));
        QVERIFY(r.object().value(QStringLiteral("message")).isString());
        // Session 101 must stay active for the caller after every refusal, including those that
        // targeted it.
        QVERIFY(activeFor(101, m_token));
    }

    void putOnHoldQueuesTheSession()
    {
        // Listening on the department channel catches the queued session, and on the caller's
        // channel the notice that it left.
        Listener *l = listen({QStringLiteral("user.7"), QStringLiteral("department.1")});
        QVERIFY(l);
        const Reply r = post(QStringLiteral("/app/operator/put-on-hold"), {{"session", 101}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value(QStringLiteral("success")), QJsonValue(true));
        const auto queued = l->await(QStringLiteral("department.1"), QStringLiteral("NewHoldingSessionEvent"));
        QVERIFY(queued);
        const QJsonObject s = queued->data.value(QStringLiteral("session")).toObject();
        QCOMPARE(s.value(QStringLiteral("status")).toString(), QStringLiteral("hold"));
        // A held session carries status "hold" and no operator.
        QVERIFY(s.value(QStringLiteral("operator_id")).isNull());
        QVERIFY(l->await(QStringLiteral("user.7"), QStringLiteral("NotifySessionWasTransferredEvent")));
        QVERIFY(!activeFor(101, m_token));
        bool waiting = false;
        // holding-sessions answers an array of groups, each with its own sessions list, so both
        // levels are walked to find 101.
        for (const QJsonValue &d : get(QStringLiteral("/app/operator/holding-sessions")).array())
            for (const QJsonValue &w : d.toObject().value(QStringLiteral("sessions")).toArray())
                waiting |= w.toObject().value(QStringLiteral("id")).toInteger() == 101;
        QVERIFY(waiting);
    }

    void endSessionLeavesTheLists_data()
    {
        QTest::addColumn<qint64>("session");
        QTest::newRow("active") << qint64(101);
        QTest::newRow("waiting") << qint64(103);
    }
    // The ended session must be announced, leave the caller's active list and disappear from every
    // holding group.
    void endSessionLeavesTheLists()
    {
        QFETCH(qint64, session);
        Listener *l = listen({QStringLiteral("company.3")});
        QVERIFY(l);
        const Reply r = post(QStringLiteral("/app/operator/end-session"), {{"session", session}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value(QStringLiteral("success")), QJsonValue(true));
        const auto ended = l->await(QStringLiteral("company.3"), QStringLiteral("EndSessionEvent"));
        QVERIFY(ended);
        QCOMPARE(ended->data.value(QStringLiteral("session")).toObject().value(QStringLiteral("id")).toInteger(),
                 session);
        QVERIFY(!activeFor(session, m_token));
        for (const QJsonValue &d : get(QStringLiteral("/app/operator/holding-sessions")).array())
            for (const QJsonValue &w : d.toObject().value(QStringLiteral("sessions")).toArray())
                QVERIFY(w.toObject().value(QStringLiteral("id")).toInteger() != session);
        // An ended session refuses new text with 403, as other sessions the caller may not use do.
        QCOMPARE(post(QStringLiteral("/app/message/text"), {{"session", session}, {"message", "x"}}).status, 403);
    }

    void addContact()
    {
        const QJsonObject body{
            {"name", "Maria O."}, {"nickname", "Mari"}, {"token", "5511987654321"}, {"additional_data", ""}};
        const Reply added = post(QStringLiteral("/app/operator/add-contact"), body);
        QCOMPARE(added.status, 200);
        QCOMPARE(added.object().value(QStringLiteral("success")), QJsonValue(true));
        // After the add, session 101 reports isContact true while 103 still reports false.
        QCOMPARE(
            post(QStringLiteral("/app/operator/session"), {{"id", 101}}).object().value(QStringLiteral("isContact")),
            QJsonValue(true));
        QCOMPARE(
            post(QStringLiteral("/app/operator/session"), {{"id", 103}}).object().value(QStringLiteral("isContact")),
            QJsonValue(false));

        // Adding the same contact again is refused with a non-empty message and some 4xx code; the
        // exact code is not fixed.
        const Reply again = post(QStringLiteral("/app/operator/add-contact"), body);
        QCOMPARE(again.object().value(QStringLiteral("success")), QJsonValue(false));
        QVERIFY(!again.object().value(QStringLiteral("message")).toString().isEmpty());
        QVERIFY(again.status >= 400 && again.status < 500);

        // An empty name, or a token sent as a number, are both answered with 422.
        QCOMPARE(post(QStringLiteral("/app/operator/add-contact"), {{"name", ""}, {"token", "5511"}}).status, 422);
        QCOMPARE(post(QStringLiteral("/app/operator/add-contact"), {{"name", "X"}, {"token", 5511}}).status, 422);
    }

    void templates_data()
    {
        QTest::addColumn<QJsonValue>("search");
        QTest::addColumn<QStringList>("triggers");
        // A null search lists every template in order; a search matches the trigger regardless of
        // case ("SAUD" finds saudacao) and also the text, which is how "CONTATO" finds despedida.
        QTest::newRow("null") << QJsonValue() << QStringList{"saudacao", "despedida"};
        QTest::newRow("trigger, any case") << QJsonValue("SAUD") << QStringList{"saudacao"};
        QTest::newRow("text") << QJsonValue("CONTATO") << QStringList{"despedida"};
        QTest::newRow("nothing") << QJsonValue("zzz") << QStringList{};
    }
    void templates()
    {
        QFETCH(QJsonValue, search);
        QFETCH(QStringList, triggers);
        const Reply r = post(QStringLiteral("/app/operator/message-templates"), {{"search", search}});
        QCOMPARE(r.status, 200);
        QStringList found;
        for (const QJsonValue &t : r.array()) {
            for (const char *key : {"id", "trigger", "message", "created_at", "updated_at"})
                QVERIFY2(t.toObject().contains(QLatin1String(key)), key);
            found << t.toObject().value(QStringLiteral("trigger")).toString();
        }
        QCOMPARE(found, triggers);
        // A search that is neither null nor a string is refused with 422.
        QCOMPARE(post(QStringLiteral("/app/operator/message-templates"), {{"search", 5}}).status, 422);
    }
};

// Runs the case with a core application only, which provides the event loop the network requests
// need.
QTEST_GUILESS_MAIN(ConversationApiTest)
#include "test_conversation_api.moc"
