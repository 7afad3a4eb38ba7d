import QtQuick
import QtTest
import Zarvi.Ui

// The operator's day, through the whole window: logging in by typing, the queues changing
// live, taking a session, talking, moving between conversations, and the server's faults and
// delays on the way.
Item {
    id: root

    JourneyCase {
        name: "Journeys"

        function test_queueTakeTalkAndMoveOn_data() {
            return [ { tag: "wide", width: 1280 }, { tag: "narrow", width: 700 } ]
        }

        // A colleague puts a session back in a queue while the operator watches it; the
        // operator takes it (pressing "Iniciar" twice), writes, goes to another conversation
        // and comes back.
        function test_queueTakeTalkAndMoveOn(data) {
            openWindow(data.width)
            logIn("operador@zarvi.dev")
            openTab("waitingTab")
            verify(!isShown("Gabriel Moreira"))

            compare(Sandbox.postAs("beatriz@zarvi.dev", "/app/operator/put-on-hold", { "session": 121 }), 200)
            tap(row("Gabriel Moreira"))
            tryVerify(function() { return notices.signalArguments.some(function(a) { return a[1] === "Novo atendimento em espera!" }) },
                      10000, "the desktop is told of the new waiting session")

            conversationOf("Gabriel Moreira")
            tap(waitNamed("initButton"))
            const start = waitNamed("startButton")
            tap(start)
            mouseClick(start) // impatient: the second press, at once, must not ask again
            tryVerify(function() { return messageBars.signalArguments.some(function(a) { return a[0] === "Atendimento iniciado com sucesso!" }) }, 10000)
            compare(requestsTo("/app/operator/init-session").length, 1)
            verify(!messageBars.signalArguments.some(function(a) { return a[0] === "A sessão já foi iniciada por outro atendente!" }))
            settled()

            // The conversation is the operator's own now, with its messages and the composer.
            const list = conversationOf("Gabriel Moreira")
            tryVerify(function() { return list.count > 0 }, 10000, "the taken conversation shows its messages")
            compare(Chat.session.id, 121)
            const field = waitNamed("messageField")
            tap(field)
            type("Bom dia, Gabriel")
            verify(named("sendButton").visible)
            keyClick(Qt.Key_Return)
            waitShown("Bom dia, Gabriel", true, "the sent message in the conversation")
            compare(field.text, "")

            // Another conversation, then back.
            if (data.width < 800)
                tap(waitNamed("backButton"))
            openTab("activeTab")
            tap(row("Maria Oliveira"))
            conversationOf("Maria Oliveira")
            verify(!isShown("Bom dia, Gabriel", true))
            if (data.width < 800)
                tap(waitNamed("backButton"))
            tap(row("Gabriel Moreira"))
            conversationOf("Gabriel Moreira")
            waitShown("Bom dia, Gabriel", true, "the message sent before is still there")
        }

        // The newest pick wins, whatever order the answers come in.
        function test_twoQuickPicks() {
            openWindow(1280)
            logIn("operador@zarvi.dev")
            openTab("activeTab")
            verify(Sandbox.delay("/app/operator/session", 700, 1))
            tap(row("Maria Oliveira"))
            tap(row("Ricardo Nunes"))
            conversationOf("Ricardo Nunes")
            wait(1500) // Maria's late answer has come by now
            conversationOf("Ricardo Nunes")
            compare(Chat.session.id, 102)
        }

        // A conversation that failed to load offers a retry, and does not stand in the way of
        // the next one.
        function test_aFailedLoadThenAnotherPick() {
            openWindow(1280)
            logIn("operador@zarvi.dev")
            openTab("activeTab")
            verify(Sandbox.fault("/app/operator/session", 500, 1))
            tap(row("Maria Oliveira"))
            waitShown("Não foi possível carregar a conversa.")
            tap(row("Ricardo Nunes"))
            conversationOf("Ricardo Nunes")
            verify(!isShown("Não foi possível carregar a conversa."))
            tap(row("Maria Oliveira"))
            conversationOf("Maria Oliveira")
        }

        // Nothing of one operator is shown to the next one at the same desk.
        function test_logOutAndAnotherOperatorLogsIn() {
            openWindow(1280)
            logIn("operador@zarvi.dev")
            openTab("activeTab")
            tap(row("Maria Oliveira"))
            conversationOf("Maria Oliveira")
            tap(waitNamed("messageField"))
            type("rascunho")

            tap(waitNamed("panelMenuButton"))
            tap(waitNamed("logoutItem"))
            tryVerify(function() { return page() && page().objectName === "loginPage" }, 10000)

            logIn("beatriz@zarvi.dev")
            waitShown("Nenhuma sessão selecionada")
            openTab("activeTab")
            row("Gabriel Moreira") // her own conversation
            verify(!isShown("Maria Oliveira"), "the other operator's customer")
            verify(!isShown("rascunho", true))
            compare(Chat.session.id, 0)
            compare(Chat.replyMessage, null)
            compare(Chat.hasText, false)
        }

        // The token is revoked on the server (signed out elsewhere): the next call's 401 takes
        // the operator to the login page with a plain reason, and nothing of theirs stays.
        function test_aRevokedTokenLeadsBackToTheLogin() {
            openWindow(1280)
            logIn("operador@zarvi.dev")
            openTab("activeTab")
            tap(row("Maria Oliveira"))
            conversationOf("Maria Oliveira")
            // Every call of the opening done (the last is the conversation's channel): the
            // operator's next step is what meets the refusal.
            waitFor(function() { return Sandbox.listeners("private-session.101") === 1 }, "the conversation's channel")
            verify(Sandbox.revokeTokens())
            tap(row("Ricardo Nunes"))
            tryVerify(function() { return page() && page().objectName === "loginPage" }, 10000, "back to the login")
            waitFor(function() { return messageBars.signalArguments.some(function(a) {
                return a[0] === "Sua sessão foi encerrada. Entre novamente." }) }, "the reason's bar", 5000,
                function() { return JSON.stringify(messageBars.signalArguments) })
            verify(named("messageBar").visible, "the reason's bar over the login page")
            compare(Chat.session.id, 0)
            compare(ActiveSessions.sessions.count, 0)

            // Signing in again works, and the old token's late answers change nothing.
            logIn("operador@zarvi.dev")
            openTab("activeTab")
            tap(row("Maria Oliveira"))
            conversationOf("Maria Oliveira")
            wait(300)
            verify(page().objectName !== "loginPage")
        }

        // What the client kept of pages the signed-out operator saw is not served to the next
        // sign-in: the link preview is asked for again.
        function test_aNewSignInFetchesLinkPreviewsAgain() {
            const path = "/demo/pages/central-ajuda"
            openWindow(1280)
            logIn("operador@zarvi.dev")
            openTab("activeTab")
            tap(row("Maria Oliveira"))
            conversationOf("Maria Oliveira")
            tap(waitNamed("messageField"))
            type("Veja " + Sandbox.baseUrl() + path)
            keyClick(Qt.Key_Return)
            tryVerify(function() { return requestsTo(path).length === 1 }, 10000, "the link's page fetched")
            waitShown("Central de Ajuda Zarvi", false, "its preview")

            tap(waitNamed("panelMenuButton"))
            tap(waitNamed("logoutItem"))
            tryVerify(function() { return page() && page().objectName === "loginPage" }, 10000)
            logIn("operador@zarvi.dev")
            openTab("activeTab")
            tap(row("Maria Oliveira"))
            conversationOf("Maria Oliveira")
            tryVerify(function() { return requestsTo(path).length === 2 }, 10000, "fetched again")
            waitShown("Central de Ajuda Zarvi", false, "its preview again")
        }

        // The realtime connection drops while a conversation is open: it comes back and the
        // customer's next message reaches the open conversation.
        function test_reconnectWhileAConversationIsOpen() {
            openWindow(1280)
            logIn("operador@zarvi.dev")
            openTab("activeTab")
            tap(row("Maria Oliveira"))
            conversationOf("Maria Oliveira")
            tryVerify(function() { return MainPage.realtime && MainPage.realtime.isConnected }, 10000)
            verify(Sandbox.dropRealtime())
            tryVerify(function() { return !MainPage.realtime.isConnected }, 10000)
            tryVerify(function() { return MainPage.realtime.isConnected }, 110000, "reconnected")
            wait(300) // the channels are authorised again

            const message = Sandbox.sessionJson(101).messages[0]
            message.id = 99001
            message.message = "Voltei, alguém aí?"
            verify(Sandbox.emitEvent("private-user.7", "NewActiveMessageEvent", { "message": message }))
            waitShown("Voltei, alguém aí?", true, "the message after the reconnection")
        }

        // A first load of the active list that fails says so and can be asked again, in both
        // layouts.
        function test_aFailedFirstLoadOffersARetry_data() {
            return [ { tag: "wide", width: 1280 }, { tag: "narrow", width: 700 } ]
        }
        function test_aFailedFirstLoadOffersARetry(data) {
            // Every load on the way in fails: the login's, the panel's.
            verify(Sandbox.fault("/app/operator/active-sessions", 500, 100))
            openWindow(data.width)
            tryVerify(function() { return page() && page().objectName === "loginPage" }, 10000)
            mouseClick(findChild(page(), "emailField"))
            type("operador@zarvi.dev")
            keyClick(Qt.Key_Return)
            type("zarvi-demo")
            keyClick(Qt.Key_Return)
            tryVerify(function() { return page() && page().objectName === "dashboardPage" }, 10000)
            if (data.width >= 800)
                openTab("activeTab")
            waitShown("Não foi possível carregar os atendimentos.")
            verify(Sandbox.clearFault("/app/operator/active-sessions"))
            click("Tentar novamente")
            if (data.width < 800)
                openTab("activeTab")
            row("Maria Oliveira")
            verify(!isShown("Não foi possível carregar os atendimentos."))
        }
    }
}
