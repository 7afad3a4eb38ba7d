// Starting a new conversation: the calling-code split of a picked contact, the number the
// start button sends, and the start itself against a real sandbox.

#include "app/navigator.h"
#include "app/service_registry.h"
#include "app/zarvi_error.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/chat_controller.h"
#include "controllers/holding_sessions_controller.h"
#include "controllers/user_controller.h"
#include "net/api_client.h"
#include "net/secure_store.h"
#include "sandbox_process.h"
#include "test_support.h"
#include "utils/phone_numbers.h"

#include <QtTest>

// The sandbox holds the demo data; init builds a fresh registry with the client, navigator, both
// session controllers and the chat, and cleanup deletes only the registry, so the pointers below
// are reassigned each test.
class TestStartConversation : public QObject
{
    Q_OBJECT

private:
    SandboxProcess sandbox;
    ServiceRegistry *registry = nullptr;
    Navigator *navigator = nullptr;
    ActiveSessionsController *active = nullptr;
    ChatController *chat = nullptr;

    // Not registered, so no account load starts on its own.
    std::unique_ptr<UserController> makeController() { return std::make_unique<UserController>(*registry); }

    // The sandbox keeps a log of every request it served; copying from index from onward returns
    // only the requests made after a count taken earlier.
    QJsonArray requestsSince(qsizetype from)
    {
        const QJsonArray all = sandbox.requests();
        QJsonArray out;
        for (qsizetype i = from; i < all.size(); ++i)
            out.append(all.at(i));
        return out;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(sandbox.start(), qPrintable(sandbox.error())); }

    void init()
    {
        QVERIFY(sandbox.reset());
        const QString token = sandbox.login(QStringLiteral("operador@zarvi.dev"));
        QVERIFY(!token.isEmpty());
        registry = new ServiceRegistry;
        auto *store = registry->put<SecureStore>(new MemorySecureStore);
        testsupport::await(store->write(QStringLiteral("token"), token));
        registry->put(new ApiClient(sandbox.baseUrl(), store));
        // The navigator starts on route "/" so every page and overlay check begins from one known
        // page.
        navigator = registry->put(new Navigator);
        navigator->clearAndOpen(QStringLiteral("/"));
        active = registry->put(new ActiveSessionsController(*registry));
        // Put without keeping a pointer; no test reads it directly.
        registry->put(new HoldingSessionsController(*registry));
        chat = registry->put(new ChatController(*registry));
        // Only the active list is loaded before each test; the start tests compare against its
        // count and its session 101.
        testsupport::await(active->getActiveSessions());
    }
    void cleanup()
    {
        delete registry;
        registry = nullptr;
    }

    void callingCodeSplit_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("national");
        // The expected split is the longest known calling code at the front of the token's digits,
        // with the remaining digits as the national part; the fallback code used here is "49".
        QTest::newRow("Brazil, written out") << "+55 (11) 98765-4321"
                                             << "55"
                                             << "11987654321";
        QTest::newRow("Brazil, digits") << "5511987654321"
                                        << "55"
                                        << "11987654321";
        QTest::newRow("one digit") << "+1 (212) 555-0100"
                                   << "1"
                                   << "2125550100";
        QTest::newRow("two digits") << "+44 20 7946 0958"
                                    << "44"
                                    << "2079460958";
        QTest::newRow("three digits") << "+351 912 345 678"
                                      << "351"
                                      << "912345678";
        // The longest match wins: "1684" is tried before "1", so this number keeps four code
        // digits and seven national ones.
        QTest::newRow("four digits over 1") << "+1 684 733 1234"
                                            << "1684"
                                            << "7331234";
        // A token that is only a code gives an empty national part.
        QTest::newRow("the code alone") << "+351"
                                        << "351"
                                        << "";
        // No calling code begins with 0: the code stays and no digit is lost.
        QTest::newRow("no match") << "(011) 98765-4321"
                                  << "49"
                                  << "011987654321";
        // With no digits at all the fallback code is returned and the national part is empty.
        QTest::newRow("no digits") << "abc"
                                   << "49"
                                   << "";
    }
    void callingCodeSplit()
    {
        QFETCH(QString, token);
        QFETCH(QString, code);
        QFETCH(QString, national);
        // The second argument is the code returned when no known code matches the digits.
        const PhoneNumbers::Split split = PhoneNumbers::splitCallingCode(token, QStringLiteral("49"));
        QCOMPARE(split.countryCode, code);
        QCOMPARE(split.national, national);
    }

    void codesAreLongestFirst()
    {
        const QStringList &codes = PhoneNumbers::callingCodesLongestFirst();
        // The lengths must never grow along the list, which lets a split take the first matching
        // code as the longest.
        QVERIFY(codes.size() > 200);
        for (qsizetype i = 1; i < codes.size(); ++i)
            QVERIFY(codes.at(i - 1).size() >= codes.at(i).size());
        QVERIFY(codes.contains(QStringLiteral("55")) && codes.contains(QStringLiteral("1")));
    }

    void pickingAContact()
    {
        auto account = makeController();
        // Contact mode is switched on before picking; the check after the pick shows it switched
        // off again.
        account->toggleContactMode();
        // A number with a known code sets that code and returns only the national digits.
        QCOMPARE(account->pickContact(QStringLiteral("+55 11 99876-5432")), QStringLiteral("11998765432"));
        QCOMPARE(account->countryCode(), QStringLiteral("55"));
        QVERIFY(!account->contactMode());
        // A number starting with 0 matches no code, so the code chosen just before, 351, stays and
        // every digit is returned.
        account->setCountryCode(QStringLiteral("351"));
        account->toggleContactMode();
        QCOMPARE(account->pickContact(QStringLiteral("0800 123")), QStringLiteral("0800123"));
        QCOMPARE(account->countryCode(), QStringLiteral("351")); // kept
    }

    void phoneForStart_data()
    {
        QTest::addColumn<bool>("channelChosen");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("phone");
        // Brackets, spaces and dashes are dropped and the controller's country code, 55 here, goes
        // in front: 11987654321 becomes 5511987654321.
        QTest::newRow("eleven digits with brackets") << true << "(11) 98765-4321"
                                                     << "5511987654321";
        // With no digit at all the result is empty.
        QTest::newRow("only spaces and dashes") << true << " - -  "
                                                << "";
        // Without a selected channel the result is empty even for a full number.
        QTest::newRow("no channel") << false << "11987654321"
                                    << "";
    }
    void phoneForStart()
    {
        QFETCH(bool, channelChosen);
        QFETCH(QString, typed);
        QFETCH(QString, phone);
        auto account = makeController();
        if (channelChosen)
            account->setSelectedChannelId(1);
        QCOMPARE(account->phoneForStart(typed), phone);
    }

    void startPutsTheNewSessionFirstAndOpensIt()
    {
        auto account = makeController();
        // The dialog's id is passed to the start so it closes this form; the notice opened after
        // it must survive.
        const int dialog = navigator->openOverlay(Navigator::Dialog, QStringLiteral("StartNewSessionWidget"));
        navigator->openOverlay(Navigator::Notice, QStringLiteral("notice"));
        const int count = active->sessions()->count();
        // The request count before the start, so the first request after it is the start call
        // itself.
        const qsizetype before = sandbox.requests().size();

        const QSharedPointer<Session> started =
            testsupport::await(account->startConversation(1, QStringLiteral("5511912345678"), dialog));

        // The start call carries channel and phone as a JSON body, compared here as a parsed
        // object so key order does not matter.
        const QJsonObject request = requestsSince(before).at(0).toObject();
        QCOMPARE(request[QStringLiteral("path")].toString(), QStringLiteral("/app/start-conversation"));
        QCOMPARE(
            QJsonDocument::fromJson(request[QStringLiteral("body")].toString().toUtf8()).object(),
            (QJsonObject{{QStringLiteral("channel"), 1}, {QStringLiteral("phone"), QStringLiteral("5511912345678")}}));
        // The new session is added once, at the front of the active list, and is the one the chat
        // opens.
        QCOMPARE(active->sessions()->count(), count + 1);
        QCOMPARE(active->sessions()->at(0), started);
        QCOMPARE(chat->session(), started);
        // The new session's customer token is the phone that was sent.
        QCOMPARE(started->costumer()->token(), QStringLiteral("5511912345678"));
        QCOMPARE(navigator->overlayCount(), 1); // the form went, the notice stays
        QVERIFY(navigator->overlays().at(0).id != dialog);
        QVERIFY(!account->isStarting());
    }

    void startClosesOnlyItsOwnForm()
    {
        auto account = makeController();
        // Two dialogs are open, and the start is given only the first one's id.
        const int form = navigator->openOverlay(Navigator::Dialog, QStringLiteral("StartNewSessionWidget"));
        const int other = navigator->openOverlay(Navigator::Dialog, QStringLiteral("other"));
        testsupport::await(account->startConversation(1, QStringLiteral("5511912345678"), form));
        // Only the form passed to the start closes; the other dialog stays, checked by id rather
        // than by position.
        QCOMPARE(navigator->overlayCount(), 1);
        QCOMPARE(navigator->overlays().at(0).id, other);
    }

    void startWithAListedSessionOpensTheListedOne()
    {
        auto account = makeController();
        // Session 101 is already in the active list; starting with its customer token returns that
        // same object.
        const QSharedPointer<Session> listed = active->findSession(101);
        const QList<QSharedPointer<Session>> before = active->sessions()->items();
        const QSharedPointer<Session> started =
            testsupport::await(account->startConversation(1, listed->costumer()->token()));
        // The list is unchanged: no session added and none moved.
        QCOMPARE(active->sessions()->items(), before);
        QCOMPARE(started, listed);
        QCOMPARE(chat->session(), listed);
    }

    void refusedStartFails()
    {
        auto account = makeController();
        const int count = active->sessions()->count();
        // A customer another operator is serving.
        QVERIFY_THROWS_EXCEPTION(ZarviError,
                                 testsupport::await(account->startConversation(1, QStringLiteral("5511943210987"))));
        // The sandbox now answers the start path with status 500, so the second start, for a
        // number that otherwise succeeds, must throw too.
        QVERIFY(sandbox.fault(QStringLiteral("/app/start-conversation"), 500));
        QVERIFY_THROWS_EXCEPTION(ZarviError,
                                 testsupport::await(account->startConversation(1, QStringLiteral("5511912345678"))));
        // Neither failure adds a session, opens a chat or leaves the starting flag set.
        QCOMPARE(active->sessions()->count(), count);
        QVERIFY(!chat->hasSession());
        QVERIFY(!account->isStarting());
    }

    void formStartTellsTheOutcome_data()
    {
        QTest::addColumn<bool>("channelChosen");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("added");
        // Rows cover a missing channel, a missing digit, a 500 from the server and a success, each
        // naming the notice text expected and whether a session is added.
        QTest::newRow("no channel") << false << "(11) 91234-5678" << 0 << UserController::startIncompleteMessage
                                    << false;
        QTest::newRow("no digit") << true << " - " << 0 << UserController::startIncompleteMessage << false;
        QTest::newRow("refused") << true << "(11) 91234-5678" << 500 << UserController::startFailedMessage << false;
        QTest::newRow("started") << true << "(11) 91234-5678" << 0 << UserController::startSucceededMessage << true;
    }

    void formStartTellsTheOutcome()
    {
        QFETCH(bool, channelChosen);
        QFETCH(QString, typed);
        QFETCH(int, fault);
        QFETCH(QString, notice);
        QFETCH(bool, added);
        auto account = makeController();
        if (channelChosen)
            account->setSelectedChannelId(1);
        // A fault of 0 leaves the sandbox answering normally.
        if (fault)
            QVERIFY(sandbox.fault(QStringLiteral("/app/start-conversation"), fault));
        const int form = navigator->openOverlay(Navigator::Dialog, QStringLiteral("StartNewSessionWidget"));
        const int count = active->sessions()->count();
        // Exactly one of these two signals is expected per start, with the notice text as its
        // first argument.
        QSignalSpy succeeded(account.get(), &UserController::startSucceeded);
        QSignalSpy failed(account.get(), &UserController::startFailed);

        // The outcome is read from the signals rather than from a returned task.
        account->startFromForm(typed, form, false);
        // Waits up to ten seconds for the single outcome signal.
        QTRY_COMPARE_WITH_TIMEOUT(succeeded.size() + failed.size(), 1, 10000);
        QCOMPARE((added ? succeeded : failed).at(0).at(0).toString(), notice);
        QCOMPARE(active->sessions()->count(), count + (added ? 1 : 0));
        // The form stays open unless the conversation started; the outcome is a notice.
        const auto &overlays = navigator->overlays();
        // On success the form has closed and only the notice is left; otherwise the form stays
        // under the notice, two overlays; either way the last overlay carries the notice text.
        QCOMPARE(overlays.size(), added ? 1 : 2);
        QCOMPARE(overlays.last().properties.value(QStringLiteral("text")).toString(), notice);
        QVERIFY(!account->isStarting());
    }

    void narrowLayoutWaitsForTheConversationPage()
    {
        auto account = makeController();
        // In the narrow layout the conversation opens as a page of its own, and the start waits
        // for that page to go before finishing.
        chat->setDesktopLayout(false);
        bool done = false;
        // The coroutine captures account and done by reference; keeping task alive lets it run
        // while the test polls the event loop.
        auto run = [&]() -> QCoro::Task<void> {
            co_await account->startConversation(1, QStringLiteral("5511912345678"));
            done = true;
        };
        auto task = run();
        // The start pushes "/chat" with the session as an argument, the same object the chat
        // holds.
        QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), QStringLiteral("/chat"), 10000);
        QCOMPARE(navigator->currentArguments().value(QStringLiteral("session")).value<Session *>(), chat->sessionPtr());
        // The start is still running while the page is shown, which is why done stays false until
        // the page is popped.
        QVERIFY(account->isStarting());
        QVERIFY(!account->isLoading()); // the sessions panel stays shown
        QVERIFY(!done);
        // Going back closes the conversation page, and that lets the start finish.
        navigator->back();
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QVERIFY(!account->isStarting());
    }

    // A sign-out drops every page in one step, the conversation's among them: the start ends
    // (it used to resume a waiter that had already gone, and crashed).
    void narrowStartEndsWhenAllPagesGoAtOnce()
    {
        auto account = makeController();
        chat->setDesktopLayout(false);
        // "/" and "/search" are on the stack before the start pushes "/chat", so the later
        // clearAndOpen removes several pages at once.
        navigator->clearAndOpen(QStringLiteral("/"));
        navigator->push(QStringLiteral("/search"));
        bool done = false;
        auto run = [&]() -> QCoro::Task<void> {
            co_await account->startConversation(1, QStringLiteral("5511912345678"));
            done = true;
        };
        auto task = run();
        QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), QStringLiteral("/chat"), 10000);
        // Replaces every page with "/login" in one call; the start must end from this alone, with
        // no back step.
        navigator->clearAndOpen(QStringLiteral("/login"));
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QVERIFY(!account->isStarting());
        // A short extra run of the event loop lets any late step of the finished start run while
        // the test is still alive to see it.
        QTest::qWait(50); // nothing left to run late
    }
};

QTEST_GUILESS_MAIN(TestStartConversation)
#include "test_start_conversation.moc"
