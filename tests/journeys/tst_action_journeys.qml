import QtQuick
import QtTest
import Zarvi.Ui

// The operator acts on a whole session through the window: the header's menu, its dialogs and
// what the window shows once the server has answered, wide and narrow, with the server's event
// about the session arriving before or after the answer.
Item {
    id: root

    JourneyCase {
        name: "ActionJourneys"

        function openSession(width, name) {
            openWindow(width)
            logIn("operador@zarvi.dev")
            openTab("activeTab")
            tryVerify(function() { return MainPage.realtime && MainPage.realtime.isConnected }, 10000)
            tap(row(name))
            return conversationOf(name)
        }

        function chooseFromMenu(label) {
            tap(waitNamed("sessionMenuButton"), "Abrir Menu")
            click(label)
        }

        function barsSaying(text) {
            return messageBars.signalArguments.filter(function(a) { return a[0] === text })
        }
        function waitBar(text) {
            waitFor(function() { return barsSaying(text).length > 0 }, "the bar " + text)
            return barsSaying(text)[0]
        }

        // Wide: ending the open session. It shows as waiting at once; the server's event takes
        // it away while the answer is held back; the bar comes with the answer.
        function test_endingASession() {
            openSession(1280, "Pedro Santos")
            chooseFromMenu("Finalizar")
            waitShown("Você deseja realmente finalizar este atendimento?")
            verify(Sandbox.delay("/app/operator/end-session", 1500))
            click("Sim")
            verify(named("initChatAppBar") !== null && named("initChatAppBar").visible)
            waitFor(function() { return !isShown("Pedro Santos") }, "the event clears the pane")
            compare(barsSaying("Sessão finalizada com sucesso.").length, 0)
            waitBar("Sessão finalizada com sucesso.")
            waitFor(function() { return !isShown("Pedro Santos") }, "Pedro's row and conversation gone")
            compare(Navigator.overlayCount, 0)
            compare(page().objectName, "dashboardPage")
        }

        // Narrow: a transfer the server refuses first and accepts on the second press; the
        // conversation's page is left once, back to the panel.
        function test_transferringOnANarrowWindow() {
            openSession(600, "Pedro Santos")
            compare(page().objectName, "chatPage")
            chooseFromMenu("Transferir")
            click("Beatriz Lima")
            Sandbox.fault("/app/operator/transfer-session", 500)
            tap(waitNamed("transferButton"), "Transferir Atendimento")
            compare(waitBar("Não foi possível transferir o atendimento.")[3], "Erro")
            verify(waitNamed("transferButton").enabled)
            compare(page().objectName, "chatPage")
            compare(barsSaying("Atendimento transferido com sucesso!").length, 0)

            tap(waitNamed("transferButton"), "Transferir Atendimento")
            compare(waitBar("Atendimento transferido com sucesso!")[2], 4000)
            waitFor(function() { return page().objectName === "dashboardPage" }, "back on the panel")
            compare(Navigator.depth, 1)
            compare(Navigator.overlayCount, 0)
            waitFor(function() { return !isShown("Pedro Santos") }, "Pedro's row gone")
        }

        // Narrow, the server's event first: putting on hold, the department's event closes the
        // conversation while the answer is held back; the answer then closes the dialog, and
        // the panel stays.
        function test_pausingWhenTheEventComesFirst() {
            openSession(600, "Pedro Santos")
            chooseFromMenu("Pausar")
            waitShown("Você deseja realmente pausar este atendimento?")
            Sandbox.delay("/app/operator/put-on-hold", 1500)
            click("Sim")
            waitFor(function() { return page().objectName === "dashboardPage" }, "the event leaves the conversation")
            verify(isShown("Você deseja realmente pausar este atendimento?")) // the dialog waits for its answer
            compare(barsSaying("Sessão Pausada com sucesso.").length, 0)
            waitBar("Sessão Pausada com sucesso.")
            waitFor(function() { return Navigator.overlayCount === 0 }, "the dialog closed")
            compare(Navigator.depth, 1)
            compare(page().objectName, "dashboardPage")
        }

        // Narrow, the answer first: the dialog closes and the page is left; the department's
        // event, arriving later, leaves the panel where it is.
        function test_pausingWhenTheAnswerComesFirst() {
            openSession(600, "Pedro Santos")
            chooseFromMenu("Pausar")
            waitShown("Você deseja realmente pausar este atendimento?")
            verify(Sandbox.delayRealtime(1500))
            click("Sim")
            waitBar("Sessão Pausada com sucesso.")
            waitFor(function() { return page().objectName === "dashboardPage" && Navigator.overlayCount === 0 }, "back on the panel")
            const queued = function() {
                return notices.signalArguments.some(function(a) { return a[0] === "Novo atendimento em espera!" || a[1] === "Novo atendimento em espera!" })
            }
            verify(!queued())
            waitFor(queued, "the department's event")
            compare(Navigator.depth, 1)
            compare(page().objectName, "dashboardPage")
        }

        // Tags from the header's tag row: the dialog lists the company's tags and a tap puts one
        // on the session, shown in the header.
        function test_taggingFromTheTagRow() {
            openSession(1280, "Pedro Santos")
            tap(waitNamed("headerTags"), "the tag row")
            waitShown("Gerenciar Tags")
            click("Urgente")
            compare(waitBar("Tag Urgente adicionada!")[2], 600)
            keyClick(Qt.Key_Escape)
            waitFor(function() { return Navigator.overlayCount === 0 }, "the dialog closed")
            waitFor(function() { return isShown("Urgente") }, "the chip in the header")
        }
    }
}
