import QtQuick
import QtQuick.Controls
import QtTest
import Zarvi.Ui

// The close confirmation: "Sim" on "/login" closes at once; logged in, it logs out first, and
// a failed logout keeps the window with "Falha ao encerrar a sessão.".
Item {
    id: root
    width: 1000
    height: 700

    Component {
        id: dialogComponent
        CloseConfirmationDialog {}
    }

    SignalSpy { id: closeRequested; target: Account; signalName: "closeRequested" }
    SignalSpy { id: closeFailed; target: Account; signalName: "closeFailed" }

    TestCase {
        name: "CloseConfirmation"
        when: windowShown

        property var dialog: null

        function init() {
            verify(Sandbox.reset())
            closeRequested.clear()
            closeFailed.clear()
            Account.isClosing = false
            dialog = createTemporaryObject(dialogComponent, root)
            dialog.open()
            tryCompare(dialog, "opened", true)
        }

        function test_texts() {
            compare(dialog.title, "Você deseja fechar a janela?")
            compare(findChild(dialog, "noButton").text, "Não")
            compare(findChild(dialog, "yesButton").text, "Sim")
        }

        function test_onTheLoginPageSimClosesAtOnce() {
            Navigator.clearAndOpen("/login")
            mouseClick(findChild(dialog, "yesButton"))
            compare(closeRequested.count, 1)
        }

        function test_naoClosesOnlyTheDialog() {
            mouseClick(findChild(dialog, "noButton"))
            tryCompare(dialog, "visible", false)
            compare(closeRequested.count, 0)
        }

        function test_loggedInALogoutComesFirst() {
            verify(Sandbox.signIn("operador@zarvi.dev"))
            Navigator.clearAndOpen("/")
            mouseClick(findChild(dialog, "yesButton"))
            // Disabled while the logout runs.
            compare(findChild(dialog, "yesButton").enabled, false)
            compare(findChild(dialog, "noButton").enabled, false)
            tryCompare(closeRequested, "count", 1, 5000)
            compare(closeFailed.count, 0)
        }

        function test_aFailedLogoutKeepsTheWindow() {
            verify(Sandbox.signIn("operador@zarvi.dev"))
            Navigator.clearAndOpen("/")
            verify(Sandbox.fault("/app/logout", 500))
            mouseClick(findChild(dialog, "yesButton"))
            tryCompare(closeFailed, "count", 1, 5000)
            compare(closeFailed.signalArguments[0][0], "Falha ao encerrar a sessão.")
            compare(closeRequested.count, 0)
            compare(Account.isClosing, false)
            verify(findChild(dialog, "yesButton").enabled)
            verify(dialog.visible)
        }
    }
}
