import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// The conversation as a page of its own, on narrow windows (route "/chat", argument
// "session"). Leaving it by the step back closes the conversation; a window that grows wide
// hands the conversation back to the main page's pane instead.
Page {
    id: page

    property var routeArguments: ({})
    property bool handedToWideLayout: false

    objectName: "chatPage"

    Component.onCompleted: {
        const session = routeArguments ? routeArguments.session : null
        if (session) {
            if (App.chat.session !== session)
                App.chat.openSession(session)
            session.hasNewMessages = false
        }
    }

    // A page is destroyed only after the navigator has moved on. When a new "/chat" page has
    // replaced this one (a take opens the conversation again as the operator's own), that
    // page owns the conversation now and nothing is closed.
    Component.onDestruction: {
        if (!page.handedToWideLayout && App.navigator.currentRoute !== "/chat")
            App.chat.resetChat()
    }

    onWidthChanged: {
        if (visible && App.isDesktop(width) && !handedToWideLayout && App.navigator.currentRoute === "/chat") {
            handedToWideLayout = true
            Qt.callLater(function() { App.navigator.back() })
        }
    }

    ChatWidget {
        anchors.fill: parent
        orderByTime: true
        showBack: true
        onBackRequested: App.navigator.back()
    }
}
