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

    Component.onDestruction: {
        if (!page.handedToWideLayout)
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
