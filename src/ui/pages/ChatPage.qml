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
            if (Chat.session !== session)
                Chat.openSession(session)
            session.hasNewMessages = false
        }
    }

    // A page is destroyed only after the navigator has moved on. When a new "/chat" page has
    // replaced this one (a take opens the conversation again as the operator's own), that
    // page owns the conversation now and nothing is closed.
    Component.onDestruction: {
        if (!page.handedToWideLayout && Navigator.currentRoute !== Navigator.chatRoute)
            Chat.resetChat()
    }

    onWidthChanged: {
        if (visible && Shell.isDesktop(width) && !handedToWideLayout && Navigator.currentRoute === Navigator.chatRoute) {
            handedToWideLayout = true
            Qt.callLater(function() { Navigator.back() })
        }
    }

    ChatWidget {
        anchors.fill: parent
        orderByTime: true
        showBack: true
        onBackRequested: Navigator.back()
    }
}
