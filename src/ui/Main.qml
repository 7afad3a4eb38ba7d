import QtQuick
import Zarvi.Ui

// The window: one page stack mirrored from the navigator, overlays opened by name, the
// transient message bar, and Escape as the desktop's step back.
// Plain Qt Quick: the login page shows without loading Qt Quick Controls, which come with the
// first page or dialog that uses them. The Material style and its colours are set for the
// whole application (qtquickcontrols2.conf), not here.
Window {
    id: window

    width: 1280
    height: 800
    visible: true
    // The unread count first, so the taskbar shows it even where the name is cut.
    title: Notifications.unreadCount > 0 ? "(" + Notifications.unreadCount + ") Zarvi" : "Zarvi"
    color: "#FAFAFA" // the Material light theme's window

    // Closing only asks: the confirmation (or a finished logout) lets the window go.
    property bool allowClose: false
    property var overlays: ({})
    // Screens by file, loaded on first use: the login page starts without compiling the rest.
    readonly property var overlaySources: ({
        "closeConfirmation": "dialogs/CloseConfirmationDialog.qml",
        "notice": "dialogs/TitledNotice.qml",
        "appVersion": "dialogs/VersionDialog.qml",
        "versionInfo": "dialogs/VersionDialog.qml",
        "initSession": "dialogs/InitSessionWidget.qml",
        "sessionSearch": "widgets/base/SearchModalDesktop.qml",
        "chatDialog": "widgets/chat/options/ChatDialogOverlay.qml",
        "transferChat": "dialogs/TransferChatDialogWidget.qml",
        "putOnHold": "dialogs/PutOnHoldDialogWidget.qml",
        "finishChat": "dialogs/FinishChatDialogWidget.qml",
        "addAsContact": "dialogs/AddAsContactWidget.qml",
        "tags": "dialogs/TagsDialogWidget.qml",
        "startNewSession": "widgets/new_session/StartNewSessionWidget.qml",
        "attachmentMenu": "widgets/chat/attach/AttachmentMenu.qml",
        "audioAttach": "widgets/chat/attach/AudioAttach.qml",
        "documentSelector": "widgets/chat/attach/DocumentSelector.qml",
        "imageSelector": "widgets/chat/attach/ImageSelector.qml",
        "cameraWidget": "widgets/chat/attach/CameraWidget.qml",
        "contactSelector": "widgets/chat/pickers/ContactSelector.qml",
        "locationSelector": "widgets/chat/pickers/LocationSelector.qml",
        "messageTemplatesSelector": "widgets/chat/pickers/MessageTemplatesSelector.qml",
        "scheduledMessages": "widgets/schedule_messages/ScheduledMessagesModalWidget.qml",
        "scheduledMessagesByCostumer": "widgets/schedule_messages/ScheduledMessagesByCostumerModal.qml",
        "scheduleNewMessage": "widgets/schedule_messages/ScheduleNewMessageModal.qml",
        "scheduleNewMessageForSession": "widgets/schedule_messages/ScheduleNewMessageForSessionModal.qml",
        "deleteScheduledMessage": "widgets/schedule_messages/DeleteScheduleMessageDialogWidget.qml",
        "dateTimePicker": "widgets/schedule_messages/DateTimePicker.qml",
        "keyboardShortcuts": "dialogs/KeyboardShortcutsDialog.qml"
    })
    readonly property var pageSources: ({
        [Navigator.loginRoute]: "pages/LoginPage.qml",
        [Navigator.dashboardRoute]: "pages/DashboardPage.qml",
        [Navigator.chatRoute]: "pages/ChatPage.qml",
        [Navigator.searchRoute]: "pages/SearchPage.qml",
        [Navigator.noSessionRoute]: "pages/NoSessionSelectedPage.qml"
    })
    property var components: ({})

    function componentFor(path) {
        if (!path)
            return null
        let component = components[path]
        if (!component) {
            component = Qt.createComponent(Qt.resolvedUrl(path))
            if (component.status === Component.Error) {
                console.warn(component.errorString())
                return null
            }
            components[path] = component
        }
        return component
    }

    // Sized from the window, not anchored to its content item: that one is sized only once the
    // window shows, and the start-up page (made when the window is completed) must not be laid
    // out at zero width first.
    PageStack {
        id: stack
        objectName: "pageStack"
        width: window.width
        height: window.height
        focus: true
    }

    Connections {
        target: Navigator
        function onPagePushed(pageId, route, args) {
            const component = window.componentFor(window.pageSources[route])
            if (component)
                stack.push(component, { "routeArguments": args })
        }
        function onPageRemoved(pageId, route) {
            if (Navigator.depth === 0)
                stack.clear()
            else if (stack.depth > Navigator.depth)
                stack.pop()
        }
    }

    onClosing: function(close) {
        if (window.allowClose)
            return
        close.accepted = false
        Account.isClosing = false
        Navigator.openOverlay(Navigator.Dialog, "closeConfirmation", {})
    }

    Connections {
        target: Navigator
        function onOverlayOpened(id, kind, name, properties) {
            const component = window.componentFor(window.overlaySources[name])
            if (!component)
                return
            const props = Object.assign({ "overlayId": id }, properties)
            const popup = component.createObject(window.contentItem, props)
            window.overlays[id] = popup
            popup.open()
        }
        function onOverlayClosed(id) {
            const popup = window.overlays[id]
            if (!popup)
                return
            delete window.overlays[id]
            popup.close()
            popup.destroy(1000)
        }
    }

    Connections {
        target: Account
        function onCloseRequested() {
            window.allowClose = true
            window.close()
        }
        function onCloseFailed(message) {
            Navigator.openOverlay(Navigator.Notice, "notice", { "title": "Erro", "text": message })
        }
    }

    Binding { target: Notifications; property: "windowActive"; value: window.active }

    // A click on a desktop notification: the window comes forward and opens what it was about.
    Connections {
        target: Notifications
        function onNotificationActivated(target) {
            if (window.visibility === Window.Minimized || !window.visible)
                window.showNormal()
            window.raise()
            window.requestActivate()
            if (Navigator.currentRoute !== Navigator.loginRoute)
                SessionOpening.openNotified(target)
        }
    }

    Connections {
        target: Shell
        function onMessageBarRequested(text, color, durationMs, title) { messageBar.show(text, color, durationMs, title) }
        function onQuitRequested() {
            window.allowClose = true
            window.close()
        }
    }

    // Each check that finds a newer build opens another update dialog.
    Connections {
        target: MainPage.versions
        ignoreUnknownSignals: true
        function onUpdateAvailable(version) {
            Navigator.openOverlay(Navigator.Dialog, "appVersion", { "version": version, "update": true })
        }
    }

    Shortcut {
        sequences: ["Escape"]
        context: Qt.ApplicationShortcut
        enabled: !window.focusInScreenPopup
        // With nothing over the window, Escape first drops the reply being written.
        onActivated: {
            if (Navigator.overlayCount === 0 && Chat.replyMessage !== null)
                Chat.cancelReply()
            else
                Navigator.back()
        }
    }
    // A screen's own menu or drop-down list (not one of the navigator's overlays) has the
    // keyboard: its Escape closes it, so the window's step back stands aside. Otherwise the
    // shortcut took the key and the menu stayed open.
    readonly property bool focusInScreenPopup: {
        for (let item = window.activeFocusItem; item; item = item.parent) {
            if (String(item).indexOf("QQuickPopupItem") === 0)
                return !window.isOverlayItem(item)
        }
        return false
    }
    function isOverlayItem(item) {
        for (const id in window.overlays) {
            const popup = window.overlays[id]
            if (popup && popup.contentItem && popup.contentItem.parent === item)
                return true
        }
        return false
    }

    // The keyboard's way to the desk's controls, listed in the shortcuts dialog. They act on the
    // operator's pages only, and not under a dialog (the shortcuts list aside).
    readonly property bool shortcutsLive: Navigator.currentRoute !== Navigator.loginRoute
    Shortcut {
        sequences: ["Ctrl+/", "F1"]
        enabled: window.shortcutsLive
        onActivated: Navigator.openOverlay(Navigator.Dialog, "keyboardShortcuts", {})
    }
    Shortcut {
        sequences: ["Ctrl+K", "Ctrl+F"]
        enabled: window.shortcutsLive && Navigator.overlayCount === 0
        onActivated: Shell.requestAction("search")
    }
    Shortcut {
        sequence: "Ctrl+L"
        enabled: window.shortcutsLive && Navigator.overlayCount === 0
        onActivated: Shell.requestAction("composer")
    }
    Shortcut {
        sequences: ["Ctrl+Down", "Ctrl+Tab"]
        enabled: window.shortcutsLive && Navigator.overlayCount === 0
        onActivated: SessionOpening.openNeighbour(1)
    }
    Shortcut {
        sequences: ["Ctrl+Up", "Ctrl+Shift+Tab", "Ctrl+Backtab", "Ctrl+Shift+Backtab"]
        enabled: window.shortcutsLive && Navigator.overlayCount === 0
        onActivated: SessionOpening.openNeighbour(-1)
    }
    Shortcut {
        sequence: "Ctrl+Shift+W"
        enabled: window.shortcutsLive && Navigator.overlayCount === 0
        onActivated: SessionOpening.openFirstWaiting()
    }
    Shortcut {
        sequence: "Ctrl+R"
        enabled: window.shortcutsLive && Navigator.overlayCount === 0
        onActivated: Shell.requestAction("reply")
    }
    Shortcut {
        sequence: "Ctrl+M"
        enabled: window.shortcutsLive && Navigator.overlayCount === 0
        onActivated: Shell.requestAction("sessionMenu")
    }
    Shortcut {
        sequence: "Ctrl+Shift+A"
        enabled: window.shortcutsLive && Navigator.overlayCount === 0
        onActivated: Shell.requestAction("attach")
    }

    // The platform's file dialog, made at the first pick.
    Loader {
        id: fileDialogLoader
        active: false
        source: "FileDialogHost.qml"
    }
    Connections {
        target: FilePicker
        function onDialogRequested(kind, multiple, nameFilters) {
            fileDialogLoader.active = true
            const host = fileDialogLoader.item as FileDialogHost
            if (host)
                host.show(multiple, nameFilters)
            else
                FilePicker.deliver([]) // no dialog could be made: a cancel, not a pick left waiting
        }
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
        for (let i = 0; i < Navigator.depth; ++i) {
            const page = Navigator.pageAt(i)
            const component = window.componentFor(window.pageSources[page.route])
            if (component)
                stack.push(component, { "routeArguments": page.arguments })
        }
    }
}
