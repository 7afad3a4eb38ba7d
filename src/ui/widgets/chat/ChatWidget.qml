import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// The open conversation: its header, its messages by day, and at the bottom the composer, or
// for a session still waiting in a queue the bar that takes it. The right-hand pane of the
// wide layout, and the body of the narrow layout's conversation page.
Item {
    id: chat

    // Within a day: by id here, by time on the narrow page.
    property bool orderByTime: false
    // The narrow page shows a way back in the header.
    property bool showBack: false

    readonly property Session session: Chat.session
    readonly property bool waiting: session !== null && session.status === "hold"

    signal backRequested()

    objectName: "chatWidget"

    // A picked session is fetched by the first build that finds it not loaded; a failed fetch
    // waits for the operator's retry (or another pick) instead of asking again by itself. A
    // pick made while another session is still loading is fetched at once: the newest wins.
    function loadIfNeeded() {
        if (!Chat.chatLoaded && Chat.loadError === "" && Chat.session && Chat.session.id !== 0
                && Chat.fetchingSessionId !== Chat.session.id)
            Chat.loadChat(Chat.session.id)
    }

    Component.onCompleted: {
        MainPage.followOperatorChannels()
        loadIfNeeded()
    }

    Connections {
        target: Chat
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
        visible: Chat.isLoading
    }

    Rectangle {
        objectName: "loadErrorPane"
        anchors.fill: parent
        color: Theme.page
        visible: !Chat.isLoading && Chat.loadError !== ""

        Column {
            anchors.centerIn: parent
            spacing: 12
            Text {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: Chat.loadError
                color: Theme.muted
                font.pixelSize: 14
            }
            FilledButton {
                objectName: "retryButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Tentar novamente"
                onClicked: Chat.retryChat()
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: !Chat.isLoading && Chat.loadError === ""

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
        }

        Loader {
            id: bottomBar
            objectName: "bottomBar"
            Layout.fillWidth: true
            Layout.preferredHeight: item ? (item as Item).implicitHeight : 0
            sourceComponent: chat.waiting ? initBar : inputBar
        }
    }

    // Files dropped on the conversation open the sheet of their kind with them: images the
    // image sheet (all of them), else a document or an audio file its own sheet.
    function attachDropped(urls) {
        const byKind = { "image": [], "document": [], "audio": [] }
        for (const url of urls) {
            const kind = FilePicker.kindOf(url)
            const file = FilePicker.describe(url)
            if (kind !== "" && file.path)
                byKind[kind].push(file)
        }
        const sheet = byKind.image.length > 0 ? ["imageSelector", byKind.image]
                    : byKind.document.length > 0 ? ["documentSelector", byKind.document.slice(0, 1)]
                    : byKind.audio.length > 0 ? ["audioAttach", byKind.audio.slice(0, 1)] : null
        if (!sheet)
            return false
        Navigator.openOverlay(Navigator.Sheet, sheet[0], { "sessionId": chat.session.id, "initialFiles": sheet[1] })
        return true
    }

    DropArea {
        id: dropArea
        objectName: "attachmentDrop"
        anchors.fill: parent
        enabled: chat.session !== null && !chat.waiting && Chat.chatLoaded
        keys: ["text/uri-list"]
        onDropped: function(drop) {
            if (chat.attachDropped(drop.urls))
                drop.accept(Qt.CopyAction)
        }
        Rectangle {
            anchors.fill: parent
            visible: dropArea.containsDrag
            color: "#331E1B4B"
            border.color: Theme.navy
            border.width: 2
            Label {
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: "Solte os arquivos para enviar"
                font.pixelSize: 18
                font.bold: true
                color: Theme.navy
            }
        }
    }

    Component {
        id: inputBar
        InputBarWidget {
            onQuoteTapped: function(position) { messageList.scrollToSessionRow(position) }
        }
    }

    Component {
        id: initBar
        // Components made by a Loader reach this file's ids: Qt 6.4 cannot load bound ones.
        // qmllint disable unqualified
        InitBarWidget { session: chat.session }
    }

    Component {
        id: activeHeader
        ChatAppBar {
            session: chat.session
            user: Account.user
            showBack: chat.showBack
            onBackRequested: chat.backRequested()
        }
    }

    Component {
        id: waitingHeader
        InitChatAppBar {
            session: chat.session
            user: Account.user
            showBack: chat.showBack
            onBackRequested: chat.backRequested()
        // qmllint enable unqualified
        }
    }
}
