import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// Both version dialogs: light grey, at most 600 wide, radius 16. The update dialog cannot be
// dismissed and only offers "Atualizar agora"; the details close by tapping outside.
Popup {
    id: dialog

    property int overlayId: -1
    property versionModel version
    property bool update: true          // the update dialog; false: the version details

    objectName: update ? "appVersionDialog" : "versionInfoDialog"
    modal: true
    anchors.centerIn: parent
    width: Math.min(600, parent.width - 32)
    padding: 24
    closePolicy: update ? Popup.NoAutoClose : (Popup.CloseOnPressOutside | Popup.CloseOnEscape)
    // The update cannot be put off: the window's Escape does not close it either.
    Component.onCompleted: Navigator.setOverlayDismissable(overlayId, !update)
    Accessible.role: Accessible.Dialog
    Accessible.name: title.text

    background: Rectangle {
        radius: 16
        color: "#F3F4F6"
    }

    contentItem: ColumnLayout {
        spacing: 12

        Label {
            id: title
            textFormat: Text.PlainText
            text: dialog.update ? "Atualização disponível!" : "Informações da Versão"
            font.pixelSize: 22
            font.bold: true
            color: Theme.text
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: "#D1D5DB" }

        Row {
            Label { text: "Versão: "; textFormat: Text.PlainText; font.bold: true; color: Theme.text }
            Label {
                objectName: "versionName"
                text: dialog.version.name
                textFormat: Text.PlainText
                color: Theme.text
            }
        }
        Row {
            visible: !dialog.update
            Label { text: "Build: "; textFormat: Text.PlainText; font.bold: true; color: Theme.text }
            Label {
                objectName: "versionBuild"
                textFormat: Text.PlainText
                text: String(dialog.version.build)
                color: Theme.text
            }
        }

        Label {
            textFormat: Text.PlainText
            text: "Notas da Versão"
            font.pixelSize: 16
            font.bold: true
            color: Theme.text
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(200, notes.implicitHeight + 24)
            radius: 8
            color: "white"
            border.width: 1
            border.color: "#D1D5DB"

            Flickable {
                anchors.fill: parent
                anchors.margins: 12
                contentHeight: notes.implicitHeight
                clip: true
                ScrollBar.vertical: ScrollBar {}

                Label {
                    id: notes
                    objectName: "releaseNotes"
                    width: parent.width
                    text: dialog.version.releaseNotes
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    color: Theme.text
                }
            }
        }

        FilledButton {
            objectName: "updateButton"
            visible: dialog.update
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            text: "Atualizar agora"
            fill: Theme.success
            onClicked: {
                if (Links.openDownloadLink(dialog.version.downloadLink))
                    Shell.quit()
                else
                    Shell.showMessageBar("Não foi possível abrir o link.", Theme.danger, 0, "Erro")
            }
        }

        RowLayout {
            visible: !dialog.update
            Layout.alignment: Qt.AlignHCenter
            spacing: 6
            Label {
                textFormat: Text.PlainText
                text: "Distribuído via Zarvi"
                color: Theme.muted
                font.italic: true
                font.pixelSize: 12
            }
            Image {
                source: "../assets/images/zarvi_logo.png"
                Layout.preferredHeight: 18
                Layout.preferredWidth: 18 * sourceSize.width / Math.max(1, sourceSize.height)
                fillMode: Image.PreserveAspectFit
            }
        }
    }

    onClosed: Navigator.closeOverlay(overlayId)
}
