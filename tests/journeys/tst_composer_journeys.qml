import QtQuick
import QtTest
import Zarvi.Ui

// What the operator writes belongs to the conversation it was written in: replies and drafts
// across other conversations and layout changes; the composer's send button for every way
// text gets in; dialogs that must not be dismissed; a search result that left its queue.
Item {
    id: root

    JourneyCase {
        name: "ComposerJourneys"

        function openMaria(width) {
            openWindow(width)
            logIn("operador@zarvi.dev")
            openTab("activeTab")
            tap(row("Maria Oliveira"))
            return conversationOf("Maria Oliveira")
        }

        function test_replyAndDraftStayWithTheirConversation() {
            openMaria(1280)
            replyTo("Perfeito, ")
            const quoted = Chat.replyMessage.id
            tap(waitNamed("messageField"))
            type("rascunho da Maria")

            // Another customer's conversation starts clean: no quote, no text, no send button.
            tap(row("Ricardo Nunes"))
            conversationOf("Ricardo Nunes")
            compare(waitNamed("messageField").text, "")
            verify(named("replySlot") === null || !named("replySlot").visible)
            verify(named("sendButton") === null || !named("sendButton").visible)
            compare(Chat.replyMessage, null)

            // A send there quotes nothing of Maria's.
            tap(named("messageField"))
            type("para o Ricardo")
            keyClick(Qt.Key_Return)
            waitShown("para o Ricardo", true)
            // The text shows at once; the call follows.
            tryVerify(function() { return requestsTo("/app/message/text").length > 0 }, 5000, "the text was sent")
            const sends = requestsTo("/app/message/text")
            compare(JSON.parse(sends[sends.length - 1].body).quoted, null)

            // Back to Maria: her draft and her reply are as she left them.
            tap(row("Maria Oliveira"))
            conversationOf("Maria Oliveira")
            compare(waitNamed("messageField").text, "rascunho da Maria")
            verify(named("sendButton").visible)
            verify(named("replySlot").visible)
            compare(Chat.replyMessage.id, quoted)
        }

        // Crossing 800 px and back keeps the conversation, its reply and its draft.
        function test_resizeAcrossTheSplitKeepsEverything() {
            openMaria(1280)
            replyTo("Perfeito, ")
            tap(waitNamed("messageField"))
            type("meio escrito")
            resize(700)
            waitNamed("sessionsPanel")
            resize(1280)
            conversationOf("Maria Oliveira")
            compare(waitNamed("messageField").text, "meio escrito")
            verify(named("sendButton").visible)
            verify(named("replySlot").visible)
        }

        // Text that an input method (or a dead key) commits is the operator's own: the send
        // button shows.
        function test_anInputMethodCommitShowsTheSendButton() {
            openMaria(1280)
            tap(waitNamed("messageField"))
            verify(!named("sendButton").visible)
            verify(Sandbox.commitText("é"))
            compare(named("messageField").text, "é")
            tryVerify(function() { return named("sendButton").visible }, 2000)
            keyClick(Qt.Key_Backspace)
            tryVerify(function() { return !named("sendButton").visible }, 2000)
        }

        // The forced update cannot be put off with Escape; nor can the close confirmation while
        // its logout runs.
        function test_escapeLeavesWhatMustStay() {
            openWindow(1280)
            logIn("operador@zarvi.dev")
            Navigator.openOverlay(Navigator.Dialog, "appVersion", { "version": { "name": "9.9.9", "build": 999 }, "update": true })
            const update = waitNamed("appVersionDialog")
            keyClick(Qt.Key_Escape)
            wait(0)
            verify(update.visible, "the update dialog stays")
            compare(Navigator.overlayCount, 1)
            Navigator.closeAllOverlays()

            verify(Sandbox.delay("/app/logout", 800, 1))
            window.close()
            tap(waitNamed("yesButton"))
            keyClick(Qt.Key_Escape)
            wait(0)
            verify(named("closeConfirmationDialog") !== null, "the confirmation stays while the logout runs")
            tryVerify(function() { return !window.visible }, 10000, "the window closes after the logout")
        }

        // On a narrow window, a search result whose session left its queue since the search
        // (a colleague took it and handed it to this operator) opens that conversation.
        function test_aSearchResultThatLeftItsQueueOpens() {
            openWindow(700)
            logIn("operador@zarvi.dev")
            tap(waitNamed("searchButton"))
            tryVerify(function() { return page().objectName === "searchPage" }, 10000)
            type("Aline")
            // The search has run with the whole name (it waits for the typing to pause).
            tryVerify(function() { return named("searchResults").count === 1 }, 10000)
            waitShown("Aline Barbosa")
            verify(Sandbox.takeAs("beatriz@zarvi.dev", 202))
            compare(Sandbox.postAs("beatriz@zarvi.dev", "/app/operator/transfer-session", { "session": 202, "operator": 7 }), 200)
            // Both events have come: out of the queue, and handed to this operator.
            tryVerify(function() {
                for (let i = 0; i < WaitingSessions.departments.count; ++i) {
                    const sessions = WaitingSessions.departments.get(i).sessions
                    for (let j = 0; j < sessions.count; ++j)
                        if (sessions.get(j).id === 202)
                            return false
                }
                for (let k = 0; k < ActiveSessions.sessions.count; ++k)
                    if (ActiveSessions.sessions.get(k).id === 202)
                        return true
                return false
            }, 10000, "the session left its queue for the operator's own list")
            tap(waitShown("Aline Barbosa"))
            tryVerify(function() { return page().objectName === "chatPage" }, 10000)
            const list = conversationOf("Aline Barbosa")
            tryVerify(function() { return list.count > 0 }, 10000, "its messages")
        }
    }
}
