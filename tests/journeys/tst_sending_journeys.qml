import QtQuick
import QtTest
import Zarvi.Ui

// Nothing the operator writes is lost: a text the server refuses stays in the conversation as
// a failed bubble with its reason, to send again or discard; a text whose answer never came
// is looked for before a retry is offered; drafts follow their conversation.
Item {
    id: root

    JourneyCase {
        name: "SendingJourneys"

        function openMaria(width) {
            openWindow(width)
            logIn("operador@zarvi.dev")
            openTab("activeTab")
            tap(row("Maria Oliveira"))
            return conversationOf("Maria Oliveira")
        }

        function send(text) {
            tap(waitNamed("messageField"))
            type(text)
            keyClick(Qt.Key_Return)
        }

        // The rows of the open conversation that show this text, by the list's own items (a row
        // that moved leaves its old item in the reuse pool, culled but not hidden).
        function bubblesOf(text) {
            const list = named("chatMessageList")
            const out = []
            for (let i = 0; i < list.count; ++i) {
                const item = list.itemAtIndex(i)
                if (item && item.message && item.message.message.endsWith(": " + text))
                    out.push(item)
            }
            return out
        }

        function waitOneBubble(text) {
            tryVerify(function() { return bubblesOf(text).length === 1 }, 5000, "one bubble of " + text)
        }

        function serverCopies(text) {
            const session = Sandbox.sessionJson(101)
            return session.messages.filter(function(m) { return m.message.endsWith(": " + text) }).length
        }

        function test_aRefusedTextIsRetriedOrDiscarded_data() {
            return [ { tag: "wide", width: 1280 }, { tag: "narrow", width: 700 } ]
        }

        function test_aRefusedTextIsRetriedOrDiscarded(data) {
            openMaria(data.width)
            verify(Sandbox.fault("/app/message/text", 500, 2))
            send("primeira tentativa")
            waitShown("Não enviada: Erro ao enviar mensagem.")
            compare(named("messageField").text, "")
            compare(bubblesOf("primeira tentativa").length, 1)
            compare(findChild(bubblesOf("primeira tentativa")[0], "statusIcon").description, "Erro no envio")
            // A failed text has nothing to reply to or react to yet.
            compare(findChild(bubblesOf("primeira tentativa")[0], "optionsMenu").visible, false)

            // The first retry fails again: the bubble is still one, still failed.
            tap(waitNamed("retrySendButton"))
            tryVerify(function() { return messageBars.count === 2 }, 5000, "the second failure is reported")
            waitShown("Não enviada: Erro ao enviar mensagem.")
            waitOneBubble("primeira tentativa")

            // The second goes through: one message, delivered, no failure left on screen.
            tap(waitNamed("retrySendButton"))
            tryVerify(function() {
                const b = bubblesOf("primeira tentativa")
                return b.length === 1 && b[0].message.id > 0
            }, 5000, "the server's message takes the bubble's place")
            verify(!isShown("Não enviada:", true))
            const sent = bubblesOf("primeira tentativa")
            compare(findChild(sent[0], "statusIcon").description, "Enviada")
            compare(serverCopies("primeira tentativa"), 1)

            // Discard: the bubble leaves and nothing reaches the server.
            verify(Sandbox.fault("/app/message/text", 422))
            send("melhor nao")
            waitShown("Não enviada: Erro ao enviar mensagem.")
            const requests = requestsTo("/app/message/text").length
            tap(waitNamed("discardSendButton"))
            tryVerify(function() { return bubblesOf("melhor nao").length === 0 }, 5000, "the bubble goes")
            verify(!isShown("Não enviada: Erro ao enviar mensagem."))
            compare(requestsTo("/app/message/text").length, requests)
            compare(serverCopies("melhor nao"), 0)
        }

        // The server stored the text but its answer came after the client gave up: the client
        // finds it and shows it once, with no retry to duplicate it.
        function test_aLateAnswerIsNotSentTwice() {
            openMaria(1280)
            Sandbox.setStallTimeoutMs(600)
            verify(Sandbox.delay("/app/message/text", 2500))
            send("resposta atrasada")
            tryVerify(function() {
                const b = bubblesOf("resposta atrasada")
                return b.length === 1 && b[0].message.id > 0
            }, 10000, "the stored message takes the bubble's place")
            verify(!isShown("Não enviada:", true))
            verify(named("retrySendButton") === null || !named("retrySendButton").visible)
            compare(requestsTo("/app/message/text").length, 1)
            compare(serverCopies("resposta atrasada"), 1)
            // The late answer itself changes nothing.
            wait(2500)
            compare(bubblesOf("resposta atrasada").length, 1)
        }

        // No answer and nothing stored: a failed bubble, and its retry sends it once.
        function test_aLostTextIsOfferedAgain() {
            openMaria(1280)
            Sandbox.setStallTimeoutMs(600)
            verify(Sandbox.fault("/app/message/text", 0, 1, true))
            send("sumiu no caminho")
            waitShown("Não enviada: Sem resposta do servidor.")
            compare(serverCopies("sumiu no caminho"), 0)
            Sandbox.setStallTimeoutMs(10000)
            tap(waitNamed("retrySendButton"))
            tryVerify(function() {
                const b = bubblesOf("sumiu no caminho")
                return b.length === 1 && b[0].message.id > 0
            }, 5000, "the server's message takes the bubble's place")
            verify(!isShown("Não enviada:", true))
            compare(serverCopies("sumiu no caminho"), 1)
        }

        // A failed text stays with its conversation while the operator works in another.
        function test_aFailedTextWaitsInItsConversation() {
            openMaria(1280)
            verify(Sandbox.fault("/app/message/text", 500))
            send("fica com a Maria")
            waitShown("Não enviada: Erro ao enviar mensagem.")
            tap(row("Ricardo Nunes"))
            conversationOf("Ricardo Nunes")
            verify(!isShown("Não enviada:", true))
            tap(waitNamed("messageField"))
            type("rascunho do Ricardo")
            tap(row("Maria Oliveira"))
            conversationOf("Maria Oliveira")
            waitShown("Não enviada: Erro ao enviar mensagem.")
            compare(bubblesOf("fica com a Maria").length, 1)
            tap(row("Ricardo Nunes"))
            conversationOf("Ricardo Nunes")
            compare(waitNamed("messageField").text, "rascunho do Ricardo")
        }
    }
}
