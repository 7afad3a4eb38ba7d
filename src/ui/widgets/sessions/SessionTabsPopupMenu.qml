import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// The panel header's menu: the running version and the logout.
ToolButton {
    id: button

    objectName: "panelMenuButton"
    readonly property string tip: "Abrir Menu"
    Accessible.name: tip
    ToolTip.text: tip
    ToolTip.visible: hovered
    ToolTip.delay: 600
    icon.source: ""
    contentItem: Item {
        implicitWidth: 24
        implicitHeight: 24
        Icon { anchors.centerIn: parent; name: "more"; color: Theme.navy; size: 24 }
    }
    background: Rectangle {
        implicitWidth: 40
        implicitHeight: 40
        radius: 20
        color: button.down ? "#1F1E1B4B" : button.hovered ? "#0F1E1B4B" : "transparent"
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.indigo
    }

    onClicked: menu.open()

    Menu {
        id: menu
        objectName: "panelMenu"
        y: button.height
        x: button.width - width
        padding: 6
        background: Rectangle {
            implicitWidth: 220
            radius: 10
            color: "white"
            border.color: "#E5E7EB"
        }

        MenuItem {
            id: versionItem
            objectName: "versionItem"
            text: "Versão: " + (MainPage.versions ? MainPage.versions.versionName : "")
            Accessible.name: text
            contentItem: RowLayout {
                spacing: 10
                Icon { name: "info"; size: 20; color: Theme.navy }
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: versionItem.text
                    font.italic: true
                    color: Theme.navy
                }
            }
            onTriggered: {
                if (MainPage.versions && MainPage.versions.hasLatestVersion)
                    Navigator.openOverlay(Navigator.Dialog, "versionInfo",
                                              { "version": MainPage.versions.latestVersion, "update": false })
            }
        }
        MenuSeparator {
            contentItem: Rectangle { implicitHeight: 1; color: "#E5E7EB" }
        }
        MenuItem {
            id: logoutItem
            objectName: "logoutItem"
            text: "Sair"
            Accessible.name: text
            contentItem: RowLayout {
                spacing: 10
                Icon { name: "logout"; size: 20; color: Theme.text }
                Label { Layout.fillWidth: true; text: logoutItem.text; textFormat: Text.PlainText; color: Theme.text }
            }
            onTriggered: Shell.logout()
        }
    }
}
