import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zarvi.Ui

// The window: one page stack mirrored from the navigator, overlays opened by name, the
// transient message bar, and Escape as the desktop's step back.
ApplicationWindow {
    id: window

    width: 1280
    height: 800
    visible: true
    title: ""
    Material.theme: Material.System
    Material.accent: Material.Indigo
    Material.primary: Material.Indigo

    readonly property var pageComponents: ({
        "/login": loginPage,
        "/": dashboardPage,
        "/no-session": noSessionPage
    })

    StackView {
        id: stack
        objectName: "pageStack"
        anchors.fill: parent
        focus: true
    }

    Component { id: loginPage; LoginPage {} }
    Component { id: dashboardPage; DashboardPage {} }
    Component { id: noSessionPage; NoSessionSelectedPage {} }

    Connections {
        target: App.navigator
        function onPagePushed(pageId, route, args) {
            const component = window.pageComponents[route]
            if (component)
                stack.push(component, { "routeArguments": args }, StackView.Immediate)
        }
        function onPageRemoved(pageId, route) {
            if (App.navigator.depth === 0)
                stack.clear(StackView.Immediate)
            else if (stack.depth > App.navigator.depth)
                stack.pop(StackView.Immediate)
        }
    }

    Connections {
        target: App
        function onMessageBarRequested(text, color, durationMs) { messageBar.show(text, color, durationMs) }
    }

    Shortcut {
        sequences: [StandardKey.Cancel]
        context: Qt.ApplicationShortcut
        onActivated: App.navigator.back()
    }

    MessageBar {
        id: messageBar
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        z: 100
    }

    Component.onCompleted: {
        // Pages opened before the window existed (the start-up route).
        for (let i = 0; i < App.navigator.depth; ++i) {
            const page = App.navigator.pageAt(i)
            const component = window.pageComponents[page.route]
            if (component)
                stack.push(component, { "routeArguments": page.arguments }, StackView.Immediate)
        }
    }
}
