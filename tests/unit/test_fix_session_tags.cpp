// Pinning sessions (the optimistic change and its undo) and tags, against a real sandbox.

#include "app/service_registry.h"
#include "app/zarvi_error.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/chat_controller.h"
#include "controllers/fix_session_controller.h"
#include "controllers/holding_sessions_controller.h"
#include "controllers/tags_controller.h"
#include "net/api_client.h"
#include "net/secure_store.h"
#include "sandbox_process.h"
#include "test_support.h"
#include "utils/json_reader.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// The session ids in list order, so whole orderings can be compared at once.
QList<qint64> order(const SessionList &list)
{
    QList<qint64> out;
    for (const auto &s : list)
        out << s->id();
    return out;
}

// The ids of the session's tags in order, with duplicates kept.
QList<qint64> tagIds(const Session &session)
{
    QList<qint64> out;
    for (const Tag &t : *session.tags())
        out << t.id;
    return out;
}

// The sandbox path of a session's pin request. It is used both to inject faults and delays and to
// check the recorded request.
QString fixedPath(qint64 id)
{
    return QStringLiteral("/app/operator/session/%1/fixed").arg(id);
}

} // namespace

// Each test gets a reset sandbox, a fresh token and a new registry holding the controllers. init
// has already loaded the twelve active sessions.
class TestFixSessionTags : public QObject
{
    Q_OBJECT

private:
    SandboxProcess sandbox;
    // Created in init and deleted in cleanup, so each test starts with new controllers.
    ServiceRegistry *registry = nullptr;
    // Both come from the registry; they are set in init and used only until cleanup.
    ActiveSessionsController *active = nullptr;
    ChatController *chat = nullptr;
    // Kept so the tests can read the sandbox's own view of the sessions directly.
    QString token;

    // Returns the requests the sandbox recorded from index from onward. Tests take the count
    // before acting, so they inspect only their own requests.
    QJsonArray requestsSince(qsizetype from)
    {
        const QJsonArray all = sandbox.requests();
        QJsonArray out;
        for (qsizetype i = from; i < all.size(); ++i)
            out.append(all.at(i));
        return out;
    }
    // The third unpinned session of the list.
    qint64 thirdUnpinned() const
    {
        // The count rises only on unpinned sessions. For pinned, unpinned, unpinned, pinned,
        // unpinned, it returns the fifth session's id. It returns 0 when fewer than three are
        // unpinned.
        int seen = 0;
        for (const auto &s : *active->sessions())
            if (!s->isFixed() && ++seen == 3)
                return s->id();
        return 0;
    }
    bool serverFixed(qint64 id)
    {
        // Reads the server's list rather than the client's, so the result shows what the server
        // kept. An id that is not found reads as not pinned.
        const QJsonArray sessions =
            QJsonDocument::fromJson(sandbox.get(QStringLiteral("/app/operator/active-sessions"), token)).array();
        for (const QJsonValue &s : sessions)
            if (s[QStringLiteral("id")].toInteger() == id)
                return s[QStringLiteral("is_fixed")].toBool();
        return false;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(sandbox.start(), qPrintable(sandbox.error())); }

    void init()
    {
        QVERIFY(sandbox.reset());
        token = sandbox.login(QStringLiteral("operador@zarvi.dev"));
        QVERIFY(!token.isEmpty());
        registry = new ServiceRegistry;
        auto *store = registry->put<SecureStore>(new MemorySecureStore);
        testsupport::await(store->write(QStringLiteral("token"), token));
        registry->put(new ApiClient(sandbox.baseUrl(), store));
        active = registry->put(new ActiveSessionsController(*registry));
        registry->put(new HoldingSessionsController(*registry));
        chat = registry->put(new ChatController(*registry));
        // Loaded here so every test starts from the same list; the sandbox seed gives 12 sessions.
        testsupport::await(active->getActiveSessions());
        QCOMPARE(active->sessions()->count(), 12);
    }
    void cleanup()
    {
        delete registry;
        registry = nullptr;
    }

    // ---- pinning

    void pinMovesAtOnceBehindOlderPins()
    {
        FixSessionController fix(*registry);
        const qint64 id = thirdUnpinned();
        QList<qint64> expected = order(*active->sessions());
        // The pinned session moves up past the two unpinned sessions ahead of it, landing just
        // behind the last pin. With pins at indices 0 to 3, the third unpinned session at index 6
        // goes to index 4.
        const qsizetype pinned = expected.indexOf(id) - 2; // two unpinned ones stand before it
        expected.move(expected.indexOf(id), pinned);
        // The conversation may hold its own object for the same session.
        Session::Fields f;
        f.id = id;
        f.status = QStringLiteral("active");
        // A separate Session object with the same id, to see whether the pin also reaches objects
        // outside the list.
        chat->setSession(QSharedPointer<Session>::create(f));

        const qsizetype before = sandbox.requests().size();
        // Started but not awaited, so the checks below see the change before any answer arrives.
        auto task = fix.togglePinnedSession(id);
        QCOMPARE(order(*active->sessions()), expected); // before the server answered
        QVERIFY(active->findSession(id)->isFixed());
        QVERIFY(chat->session()->isFixed());
        testsupport::await(std::move(task));

        QCOMPARE(order(*active->sessions()), expected);
        QVERIFY(active->findSession(id)->isFixed());
        QVERIFY(serverFixed(id));
        // The first request after the toggle is the pin itself, sent as a POST with the compact
        // body {"is_fixed":true}.
        const QJsonObject request = requestsSince(before).at(0).toObject();
        QCOMPARE(request[QStringLiteral("method")].toString(), QStringLiteral("POST"));
        QCOMPARE(request[QStringLiteral("path")].toString(), fixedPath(id));
        QCOMPARE(request[QStringLiteral("body")].toString(), QStringLiteral("{\"is_fixed\":true}"));

        // And back: the session returns among the unpinned ones.
        testsupport::await(fix.togglePinnedSession(id));
        // Toggling again unpins the session in both objects and on the server.
        QVERIFY(!active->findSession(id)->isFixed());
        QVERIFY(!chat->session()->isFixed());
        QVERIFY(!serverFixed(id));
    }

    void refusedPinIsUndone_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("server error") << 500;
        QTest::newRow("refused") << 403;
    }
    void refusedPinIsUndone()
    {
        QFETCH(int, status);
        FixSessionController fix(*registry);
        const qint64 id = thirdUnpinned();
        const QList<qint64> before = order(*active->sessions());
        // Here the conversation holds the very object that is in the list.
        chat->setSession(active->findSession(id));
        // Every pin request for this session now gets the row's status.
        QVERIFY(sandbox.fault(fixedPath(id), status));
        try {
            testsupport::await(fix.togglePinnedSession(id));
            QFAIL("a refused pin must fail");
        } catch (const ZarviError &e) {
            // The error text names the status and quotes the sandbox's fault body.
            QCOMPARE(e.message(), QStringLiteral("Falha HTTP %1: {\"message\":\"Injected fault\"}").arg(status));
        }
        // The pin is undone in both views, the order is restored, and the server stays unpinned.
        QVERIFY(!active->findSession(id)->isFixed());
        QVERIFY(!chat->session()->isFixed());
        QCOMPARE(order(*active->sessions()), before);
        QVERIFY(!serverFixed(id));
    }

    // Two quick toggles of one session, the first answered late: the second one's outcome
    // stands. When the second fails, the list shows what the server has (the first's answer).
    void overlappingTogglesApplyTheLatest_data()
    {
        QTest::addColumn<bool>("latestFails");
        QTest::newRow("the latest is accepted") << false;
        QTest::newRow("the latest fails") << true;
    }
    void overlappingTogglesApplyTheLatest()
    {
        QFETCH(bool, latestFails);
        FixSessionController fix(*registry);
        const qint64 id = thirdUnpinned();
        chat->setSession(active->findSession(id));
        // Answers on this path are held for 300 ms, so the first toggle is still waiting when the
        // second one starts.
        QVERIFY(sandbox.delay(fixedPath(id), 300));
        const qsizetype sent = sandbox.requests().size();
        QCoro::Task<void> first = fix.togglePinnedSession(id);
        QVERIFY(active->findSession(id)->isFixed());
        // The first has reached the server (its answer is held) before the second is sent.
        QTRY_COMPARE(sandbox.requests().size(), sent + 1);
        if (latestFails)
            QVERIFY(sandbox.fault(fixedPath(id), 500));
        QCoro::Task<void> second = fix.togglePinnedSession(id);
        // The second toggle unpins at once, before either answer comes back.
        QVERIFY(!active->findSession(id)->isFixed());
        try {
            testsupport::await(std::move(second));
            QVERIFY(!latestFails);
        } catch (const ZarviError &) {
            QVERIFY(latestFails);
        }
        // Awaited last, so a late answer to the first toggle has had its chance to overwrite the
        // second's result.
        testsupport::await(std::move(first));
        // When the second toggle fails, the expected value comes from the server's state instead
        // of being fixed in advance.
        const bool expected = latestFails ? serverFixed(id) : false;
        QCOMPARE(active->findSession(id)->isFixed(), expected);
        QCOMPARE(chat->session()->isFixed(), expected);
        if (latestFails)
            QVERIFY(expected); // the first toggle's pin is what the server kept
    }

    void unknownSessionSendsNothing()
    {
        FixSessionController fix(*registry);
        const QList<qint64> before = order(*active->sessions());
        const qsizetype sent = sandbox.requests().size();
        // 999 is not in the list, so the toggle ends without sending a request or changing the
        // order.
        testsupport::await(fix.togglePinnedSession(999));
        QCOMPARE(sandbox.requests().size(), sent);
        QCOMPARE(order(*active->sessions()), before);
    }

    void settledValue_data()
    {
        // Each row gives the server's answer, the value requested, and the value settledValue must
        // settle on. "1", "TRUE", 1 and 1.0 settle on true; "0", "yes" and 2 settle on false, even
        // when true was requested. The absent and list rows, both requested true, settle on true.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("requested");
        QTest::addColumn<bool>("settled");
        QTest::newRow("boolean") << QByteArray("{\"is_fixed\":false}") << true << false;
        QTest::newRow("text 0") << QByteArray("{\"is_fixed\":\"0\"}") << true << false;
        QTest::newRow("text 1") << QByteArray("{\"is_fixed\":\"1\"}") << false << true;
        QTest::newRow("text TRUE") << QByteArray("{\"is_fixed\":\"TRUE\"}") << false << true;
        QTest::newRow("text yes") << QByteArray("{\"is_fixed\":\"yes\"}") << true << false;
        QTest::newRow("number 1") << QByteArray("{\"is_fixed\":1}") << false << true;
        QTest::newRow("number 1.0") << QByteArray("{\"is_fixed\":1.0}") << false << true;
        QTest::newRow("number 2") << QByteArray("{\"is_fixed\":2}") << true << false;
        QTest::newRow("absent") << QByteArray("{\"success\":true}") << true << true;
        QTest::newRow("null") << QByteArray("{\"is_fixed\":null}") << false << false;
        QTest::newRow("a list") << QByteArray("{\"is_fixed\":[]}") << true << true;
    }
    void settledValue()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, requested);
        QFETCH(bool, settled);
        const JsonDocument doc = JsonDocument::parse(answer);
        QCOMPARE(FixSessionProvider::settledValue(doc.object("fixed"), requested), settled);
    }

    // ---- tags

    void tagsLoadOnceAndFailuresAreSwallowed()
    {
        TagsController tags(*registry);
        // The first load meets a 500. It logs the warning matched below, leaves the list empty,
        // clears the loading flag and returns without throwing.
        QVERIFY(sandbox.fault(QStringLiteral("/app/tags"), 500));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Erro ao carregar tags: ")));
        testsupport::await(tags.getTags());
        QVERIFY(tags.tags()->isEmpty());
        QVERIFY(!tags.isLoading());

        // The second load succeeds, and isLoadingChanged is emitted exactly twice.
        QSignalSpy busy(&tags, &TagsController::isLoadingChanged);
        TagList *loaded = testsupport::await(tags.getTags());
        // getTags hands back the controller's own list, not a separate one.
        QCOMPARE(loaded, tags.tags());
        QCOMPARE(loaded->count(), 6);
        QCOMPARE(loaded->at(2).text, QStringLiteral("Reclamação"));
        QCOMPARE(busy.count(), 2);

        // Once a load has succeeded, a third call sends no request.
        const qsizetype sent = sandbox.requests().size();
        testsupport::await(tags.getTags());
        QCOMPARE(sandbox.requests().size(), sent);
    }

    void toggle()
    {
        TagsController tags(*registry);
        QSignalSpy updated(&tags, &TagsController::updated);
        const qsizetype before = sandbox.requests().size();
        testsupport::await(tags.toggle(104, 2));
        QCOMPARE(updated.count(), 1);
        const QJsonObject request = requestsSince(before).at(0).toObject();
        QCOMPARE(request[QStringLiteral("method")].toString(), QStringLiteral("POST"));
        QCOMPARE(request[QStringLiteral("path")].toString(), QStringLiteral("/app/tags/toggle"));
        // The body names the session and the tag by id.
        QCOMPARE(QJsonDocument::fromJson(request[QStringLiteral("body")].toString().toUtf8()).object(),
                 (QJsonObject{{QStringLiteral("session"), 104}, {QStringLiteral("tag"), 2}}));

        // A refused toggle throws its own fixed text and does not emit updated again.
        QVERIFY(sandbox.fault(QStringLiteral("/app/tags/toggle"), 500));
        try {
            testsupport::await(tags.toggle(104, 2));
            QFAIL("a refused toggle must fail");
        } catch (const ZarviError &e) {
            QCOMPARE(e.message(), QStringLiteral("Falha ao selecionar Tag."));
        }
        QCOMPARE(updated.count(), 1);
    }

    void tappingTags()
    {
        TagsController tags(*registry);
        testsupport::await(tags.getTags());
        const QSharedPointer<Session> session = active->findSession(101);
        // Session 101 starts with tags 1 and 2 in the sandbox seed.
        QCOMPARE(tagIds(*session), (QList<qint64>{1, 2}));
        QSignalSpy notices(&tags, &TagsController::tagNotice);
        QSignalSpy listChanged(tags.tags(), &ObservableListBase::changed);

        // Tapping a tag the session holds removes it; tapping one it lacks appends it.
        testsupport::await(tags.tapTag(session.data(), tags.tags()->at(0))); // VIP: has it
        QCOMPARE(tagIds(*session), (QList<qint64>{2}));
        testsupport::await(tags.tapTag(session.data(), tags.tags()->at(2))); // Reclamação: has not
        QCOMPARE(tagIds(*session), (QList<qint64>{2, 3}));
        QCOMPARE(notices.count(), 2);
        QCOMPARE(notices.at(0), (QVariantList{QStringLiteral("Tag VIP removida!"), false}));
        QCOMPARE(notices.at(1), (QVariantList{QStringLiteral("Tag Reclamação adicionada!"), true}));
        // The company list emits changed once per tap.
        QCOMPARE(listChanged.count(), 2);
        // The server followed both taps.
        QList<qint64> onServer;
        // Reads the server's tags for session 101 to check that both toggles reached it.
        for (const QJsonValue &s :
             QJsonDocument::fromJson(sandbox.get(QStringLiteral("/app/operator/active-sessions"), token)).array())
            if (s[QStringLiteral("id")].toInteger() == 101)
                for (const QJsonValue &t : s[QStringLiteral("tags")].toArray())
                    onServer << t[QStringLiteral("id")].toInteger();
        QCOMPARE(onServer, (QList<qint64>{2, 3}));

        // Twice the same tag: one tap removes both.
        session->tags()->append(tags.tags()->at(1));
        // The duplicate exists only on the client side.
        QCOMPARE(tagIds(*session), (QList<qint64>{2, 3, 2}));
        // A single tap on the doubled tag drops both copies.
        testsupport::await(tags.tapTag(session.data(), tags.tags()->at(1)));
        QCOMPARE(tagIds(*session), (QList<qint64>{3}));
    }

    // A refused toggle puts the session's tags back as they were, tells why, and claims no
    // success; meanwhile the change shows at once.
    void refusedTapIsPutBack_data()
    {
        QTest::addColumn<int>("tagRow"); // a row of the company's list: VIP, Pedido, Reclamação, …
        QTest::addColumn<QList<qint64>>("duringCall");
        // Row 1 is held twice, so the tap removes both copies and leaves {1}. Row 2 is missing, so
        // it is appended, giving {1, 2, 2, 3}.
        QTest::newRow("removing a tag held twice") << 1 << QList<qint64>{1};
        QTest::newRow("adding a tag") << 2 << QList<qint64>{1, 2, 2, 3};
    }
    void refusedTapIsPutBack()
    {
        QFETCH(int, tagRow);
        QFETCH(QList<qint64>, duringCall);
        TagsController tags(*registry);
        testsupport::await(tags.getTags());
        const QSharedPointer<Session> session = active->findSession(101);
        session->tags()->append(tags.tags()->at(1));
        const QList<qint64> before{1, 2, 2};
        QCOMPARE(tagIds(*session), before);
        QSignalSpy notices(&tags, &TagsController::tagNotice);
        QSignalSpy failures(&tags, &TagsController::tagToggleFailed);
        QVERIFY(sandbox.fault(QStringLiteral("/app/tags/toggle"), 500));
        // The warning the failed tap logs, which carries the same text that tagToggleFailed sends.
        QTest::ignoreMessage(QtWarningMsg, "Erro ao selecionar tag: Falha ao selecionar Tag.");
        QCoro::Task<void> tap = tags.tapTag(session.data(), tags.tags()->at(tagRow));
        // The optimistic change is visible while the request is still out.
        QCOMPARE(tagIds(*session), duringCall);
        testsupport::await(std::move(tap));
        QCOMPARE(tagIds(*session), before);
        // A failure sends no notice, and exactly one failure signal with the fixed text.
        QCOMPARE(notices.count(), 0);
        QCOMPARE(failures.count(), 1);
        QCOMPARE(failures.at(0).at(0).toString(), QStringLiteral("Falha ao selecionar Tag."));
    }

    void sortByText()
    {
        TagsController tags(*registry);
        tags.tags()->setItems({Tag{.id = 1, .text = QStringLiteral("b")}, Tag{.id = 2, .text = QStringLiteral("A")},
                               Tag{.id = 3, .text = QStringLiteral("c")}});
        // Sorting the three tags must give A, b, c.
        tags.sortTagsByText();
        QStringList texts;
        for (const Tag &t : *tags.tags())
            texts << t.text;
        QCOMPARE(texts, (QStringList{QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("c")}));
    }

    void colours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("background");
        QTest::addColumn<quint32>("foreground");
        // Only a six-digit "#RRGGBB", in either case, is used as given, with full alpha for both
        // colours. A name, the three-digit form, bad digits, "#0x1234" or an eight-digit value all
        // fall back to the pair 0xFF000000 and 0xFFF3F4F6.
        QTest::newRow("red") << "#FF0000" << quint32(0xFFFF0000) << quint32(0xFFFF0000);
        QTest::newRow("lower case") << "#7c3aed" << quint32(0xFF7C3AED) << quint32(0xFF7C3AED);
        QTest::newRow("a name") << "red" << quint32(0xFF000000) << quint32(0xFFF3F4F6);
        QTest::newRow("short form") << "#F00" << quint32(0xFF000000) << quint32(0xFFF3F4F6);
        QTest::newRow("not hexadecimal") << "#GG0000" << quint32(0xFF000000) << quint32(0xFFF3F4F6);
        QTest::newRow("prefix inside") << "#0x1234" << quint32(0xFF000000) << quint32(0xFFF3F4F6);
        QTest::newRow("with alpha") << "#80FF0000" << quint32(0xFF000000) << quint32(0xFFF3F4F6);
    }
    void colours()
    {
        QFETCH(QString, text);
        QFETCH(quint32, background);
        QFETCH(quint32, foreground);
        // Both static functions are checked against the same input.
        QCOMPARE(TagsController::backgroundColor(text), background);
        QCOMPARE(TagsController::textColor(text), foreground);
    }
};

QTEST_GUILESS_MAIN(TestFixSessionTags)
#include "test_fix_session_tags.moc"
