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

    SignalSpy { id: overlays; target: Navigator; signalName: "overlayOpened" }

    TestCase {
        name: "Dashboard"
        when: windowShown

        function init() {
            verify(Sandbox.reset())
            verify(Sandbox.signIn("operador@zarvi.dev"))
            Navigator.clearAndOpen("/")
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
            compare(Chat.desktopLayout, data.wide)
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
            verify(MainPage.realtime !== null)
            verify(MainPage.versions !== null)
            tryVerify(function() { return MainPage.realtime.isConnected }, 5000)
        }

        // The menu's version entry opens the details of this build once the server knows it.
        function test_versionEntryOpensTheDetails() {
            const page = createTemporaryObject(dashboardComponent, root, { width: 1000, height: 700 })
            verify(page)
            tryVerify(function() { return MainPage.versions.hasLatestVersion }, 5000)
            overlays.clear()
            waitForRendering(page)
            const button = findChild(page, "panelMenuButton")
            tryVerify(function() { return button.visible && button.width > 0 })
            mouseClick(button)
            const item = findChild(page, "versionItem")
            tryVerify(function() { return item.visible })
            compare(item.text, "Versão: " + MainPage.versions.versionName)
            mouseClick(item)
            tryCompare(overlays, "count", 1)
            compare(overlays.signalArguments[0][2], "versionInfo")
            compare(overlays.signalArguments[0][3].update, false)
            compare(overlays.signalArguments[0][3].version.build, MainPage.versions.latestVersion.build)
            Navigator.closeAllOverlays()
        }
    }
}
