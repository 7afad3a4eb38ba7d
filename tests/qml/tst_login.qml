import QtQuick
import QtQuick.Controls
import QtTest
import Zarvi.Ui

// The login card with the real login attempt against the sandbox.
Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: loginComponent
        LoginPage {
            width: root.width
            height: root.height
        }
    }

    SignalSpy {
        id: bars
        target: Shell
        signalName: "messageBarRequested"
    }

    TestCase {
        name: "Login"
        when: windowShown

        property var page: null

        function init() {
            verify(Sandbox.reset())
            Navigator.clearAndOpen("/login")
            page = createTemporaryObject(loginComponent, root)
            verify(page)
            bars.clear()
        }

        function field(name) { return findChild(page, name) }

        function test_emptyFieldsShowTheRequiredMessage() {
            const enter = findChild(page, "enterButton")
            mouseClick(enter)
            const email = field("emailField")
            const password = field("passwordField")
            compare(email.errorText, "Este campo é obrigatório")
            compare(password.errorText, "Este campo é obrigatório")
            // Spaces are a valid password.
            password.text = "   "
            compare(password.errorText, "")
            compare(Navigator.currentRoute, "/login")
            compare(bars.count, 0) // nothing was sent
        }

        function test_enterInTheEmailMovesToThePassword() {
            const email = field("emailField")
            email.field.forceActiveFocus()
            keyClick(Qt.Key_Return)
            verify(field("passwordField").field.activeFocus)
        }

        // The card is plain Qt Quick items: the buttons answer Space like the styled ones, and
        // show their focus ring only when the focus came from the keyboard.
        function test_spaceOnTheFocusedEnterSubmits() {
            field("passwordField").field.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            const enter = findChild(page, "enterButton")
            verify(enter.activeFocus)
            verify(enter.visualFocus)
            keyClick(Qt.Key_Space)
            compare(field("emailField").errorText, "Este campo é obrigatório")
            compare(bars.count, 0)
        }

        function test_aClickFocusesWithoutTheRing() {
            const forgot = findChild(page, "forgotButton")
            const enter = findChild(page, "enterButton")
            mouseClick(enter)
            verify(enter.activeFocus)
            verify(!enter.visualFocus)
            keyClick(Qt.Key_Tab)
            verify(forgot.activeFocus)
            verify(forgot.visualFocus)
        }

        function test_theLogoIsDecoded() {
            const logo = findChild(page, "logo")
            compare(logo.status, Image.Ready)
            verify(logo.sourceSize.width > 0 && logo.sourceSize.height > 0)
            verify(logo.height > 0)
        }

        function test_loginOpensTheMainPage() {
            field("emailField").text = "operador@zarvi.dev"
            field("passwordField").text = "zarvi-demo"
            field("passwordField").field.forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryCompare(Navigator, "currentRoute", "/", 10000)
            compare(Navigator.depth, 1)
            verify(ActiveSessions.sessions.count > 0)
        }

        function test_wrongPasswordKeepsThePage() {
            field("emailField").text = "operador@zarvi.dev"
            field("passwordField").text = "errada"
            mouseClick(findChild(page, "enterButton"))
            tryCompare(page.attempt, "message", "Usuário ou senha incorretos.", 10000)
            compare(bars.count, 2)
            compare(bars.signalArguments[0][0], "Carregando...")
            compare(bars.signalArguments[1][0], "Usuário ou senha incorretos.")
            compare(Navigator.currentRoute, "/login")
            compare(field("emailField").text, "operador@zarvi.dev")
        }
    }
}
