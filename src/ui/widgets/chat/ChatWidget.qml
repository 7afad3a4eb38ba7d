import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// The open conversation: its header, its messages by day, and at the bottom the composer, or
// for a session still waiting in a queue the bar that takes it. The right-hand pane of the
// wide layout, and the body of the narrow layout's conversation page.
Item {
    id: chat

    property QtObject chatController: App.chat
    // Within a day: by id here, by time on the narrow page.
    property bool orderByTime: false
    // The narrow page shows a way back in the header.
    property bool showBack: false

    readonly property QtObject session: chatController ? chatController.session : null
    readonly property bool waiting: session !== null && session.status === "hold"

    signal backRequested()

    objectName: "chatWidget"

    // A picked session is fetched by the first build that finds it not loaded; a failed fetch
    // waits for the operator's retry (or another pick) instead of asking again by itself. A
    // pick made while another session is still loading is fetched at once: the newest wins.
    function loadIfNeeded() {
        const c = chat.chatController
        if (c && !c.chatLoaded && c.loadError === "" && c.session && c.session.id !== 0
                && c.fetchingSessionId !== c.session.id)
            c.loadChat(c.session.id)
    }

    Component.onCompleted: {
        App.followOperatorChannels()
        loadIfNeeded()
    }

    Connections {
        target: chat.chatController
        // Once both changes of a pick (not loaded, the new session) are in, whatever their order.
        function onChatLoadedChanged() { Qt.callLater(chat.loadIfNeeded) }
        function onSessionChanged() { Qt.callLater(chat.loadIfNeeded) }
    }

    Image {
        anchors.fill: parent
        source: "qrc:/Zarvi/Ui/assets/images/fundo_zarvi_app.png"
        fillMode: Image.PreserveAspectCrop
        // Decoded at the size it covers: the software renderer then copies it as it stands
        // instead of scaling the whole picture again in every frame.
        sourceSize: Qt.size(width, height)
        asynchronous: true
        Accessible.ignored: true
    }

    LoadingIndicator {
        anchors.fill: parent
        visible: chat.chatController !== null && chat.chatController.isLoading
    }

    Rectangle {
        objectName: "loadErrorPane"
        anchors.fill: parent
        color: Theme.page
        visible: chat.chatController !== null && !chat.chatController.isLoading && chat.chatController.loadError !== ""

        Column {
            anchors.centerIn: parent
            spacing: 12
            Text {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: chat.chatController ? chat.chatController.loadError : ""
                color: Theme.muted
                font.pixelSize: 14
            }
            FilledButton {
                objectName: "retryButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Tentar novamente"
                onClicked: chat.chatController.retryChat()
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: chat.chatController !== null && !chat.chatController.isLoading && chat.chatController.loadError === ""

        Loader {
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            sourceComponent: chat.waiting ? waitingHeader : activeHeader
        }

        ChatMessageList {
            id: messageList
            Layout.fillWidth: true
            Layout.fillHeight: true
            session: chat.session
            orderByTime: chat.orderByTime
            chatController: chat.chatController
        }

        Loader {
            id: bottomBar
            objectName: "bottomBar"
            Layout.fillWidth: true
            Layout.preferredHeight: item ? item.implicitHeight : 0
            sourceComponent: chat.waiting ? initBar : inputBar
        }
    }

    Component {
        id: inputBar
        InputBarWidget {
            chatController: chat.chatController
            onQuoteTapped: function(position) { messageList.scrollToSessionRow(position) }
        }
    }

    Component {
        id: initBar
        InitBarWidget { session: chat.session }
    }

    Component {
        id: activeHeader
        ChatAppBar {
            session: chat.session
            user: App.user.user
            showBack: chat.showBack
            onBackRequested: chat.backRequested()
        }
    }

    Component {
        id: waitingHeader
        InitChatAppBar {
            session: chat.session
            user: App.user.user
            showBack: chat.showBack
            onBackRequested: chat.backRequested()
        }
    }
}
