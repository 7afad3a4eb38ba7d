pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zarvi.Ui

// Puts the company's tags on the session and takes them off. A tap changes the session's tags
// at once; the bar tells the server's answer, and a refused change is put back.
Dialog {
    id: dialog

    property int overlayId: -1
    property Session session

    objectName: "tagsDialog"
    modal: true
    focus: true
    anchors.centerIn: parent
    width: Math.min(480, parent ? parent.width - 32 : 480)
    padding: 20

    // Listed by text, ignoring case; sorted again whenever a load brings the tags.
    Component.onCompleted: Tags.sortTagsByText()
    Connections {
        target: Tags
        function onIsLoadingChanged() {
            if (!Tags.isLoading)
                Tags.sortTagsByText()
        }
    }

    function argb(value) { return "#" + ("00000000" + (value >>> 0).toString(16)).slice(-8) }

    background: Rectangle { radius: 16; color: Theme.page }

    contentItem: Item {
        implicitHeight: Tags.isLoading ? 180 : Tags.tags.count === 0 ? empty.implicitHeight : list.implicitHeight

        Rectangle {
            objectName: "tagsLoading"
            anchors.left: parent.left
            anchors.right: parent.right
            height: 180
            color: "transparent"
            visible: Tags.isLoading
            BusyIndicator {
                anchors.centerIn: parent
                running: parent.visible
                Material.accent: Theme.navy
            }
        }

        ColumnLayout {
            id: empty
            objectName: "tagsEmpty"
            anchors.left: parent.left
            anchors.right: parent.right
            visible: !Tags.isLoading && Tags.tags.count === 0
            spacing: 12
            Label {
                textFormat: Text.PlainText
                text: "Gerenciar Tags"
                font.pixelSize: 18
                font.bold: true
                color: Theme.text
            }
            Label {
                objectName: "noTags"
                textFormat: Text.PlainText
                text: "Nenhuma tag disponível."
                color: Theme.text
            }
            TextButton {
                objectName: "closeButton"
                Layout.alignment: Qt.AlignRight
                text: "Fechar"
                textColor: Theme.danger
                onClicked: dialog.close()
            }
        }

        ColumnLayout {
            id: list
            objectName: "tagsList"
            anchors.left: parent.left
            anchors.right: parent.right
            visible: !Tags.isLoading && Tags.tags.count > 0
            spacing: 12
            Label {
                objectName: "tagsTitle"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: "Gerenciar Tags"
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 20
                font.bold: true
                color: Theme.text
            }
            ListView {
                id: view
                objectName: "tagsView"
                Layout.fillWidth: true
                Layout.preferredHeight: 350
                clip: true
                spacing: 8
                model: Tags.tags
                delegate: Rectangle {
                    id: entry
                    required property tag modelData
                    // Follows the session's own list: a tap, its answer and a revert all change it.
                    readonly property bool has: dialog.session !== null && dialog.session.tags.count >= 0
                                                && Tags.sessionHasTag(dialog.session, modelData.id)
                    objectName: "tagEntry"
                    width: ListView.view.width
                    height: 44
                    radius: 12
                    color: dialog.argb(Tags.backgroundColor(modelData.backgroundColor))
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.text
                    Accessible.onPressAction: Tags.tap(dialog.session, entry.modelData.id)

                    // A light shadow the software renderer can draw.
                    Rectangle {
                        z: -1
                        anchors.fill: parent
                        anchors.topMargin: 2
                        anchors.bottomMargin: -2
                        radius: 12
                        color: "#1A000000"
                    }

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 14
                        anchors.rightMargin: 12
                        spacing: 8
                        Label {
                            objectName: "tagEntryText"
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: entry.modelData.text
                            elide: Text.ElideRight
                            font.weight: Font.Medium
                            color: dialog.argb(Tags.textColor(entry.modelData.textColor))
                        }
                        Icon {
                            objectName: "tagEntryIcon"
                            name: entry.has ? "bin" : "add"
                            size: 20
                            color: Theme.page
                        }
                    }

                    TapHandler { onTapped: Tags.tap(dialog.session, entry.modelData.id) }
                }
            }
            TextButton {
                objectName: "closeButton"
                Layout.alignment: Qt.AlignRight
                text: "Fechar"
                textColor: Theme.danger
                onClicked: dialog.close()
            }
        }
    }

    onClosed: Navigator.closeOverlay(overlayId)
}
