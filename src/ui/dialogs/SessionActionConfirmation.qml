import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// Asks before putting a session on hold or ending it. "Sim" starts the call and is pressed
// once; the outcome shows when the server has answered: the success bar (the controller then
// closes this dialog), or a red bar with the dialog left open. While the call runs nothing
// dismisses the dialog.
Dialog {
    id: dialog

    property int overlayId: -1
    property Session session
    // Taken at opening: the record may be replaced (a reload) while the dialog is open.
    property double sessionId: 0
    property string question
    // Whether this dialog started the call that is running.
    property bool started: false

    signal confirmed()

    Component.onCompleted: sessionId = session ? session.id : 0

    modal: true
    focus: true
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 32 : 420)
    padding: 24
    topPadding: 8
    closePolicy: Chat.isActing ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle { radius: 12; color: "white"; border.color: "#E5E7EB" }

    header: Label {
        objectName: "confirmationTitle"
        textFormat: Text.PlainText
        text: "Você tem Certeza?"
        horizontalAlignment: Text.AlignHCenter
        topPadding: 24
        bottomPadding: 8
        font.pixelSize: 18
        font.bold: true
        color: Theme.text
    }

    contentItem: Label {
        objectName: "confirmationQuestion"
        textFormat: Text.PlainText
        text: dialog.question
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: Theme.text
    }

    footer: RowLayout {
        spacing: 16
        Item { Layout.fillWidth: true }
        TextButton {
            objectName: "noButton"
            Layout.bottomMargin: 12
            text: "Não"
            textColor: Theme.danger
            enabled: !Chat.isActing
            onClicked: dialog.close()
        }
        TextButton {
            objectName: "yesButton"
            Layout.rightMargin: 16
            Layout.bottomMargin: 12
            text: "Sim"
            textColor: Theme.success
            enabled: !Chat.isActing && dialog.sessionId !== 0
            onClicked: {
                dialog.started = true
                dialog.confirmed()
            }
        }
    }

    Connections {
        target: Chat
        function onSessionActionFinished(sessionId, succeeded, message, durationMs) {
            if (!dialog.started)
                return
            dialog.started = false
            if (succeeded)
                Shell.showMessageBar(message, Theme.success, durationMs)
            else
                Shell.showMessageBar(message, Theme.danger, 0, "Erro")
        }
    }

    onClosed: Navigator.closeOverlay(overlayId)
}
