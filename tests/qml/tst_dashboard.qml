import QtQuick
import QtQuick.Controls
import QtTest
import Zarvi.Ui

// The main page's layouts by width.
Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: dashboardComponent
        DashboardPage {}
    }

    TestCase {
        name: "Dashboard"
        when: windowShown

        function init() {
            verify(Sandbox.reset())
            verify(Sandbox.signIn("operador@zarvi.dev"))
            App.navigator.clearAndOpen("/")
        }

        function test_layoutByWidth_data() {
            return [
                { tag: "800: wide", width: 800, wide: true },
                { tag: "799: narrow", width: 799, wide: false },
                { tag: "1280: wide", width: 1280, wide: true }
            ]
        }

        function test_layoutByWidth(data) {
            const page = createTemporaryObject(dashboardComponent, root, { width: data.width, height: 700 })
            verify(page)
            tryVerify(function() { return findChild(page, data.wide ? "desktopLayout" : "mobileLayout") !== null })
            compare(findChild(page, data.wide ? "mobileLayout" : "desktopLayout"), null)
            compare(App.chat.desktopLayout, data.wide)
            if (data.wide) {
                const panel = findChild(page, "sessionsPanel")
                verify(panel.width <= 350)
                const empty = findChild(page, "noSessionText")
                compare(empty.text, "Nenhuma sessão selecionada")
                verify(empty.visible)
            }
        }

        function test_theMainPageRegistersItsControllers() {
            const page = createTemporaryObject(dashboardComponent, root, { width: 1000, height: 700 })
            verify(page)
            verify(App.pusher !== null)
            verify(App.versions !== null)
            tryVerify(function() { return App.pusher.isConnected }, 5000)
        }
    }
}
