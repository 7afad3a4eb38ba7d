// Actions on single messages: the option rules at a fixed moment, and reactions, edits and
// deletions against a real sandbox, with the open conversation's records kept in step.

#include "app/service_registry.h"
#include "app/zarvi_error.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/chat_controller.h"
#include "controllers/delete_message_controller.h"
#include "controllers/edit_message_controller.h"
#include "controllers/holding_sessions_controller.h"
#include "controllers/reaction_controller.h"
#include "controllers/user_controller.h"
#include "models/message.h"
#include "models/session.h"
#include "net/api_client.h"
#include "net/secure_store.h"
#include "sandbox_process.h"
#include "test_support.h"
#include "utils/message_options.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Warning lines written while it lives.
class LogCapture
{
public:
    // Clears the shared static list and installs handle as the process-wide Qt message handler,
    // keeping the handler it replaced. Because every instance reads the same static list, a second
    // capture made while one lives would clear the first one's lines too.
    LogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    // Restores the handler saved at construction, so warnings go where they went before once the
    // capture's scope ends. The captured lines stay in the list until the next capture clears
    // them.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    // Filters the captured lines by exact prefix and keeps their arrival order. Tests use the
    // result both to count matching warnings and to compare them whole.
    QStringList linesStartingWith(const QString &prefix) const
    {
        QStringList out;
        for (const QString &line : s_lines)
            if (line.startsWith(prefix))
                out << line;
        return out;
    }

private:
    // Keeps only warnings. Nothing is forwarded to the previous handler, so while a capture lives,
    // warnings do not reach the test log and other message types go nowhere.
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (type == QtWarningMsg)
            s_lines << text;
    }
    // Static because the installed handler is a plain function pointer with no object to reach;
    // inline lets it be defined inside the class.
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

using Opts = QList<MessageOptions::Option>;

QString emojiHeart()
{
    return QString::fromUtf8("\xe2\x9d\xa4\xef\xb8\x8f");
}
// Built from explicit UTF-8 bytes. These are the same bytes the react row of wire_data expects as
// the reaction value in the request body.
QString emojiThumbs()
{
    return QString::fromUtf8("\xf0\x9f\x91\x8d");
}

} // namespace

class TestMessageActions : public QObject
{
    Q_OBJECT

private:
    // Started once for the whole run. init resets it before each test, so messages sent by one
    // test do not reach the next.
    SandboxProcess sandbox;
    // Rebuilt in init and deleted in cleanup for every test. users, chat and store point into it
    // and are only usable between those two calls.
    ServiceRegistry *registry = nullptr;
    MemorySecureStore *store = nullptr;
    UserController *users = nullptr;
    ChatController *chat = nullptr;
    // The operator's bearer token from the sandbox login. sendFresh uses it to post as the
    // operator without going through the app's controllers.
    QString token;

    // Skips the sandbox's own control calls under /__sandbox, so only app traffic counts. from is
    // a size taken before the action; for example, 12 recorded before and 13 after leaves one
    // entry.
    QJsonArray requestsSince(qsizetype from)
    {
        const QJsonArray all = sandbox.requests();
        QJsonArray out;
        for (qsizetype i = from; i < all.size(); ++i)
            if (!all.at(i)[QStringLiteral("path")].toString().startsWith(QLatin1String("/__sandbox")))
                out.append(all.at(i));
        return out;
    }
    // The JSON call headers in the order they were sent, with their values.
    static QStringList jsonHeaders(const QJsonObject &request)
    {
        QStringList out;
        // Each header is recorded as a [name, value] pair. Names are lowercased so their case on
        // the wire does not matter, values are kept as sent, and order is preserved so a test can
        // see whether accept or content-type came first.
        for (const QJsonValue &h : request.value(QStringLiteral("headers")).toArray()) {
            const QString name = h.toArray().at(0).toString().toLower();
            if (name == QLatin1String("content-type") || name == QLatin1String("accept")
                || name == QLatin1String("authorization"))
                out << name + QLatin1Char('=') + h.toArray().at(1).toString();
        }
        return out;
    }

    // A text the operator sends now to session 101, so that it may still be edited.
    qint64 sendFresh(const QString &text)
    {
        // Posted straight to the sandbox, so the message exists on the server before the session
        // is loaded. Its creation time is now, inside the 15-minute edit window the options table
        // shows.
        const auto answer =
            sandbox.post(QStringLiteral("/app/message/text"),
                         QJsonObject{{QStringLiteral("session"), 101}, {QStringLiteral("message"), text}}, token);
        // The id from the server's reply. toInteger yields 0 when the reply carries no id, and
        // inSession then finds nothing.
        return QJsonDocument::fromJson(answer.second).object().value(QStringLiteral("id")).toInteger();
    }
    // The session as the conversation holds it once opened.
    void openSession101() { chat->setSession(testsupport::await(chat->provider().getSession(101))); }
    // Linear search of the open session's list by id; it returns a null pointer when the id is
    // absent. A session must be open, since chat->session() is dereferenced directly.
    QSharedPointer<Message> inSession(qint64 id) const
    {
        for (const QSharedPointer<Message> &m : *chat->session()->messages())
            if (m->id() == id)
                return m;
        return {};
    }
    // Returns the items by value, so a list taken before an action stays as it was and can be
    // compared afterwards.
    static QList<Reaction> reactionsOf(const Message &m) { return m.reactions()->items(); }

private Q_SLOTS:
    // One sandbox process serves every test. If it fails to start, the run stops with the
    // sandbox's own error text.
    void initTestCase() { QVERIFY2(sandbox.start(), qPrintable(sandbox.error())); }

    void init()
    {
        // Resetting first means the login and the seeded data (session 101 with messages 1001 and
        // 1002, operator 7) start the same in every test.
        QVERIFY(sandbox.reset());
        token = sandbox.login(QStringLiteral("operador@zarvi.dev"));
        QVERIFY(!token.isEmpty());
        registry = new ServiceRegistry;
        // The same store is registered twice: under its concrete type through put's return value,
        // and under the SecureStore interface. Lookups by either type therefore find the one
        // object that ApiClient is also given.
        store = registry->put(new MemorySecureStore);
        registry->put<SecureStore>(store);
        // The token is written before ApiClient and the controllers are created, so their first
        // requests already carry it.
        testsupport::await(store->write(QStringLiteral("token"), token));
        registry->put(new ApiClient(sandbox.baseUrl(), store));
        users = registry->put(new UserController(*registry));
        registry->find<UserController>(); // starts the account load
        // Waits up to ten seconds for the account load to finish with the seeded operator id 7.
        // Reaction owners and the sandbox's operator_id are later compared against that id.
        QTRY_VERIFY_WITH_TIMEOUT(users->user()->id() == 7 && !users->isLoading(), 10000);
        registry->put(new ActiveSessionsController(*registry));
        registry->put(new HoldingSessionsController(*registry));
        chat = registry->put(new ChatController(*registry));
    }
    void cleanup()
    {
        // Deleting the registry is the only teardown of the objects put into it here. The member
        // pointers are not reset and must not be used before the next init.
        delete registry;
        registry = nullptr;
    }

    // ---- which options a message offers

    void options_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("status");
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<QStringList>("expected");
        using O = QStringList;
        // Ages are seconds before the fixed now. The rows straddle two limits: edit ends at 15
        // minutes (14:59 keeps it, 15:00 loses it) and delete ends at 60 hours (59:59:59 keeps it,
        // 60:00:00 loses it).
        const qint64 min = 60, hour = 3600;
        QTest::newRow("own text, 14 min") << "user"
                                          << "text"
                                          << "4" << 14 * min << O{"copy", "delete", "edit", "reply"};
        QTest::newRow("own text, 14:59") << "user"
                                         << "text"
                                         << "4" << 15 * min - 1 << O{"copy", "delete", "edit", "reply"};
        QTest::newRow("own text, 15 min") << "user"
                                          << "text"
                                          << "4" << 15 * min << O{"copy", "delete", "reply"};
        QTest::newRow("own text, 59:59 h") << "user"
                                           << "text"
                                           << "1" << 60 * hour - 1 << O{"copy", "delete", "reply"};
        QTest::newRow("own text, 60 h") << "user"
                                        << "text"
                                        << "1" << 60 * hour << O{"copy", "reply"};
        // A creation time 30 seconds after now, a negative age, still offers edit and delete. A
        // sender clock running ahead of the viewer's therefore does not close either window.
        QTest::newRow("clock ahead") << "user"
                                     << "text"
                                     << "1" << qint64(-30) << O{"copy", "delete", "edit", "reply"};
        // Non-text types never offer copy. An own image keeps delete inside its window and offers
        // only reply after 60 hours.
        QTest::newRow("own image") << "user"
                                   << "image"
                                   << "4" << min << O{"delete", "reply"};
        QTest::newRow("own image, 60 h") << "user"
                                         << "image"
                                         << "4" << 60 * hour << O{"reply"};
        // Messages from the customer offer neither delete nor edit at any age. Copy depends only
        // on the type being text.
        QTest::newRow("customer text") << "costumer"
                                       << "text"
                                       << "4" << min << O{"copy", "reply"};
        QTest::newRow("customer audio") << "costumer"
                                        << "audio"
                                        << "4" << min << O{"reply"};
        // A system message gets the same set as the operator's own fresh text.
        QTest::newRow("system text") << "system"
                                     << "text"
                                     << "4" << min << O{"copy", "delete", "edit", "reply"};
        // Status "5" is the deleted state: only reply is left, for own and customer messages
        // alike.
        QTest::newRow("deleted own text") << "user"
                                          << "text"
                                          << "5" << min << O{"reply"};
        QTest::newRow("deleted customer text") << "costumer"
                                               << "text"
                                               << "5" << min << O{"reply"};
    }
    void options()
    {
        QFETCH(QString, from);
        QFETCH(QString, type);
        QFETCH(QString, status);
        QFETCH(qint64, ageSeconds);
        QFETCH(QStringList, expected);
        // A fixed now makes the ages exact: createdAt is derived from it, so each row's age is
        // ageSeconds to the second.
        const QDateTime now(QDate(2026, 3, 5), QTime(14, 0));
        const Message message(Message::Fields{.id = 1,
                                              .chatSessionId = 101,
                                              .token = QStringLiteral("t"),
                                              .from = from,
                                              .type = type,
                                              .message = QStringLiteral("<b>Op</b>: oi"),
                                              .status = status,
                                              .createdAt = now.addSecs(-ageSeconds),
                                              .updatedAt = now,
                                              .humanDate = QString()});
        QStringList values;
        // available yields options in one fixed order (copy, delete, edit, reply), and the
        // comparison below is order-sensitive.
        for (const MessageOptions::Option o : MessageOptions::available(message, now))
            values << MessageOptions::value(o);
        QCOMPARE(values, expected);
    }

    void menuEntriesCarryLabels()
    {
        const QDateTime now = QDateTime::currentDateTime();
        const Message message(Message::Fields{.id = 1,
                                              .token = QString(),
                                              .from = QStringLiteral("user"),
                                              .type = QStringLiteral("text"),
                                              .message = QStringLiteral("<b>Op</b>: oi <i>x</i>"),
                                              .status = QStringLiteral("1"),
                                              .createdAt = now,
                                              .updatedAt = now,
                                              .humanDate = QString()});
        QStringList labels;
        // Each entry is a map with a label key. Labels follow the same order as available's
        // options, in Portuguese.
        for (const QVariant &e : MessageOptions::menuEntries(message, now))
            labels << e.toMap().value(QStringLiteral("label")).toString();
        QCOMPARE(labels, (QStringList{"Copiar", "Apagar", "Editar", "Responder"}));
        // plainText drops the HTML tags but keeps the text between them, so "<b>Op</b>: oi
        // <i>x</i>" becomes "Op: oi x".
        QCOMPARE(MessageOptions::plainText(message), QStringLiteral("Op: oi x"));
    }

    // ---- requests

    void wire_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        // acceptFirst records the header order each endpoint sends: reactions send content-type
        // before accept, while edit and delete send accept first. In the body templates, wire
        // replaces FRESH with the id of the message it sends at the start of the row.
        QTest::addColumn<bool>("acceptFirst");
        QTest::newRow("react") << "react"
                               << "/app/message/react"
                               << "{\"messageId\":1002,\"reaction\":\"\xf0\x9f\x91\x8d\"}" << false;
        // Removing a reaction is a post to the same path with the value "remove", not a separate
        // endpoint.
        QTest::newRow("unreact") << "unreact"
                                 << "/app/message/react"
                                 << "{\"messageId\":1002,\"reaction\":\"remove\"}" << false;
        QTest::newRow("edit") << "edit"
                              << "/app/message/edit"
                              << "{\"message\":FRESH,\"text\":\"novo\"}" << true;
        QTest::newRow("delete") << "delete"
                                << "/app/message/delete"
                                << "{\"message\":FRESH}" << true;
    }
    void wire()
    {
        QFETCH(QString, operation);
        QFETCH(QString, path);
        QFETCH(QString, body);
        QFETCH(bool, acceptFirst);
        // A fresh message is sent in every row, reaction rows included, before the request count
        // is taken. Only the action's own request is then seen.
        const qint64 fresh = sendFresh(QStringLiteral("para mudar"));
        openSession101();
        // Reaction rows act on the seeded message 1002. Edit and delete act on the fresh message,
        // which is the operator's own and inside its edit window.
        const QSharedPointer<Message> target = inSession(operation.contains(QLatin1String("react")) ? 1002 : fresh);
        QVERIFY(target);
        ReactionController reactions(*registry);
        EditMessageController edits(*registry);
        DeleteMessageController deletions(*registry);
        // Taken after sendFresh and after opening the session, so the only new app request is the
        // one the action makes.
        const qsizetype before = sandbox.requests().size();
        if (operation == QLatin1String("react"))
            testsupport::await(reactions.sendReaction(target.data(), emojiThumbs()));
        else if (operation == QLatin1String("unreact"))
            testsupport::await(reactions.removeReaction(target.data()));
        else if (operation == QLatin1String("edit"))
            testsupport::await(edits.editMessage(target.data(), QStringLiteral("novo")));
        else
            testsupport::await(deletions.deleteMessage(target.data()));

        const QJsonArray sent = requestsSince(before);
        // Exactly one request: the action neither reloads the session nor sends anything else.
        QCOMPARE(sent.size(), 1);
        const QJsonObject request = sent.at(0).toObject();
        QCOMPARE(request.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
        QCOMPARE(request.value(QStringLiteral("path")).toString(), path);
        // body is this row's own copy from QFETCH, so replace changes only it. A template that is
        // not valid JSON parses to an empty object, which the next check fails on.
        const QJsonObject expected =
            QJsonDocument::fromJson(body.replace(QLatin1String("FRESH"), QString::number(fresh)).toUtf8()).object();
        QVERIFY(!expected.isEmpty());
        // Compared as parsed objects, so key order and spacing in the sent body do not matter;
        // only keys and values do.
        QCOMPARE(QJsonDocument::fromJson(request.value(QStringLiteral("body")).toString().toUtf8()).object(), expected);
        const QString ct = QStringLiteral("content-type=application/json");
        const QString ac = QStringLiteral("accept=application/json");
        const QString au = QStringLiteral("authorization=Bearer [redacted]");
        // The header list keeps order, so this checks the difference wire_data records per
        // endpoint.
        QCOMPARE(jsonHeaders(request), acceptFirst ? (QStringList{ac, ct, au}) : (QStringList{ct, ac, au}));
        QCOMPARE(request.value(QStringLiteral("operator_id")).toInt(), 7); // whose token it was
    }

    // ---- reactions

    void reactionRoundTrip()
    {
        openSession101();
        const QSharedPointer<Message> message = inSession(1002);
        QVERIFY(message);
        QCOMPARE(reactionsOf(*message).size(), 1); // the customer's heart
        ReactionController reactions(*registry);

        // After the request, the reaction is appended to the message's local list. It has id 0
        // since no server id is known, the operator's user id 7, no customer id, and the
        // operator's token.
        testsupport::await(reactions.sendReaction(message.data(), emojiThumbs()));
        QList<Reaction> now = reactionsOf(*message);
        QCOMPARE(now.size(), 2);
        const Reaction mine = now.at(1);
        QCOMPARE(mine.id, 0);
        QCOMPARE(mine.chatMessageId, 1002);
        QCOMPARE(mine.userId, std::optional<qint64>(7));
        QCOMPARE(mine.costumerId, std::nullopt);
        QCOMPARE(mine.token, QStringLiteral("op-7-demo"));
        QCOMPARE(mine.reaction, emojiThumbs());

        // A second one is added beside the first; the server keeps only the last.
        testsupport::await(reactions.sendReaction(message.data(), emojiHeart()));
        // One customer reaction plus two operator reactions gives 3 locally.
        QCOMPARE(reactionsOf(*message).size(), 3);

        // The spy is made before removal so it sees the list's notifications. At least one is
        // required, not an exact count.
        QSignalSpy changed(message->reactions(), &ObservableListBase::changed);
        // removeReaction drops every operator reaction in the local list, both added above, and
        // leaves the customer's.
        testsupport::await(reactions.removeReaction(message.data()));
        now = reactionsOf(*message);
        QCOMPARE(now.size(), 1);
        QCOMPARE(now.at(0).costumerId, std::optional<qint64>(501));
        QVERIFY(changed.count() >= 1);
    }

    void refusedReactionChangesNothing_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("adding") << false << QString::fromUtf8("Erro ao reagir: ");
        QTest::newRow("removing") << true << QString::fromUtf8("Erro ao remover rea\xc3\xa7\xc3\xa3o: ");
    }
    void refusedReactionChangesNothing()
    {
        QFETCH(bool, remove);
        QFETCH(QString, prefix);
        openSession101();
        const QSharedPointer<Message> message = inSession(1002);
        ReactionController reactions(*registry);
        // A reaction is first added while the server still accepts requests. The removing row then
        // has an operator reaction it could drop.
        testsupport::await(reactions.sendReaction(message.data(), emojiThumbs()));
        const QList<Reaction> before = reactionsOf(*message);
        // From here, posts to the react path answer with status 500 and the sandbox's fault body.
        QVERIFY(sandbox.fault(QStringLiteral("/app/message/react"), 500));
        try {
            if (remove)
                testsupport::await(reactions.removeReaction(message.data()));
            else
                testsupport::await(reactions.sendReaction(message.data(), emojiHeart()));
            // Reached only if await returns normally; a refused call must surface as a thrown
            // error.
            QFAIL("a refused reaction must fail");
        } catch (const ZarviError &e) {
            // The thrown text is the row's prefix followed by the server's response body exactly
            // as it arrived.
            QCOMPARE(e.message(), prefix + QStringLiteral("{\"message\":\"Injected fault\"}"));
        }
        // Whether adding or removing failed, the list keeps its length and its last entry is still
        // the thumbs reaction added before the fault.
        QCOMPARE(reactionsOf(*message).size(), before.size());
        QCOMPARE(reactionsOf(*message).last().reaction, emojiThumbs());
    }

    void reactionFromEvent_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QStringList>("expected");
        // Before each: the customer's H, the operator's T (by id), another operator's H and an
        // operator reaction known only by the operator's hash slug.
        QTest::newRow("operator removes")
            << "{\"reaction\":\"remove\",\"user_id\":7,\"token\":\"op-7-demo\"}" << QStringList{"c501:H", "u8:H"};
        // Replacing removes both of the operator's entries, the one matched by user id and the one
        // matched only by token. It then appends the new reaction last with user id 7.
        QTest::newRow("operator replaces")
            << "{\"reaction\":\"N\",\"user_id\":7,\"token\":\"op-7-demo\"}" << QStringList{"c501:H", "u8:H", "u7:N"};
        // An event naming neither user_id nor customer_id is applied as the operator's own. It
        // removes the same two entries as the first row.
        QTest::newRow("naming nobody counts as the operator")
            << "{\"reaction\":\"remove\"}" << QStringList{"c501:H", "u8:H"};
        // The customer's old entry is dropped and the new one appended last. The three operator
        // entries stay where they were.
        QTest::newRow("customer replaces theirs")
            << "{\"reaction\":\"N\",\"customer_id\":501,\"user_id\":null,\"token\":\"5511987654321\"}"
            << QStringList{"u7:T", "u8:H", "op-7-demo:X", "c501:N"};
        // Only user 8's entry goes. User 7's entries, including the one known by token, stay
        // because the event names a different user.
        QTest::newRow("other operator removes") << "{\"reaction\":\"remove\",\"user_id\":8,\"token\":\"op-8\"}"
                                                << QStringList{"c501:H", "u7:T", "op-7-demo:X"};
        // A reaction value that is not a string makes the event be ignored, and the list stays as
        // set up.
        QTest::newRow("reaction not a text")
            << "{\"reaction\":5,\"user_id\":7}" << QStringList{"c501:H", "u7:T", "u8:H", "op-7-demo:X"};
    }
    void reactionFromEvent()
    {
        QFETCH(QString, event);
        QFETCH(QStringList, expected);
        const QDateTime now = QDateTime::currentDateTime();
        Message message(Message::Fields{.id = 1002,
                                        .token = QString(),
                                        .from = QStringLiteral("user"),
                                        .type = QStringLiteral("text"),
                                        .message = QStringLiteral("oi"),
                                        .status = QStringLiteral("4"),
                                        .createdAt = now,
                                        .updatedAt = now,
                                        .humanDate = QString()});
        // Every reaction added here has id 9 and message 1002; only the owner fields, token and
        // emoji differ.
        const auto add = [&message](std::optional<qint64> user, std::optional<qint64> costumer, const char *token,
                                    const char *emoji) {
            Reaction r;
            r.id = 9;
            r.chatMessageId = 1002;
            r.userId = user;
            r.costumerId = costumer;
            r.token = QLatin1String(token);
            r.reaction = QLatin1String(emoji);
            message.reactions()->append(r);
        };
        add(std::nullopt, 501, "5511987654321", "H");
        // The operator's own entry has an empty token, so it can match an event only by user id.
        add(7, std::nullopt, "", "T");
        add(8, std::nullopt, "op-8", "H");
        add(std::nullopt, std::nullopt, "op-7-demo", "X");

        ReactionController reactions(*registry);
        // Called directly without awaiting, so its effect on the record is checked straight after.
        reactions.reactionFromEvent(message, QJsonDocument::fromJson(event.toUtf8()).object());
        QStringList got;
        for (const Reaction &r : reactionsOf(message)) {
            // Names the owner by user id first, then customer id, then token. "u7:N" means the
            // appended entry carries user id 7, and "c501:N" means a customer id with no user id.
            const QString who = r.userId ? QStringLiteral("u%1").arg(*r.userId)
                : r.costumerId           ? QStringLiteral("c%1").arg(*r.costumerId)
                                         : r.token;
            got << who + QLatin1Char(':') + r.reaction;
        }
        QCOMPARE(got, expected);
    }

    // ---- editing

    void editUpdatesListAndLastMessage()
    {
        const qint64 fresh = sendFresh(QStringLiteral("texto antigo"));
        openSession101();
        const QSharedPointer<Message> message = inSession(fresh);
        QVERIFY(message);
        // The session's last message has the fresh id but is a separate record from the listed
        // one, as the delete test checks. The edit has to reach both.
        QCOMPARE(chat->session()->lastMessage()->id(), fresh);
        EditMessageController edits(*registry);
        QSignalSpy listChanged(chat->session()->messages(), &ObservableListBase::changed);
        LogCapture log;
        // Tags are stripped while their text is kept, and *novo* becomes a strong element.
        // "<b>x</b>texto *novo*" is therefore stored as "xtexto <strong>novo</strong>".
        testsupport::await(edits.editMessage(message.data(), QStringLiteral("<b>x</b>texto *novo*")));
        const QString shown = QStringLiteral("xtexto <strong>novo</strong>");
        QCOMPARE(message->message(), shown);
        QVERIFY(message->isEdited());
        QCOMPARE(chat->session()->lastMessage()->message(), shown);
        QVERIFY(chat->session()->lastMessage()->isEdited());
        // The session's message list itself emits changed, not only the edited record.
        QVERIFY(listChanged.count() >= 1);
        // A successful edit writes no warning starting with the error prefix.
        QVERIFY(log.linesStartingWith(QStringLiteral("Erro ao")).isEmpty());
    }

    void refusedEditIsLoggedAndPassedOn()
    {
        openSession101();
        // 1001 is the customer's message, which the sandbox refuses to let the operator edit.
        const QSharedPointer<Message> customers = inSession(1001);
        const QString before = customers->message();
        EditMessageController edits(*registry);
        LogCapture log;
        QString error;
        try {
            testsupport::await(edits.editMessage(customers.data(), QStringLiteral("outro")));
        } catch (const ZarviError &e) {
            error = e.message();
        }
        // The thrown text is "Erro ao editar a mensagem: " followed by the server's JSON body,
        // which carries the sandbox's reason.
        QVERIFY(error.startsWith(QStringLiteral("Erro ao editar a mensagem: {")));
        QVERIFY(error.contains(QStringLiteral("Only the operator who wrote a message")));
        // Exactly one warning is logged. Its shorter prefix, "editar mensagem" without "a", is
        // followed by the whole thrown text, so the line holds both prefixes.
        QCOMPARE(log.linesStartingWith(QStringLiteral("Erro ao editar mensagem: ")),
                 QStringList{QStringLiteral("Erro ao editar mensagem: ") + error});
        // The refused edit leaves the record's text as it was and does not mark it edited.
        QCOMPARE(customers->message(), before);
        QVERIFY(!customers->isEdited());
    }

    void failedRequestIsLoggedWithTheTableText()
    {
        // A server that is not there: the connection's failure takes the same prefixes.
        ServiceRegistry offline;
        // A separate registry whose store is empty: no token is written, and nothing in it reaches
        // the sandbox.
        auto *offlineStore = offline.put(new MemorySecureStore);
        // Port 1 on loopback, where no sandbox listens, so the request ends in a connection error
        // rather than a server answer.
        offline.put(new ApiClient(QStringLiteral("http://127.0.0.1:1"), offlineStore));
        EditMessageController edits(offline);
        DeleteMessageController deletions(offline);
        const QDateTime now = QDateTime::currentDateTime();
        // A standalone record outside any session; only the request's failure path is exercised.
        Message message(Message::Fields{.id = 5,
                                        .token = QString(),
                                        .from = QStringLiteral("user"),
                                        .type = QStringLiteral("text"),
                                        .message = QStringLiteral("oi"),
                                        .status = QStringLiteral("1"),
                                        .createdAt = now,
                                        .updatedAt = now,
                                        .humanDate = QString()});
        LogCapture log;
        QString editError, deleteError;
        try {
            testsupport::await(edits.editMessage(&message, QStringLiteral("x")));
        } catch (const ZarviError &e) {
            editError = e.message();
        }
        try {
            testsupport::await(deletions.deleteMessage(&message));
        } catch (const ZarviError &e) {
            deleteError = e.message();
        }
        // A connection failure gets the same thrown prefixes as a server refusal. The rest of the
        // text comes from the connection error, so only the start is checked.
        QVERIFY(editError.startsWith(QStringLiteral("Erro ao editar a mensagem: ")));
        QVERIFY(deleteError.startsWith(QStringLiteral("Erro ao deletar a mensagem: ")));
        QCOMPARE(log.linesStartingWith(QStringLiteral("Erro ao editar mensagem: ")),
                 QStringList{QStringLiteral("Erro ao editar mensagem: ") + editError});
        QCOMPARE(log.linesStartingWith(QStringLiteral("Erro ao deletar mensagem: ")),
                 QStringList{QStringLiteral("Erro ao deletar mensagem: ") + deleteError});
        // The failed delete leaves the status at "1" rather than the deleted "5".
        QCOMPARE(message.status(), QStringLiteral("1"));
    }

    void localUpdatesNeedAnOpenSession()
    {
        const QDateTime now = QDateTime::currentDateTime();
        Message message(Message::Fields{.id = 1002,
                                        .token = QString(),
                                        .from = QStringLiteral("user"),
                                        .type = QStringLiteral("text"),
                                        .message = QStringLiteral("oi"),
                                        .status = QStringLiteral("1"),
                                        .createdAt = now,
                                        .updatedAt = now,
                                        .humanDate = QString()});
        EditMessageController edits(*registry);
        DeleteMessageController deletions(*registry);
        // An empty pointer leaves no session open. Both local updates below must then change
        // nothing, and the later checks on message confirm it.
        chat->setSession({});
        edits.updateMessageLocally(message, QStringLiteral("novo"));
        deletions.removeMessageLocally(message);
        // A different record with the id of one in the open list changes the listed one only.
        openSession101();
        // Asterisks become a strong element here too, so "*novo*" is stored as
        // "<strong>novo</strong>".
        edits.updateMessageLocally(message, QStringLiteral("*novo*"));
        deletions.removeMessageLocally(message);
        // The passed record serves only to supply the id; its own text and status stay as built.
        QCOMPARE(message.message(), QStringLiteral("oi"));
        QCOMPARE(message.status(), QStringLiteral("1"));
        QCOMPARE(inSession(1002)->message(), QStringLiteral("<strong>novo</strong>"));
        // Local removal marks the listed record with status "5" instead of taking it out of the
        // list, since inSession still finds it.
        QCOMPARE(inSession(1002)->status(), QStringLiteral("5"));
    }

    void dialogSave_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("sent");
        QTest::newRow("empty") << "" << false;
        // Only the empty string is refused. Three spaces count as text, are sent, and are stored
        // unchanged.
        QTest::newRow("spaces are text") << "   " << true;
    }
    void dialogSave()
    {
        QFETCH(QString, text);
        QFETCH(bool, sent);
        const qint64 fresh = sendFresh(QStringLiteral("<i>antes</i>"));
        openSession101();
        const QSharedPointer<Message> message = inSession(fresh);
        EditMessageController edits(*registry);
        // initialText gives the stored message without its HTML tags, which is what the dialog
        // starts from.
        QCOMPARE(edits.initialText(message.data()), QStringLiteral("Operador Demo: antes"));
        QSignalSpy rejected(&edits, &EditMessageController::rejected);
        QSignalSpy saved(&edits, &EditMessageController::saved);
        const qsizetype before = sandbox.requests().size();
        // save is not awaited. The empty case is refused at once, so rejected can be checked
        // immediately, while success arrives later through saved.
        edits.save(message.data(), text);
        if (sent) {
            QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 10000);
            // saved carries the same Message pointer that was passed to save.
            QCOMPARE(saved.at(0).at(0).value<Message *>(), message.data());
            QCOMPARE(message->message(), text);
            QCOMPARE(rejected.count(), 0);
        } else {
            QCOMPARE(rejected.count(), 1);
            QCOMPARE(rejected.at(0).at(0).toString(), QString::fromUtf8("Mensagem n\xc3\xa3o pode ser vazia"));
            // A refused save sends no request at all.
            QCOMPARE(requestsSince(before).size(), 0);
            QVERIFY(!message->isEdited());
        }
    }

    void dialogSaveFailureKeepsDialog()
    {
        openSession101();
        EditMessageController edits(*registry);
        QSignalSpy saved(&edits, &EditMessageController::saved);
        LogCapture log;
        // The server refuses an edit of the customer's message. The failure only shows as one
        // logged warning, and saved is never emitted.
        edits.save(inSession(1001).data(), QStringLiteral("outro"));
        QTRY_COMPARE_WITH_TIMEOUT(log.linesStartingWith(QStringLiteral("Erro ao editar mensagem: ")).size(), 1, 10000);
        QCOMPARE(saved.count(), 0);
    }

    // ---- deletion

    void deleteMarksListAndLastMessage()
    {
        const qint64 fresh = sendFresh(QStringLiteral("apagar"));
        openSession101();
        const QSharedPointer<Message> message = inSession(fresh);
        QVERIFY(chat->session()->lastMessage() != message); // a separate record with the same id
        DeleteMessageController deletions(*registry);
        QSignalSpy listChanged(chat->session()->messages(), &ObservableListBase::changed);
        // After the request, both the listed record and the session's last message hold status
        // "5", although they are different objects.
        testsupport::await(deletions.deleteMessage(message.data()));
        QCOMPARE(message->status(), QStringLiteral("5"));
        QCOMPARE(chat->session()->lastMessage()->status(), QStringLiteral("5"));
        QVERIFY(listChanged.count() >= 1);
        const QDateTime now = QDateTime::currentDateTime();
        // A deleted message offers only reply, as the options table shows for status "5".
        QCOMPARE(MessageOptions::available(*message, now), Opts{MessageOptions::Option::Reply});
    }

    void lastMessageKeptWhenListIsEmpty()
    {
        openSession101();
        // The last message is a separate record, read before the list is emptied.
        const QSharedPointer<Message> last = chat->session()->lastMessage();
        chat->session()->messages()->clear();
        DeleteMessageController deletions(*registry);
        // Lookup by id goes through the messages list. With the list empty nothing matches, so the
        // last message keeps its seeded status "3" even though it has the same id.
        deletions.removeMessageLocally(last->id());
        QCOMPARE(last->status(), QStringLiteral("3"));
    }

    void refusedDeleteIsLoggedAndChangesNothing()
    {
        openSession101();
        const QSharedPointer<Message> customers = inSession(1001);
        DeleteMessageController deletions(*registry);
        LogCapture log;
        deletions.confirmDelete(customers.data()); // the dialog's form: nothing is passed on
        // confirmDelete is not awaited, so the test waits up to ten seconds for its single
        // warning.
        QTRY_COMPARE_WITH_TIMEOUT(log.linesStartingWith(QStringLiteral("Erro ao deletar mensagem: ")).size(), 1, 10000);
        const QString line = log.linesStartingWith(QStringLiteral("Erro ao deletar mensagem: ")).at(0);
        // The logged line holds the log prefix, then the thrown error's own prefix, then the
        // server's JSON body.
        QVERIFY(line.startsWith(QStringLiteral("Erro ao deletar mensagem: Erro ao deletar a mensagem: {")));
        // The refused deletion leaves the customer's message at status "4".
        QCOMPARE(customers->status(), QStringLiteral("4"));
    }
};

QTEST_GUILESS_MAIN(TestMessageActions)
#include "test_message_actions.moc"
