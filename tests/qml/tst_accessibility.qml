import QtQuick
import QtQuick.Controls
import QtTest
import Zarvi.Ui

// Every control a person can press or type into is announced by name, on each screen and
// dialog of the shell, in the states where its controls show.
Item {
    id: root
    width: 1280
    height: 800

    Component { id: loginComponent; LoginPage { width: root.width; height: root.height } }
    Component { id: dashboardComponent; DashboardPage { width: root.width; height: root.height } }
    Component { id: closeComponent; CloseConfirmationDialog {} }
    Component { id: takeComponent; InitSessionWidget {} }
    Component { id: versionComponent; VersionDialog {} }

    TestCase {
        name: "Accessibility"
        when: windowShown

        function popupItem(popup) {
            popup.open()
            tryCompare(popup, "opened", true)
            return popup.contentItem.parent
        }

        function test_loginPage() {
            verify(Sandbox.reset())
            Navigator.clearAndOpen("/login")
            const page = createTemporaryObject(loginComponent, root)
            verify(page)
            compare(Sandbox.unnamedControls(page), [])
            // Tab walks the card in visual order: e-mail, password, enter, forgotten password.
            function focusable(name) {
                const item = findChild(page, name)
                return item.field ? item.field : item
            }
            focusable("emailField").forceActiveFocus()
            const order = ["passwordField", "enterButton", "forgotButton", "emailField"]
            for (let i = 0; i < order.length; ++i) {
                keyClick(Qt.Key_Tab)
                verify(focusable(order[i]).activeFocus, order[i])
            }
        }

        function test_dashboardWithSessions() {
            verify(Sandbox.reset())
            verify(Sandbox.signIn("operador@zarvi.dev"))
            Navigator.clearAndOpen("/")
            const page = createTemporaryObject(dashboardComponent, root)
            verify(page)
            tryVerify(function() { return ActiveSessions.sessionsLoaded && ActiveSessions.sessions.count > 0 }, 5000)
            waitForRendering(page)
            compare(Sandbox.unnamedControls(page), [])
            Account.selectedTab = 0
            tryVerify(function() { return !WaitingSessions.isLoading })
            waitForRendering(page)
            compare(Sandbox.unnamedControls(page), [])
            Account.selectedTab = 1
        }

        function test_dialogs() {
            verify(Sandbox.reset())
            const dialogs = [
                createTemporaryObject(closeComponent, root),
                createTemporaryObject(takeComponent, root),
                createTemporaryObject(versionComponent, root, { update: true, version: Sandbox.version({ name: "2.0.0", build: 13, release_notes: "", download_link: "https://x" }) }),
                createTemporaryObject(versionComponent, root, { update: false, version: Sandbox.version({ name: "1.0.12", build: 12, release_notes: "", download_link: "https://x" }) })
            ]
            for (let i = 0; i < dialogs.length; ++i) {
                verify(dialogs[i], "dialog " + i)
                compare(Sandbox.unnamedControls(popupItem(dialogs[i])), [], dialogs[i].objectName)
                dialogs[i].close()
            }
        }
    }
}
