pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// The session menu at the right end of a conversation header: what the operator can do to the
// whole session. Its entries are decided at each opening from the open session (address book,
// department) and the header's session (pinned). A waiting session offers fewer. The button
// takes no space while no conversation is open.
ToolButton {
    id: button

    // The header's session.
    property Session session
    // The conversation's open session, whose address-book flag and department the entries
    // follow (the same session in normal use).
    property Session openSession: Chat.session
    // The waiting header's menu: no pin, pause or transfer.
    property bool waiting: false
    // The entries shown: {value, label, icon, rotated, enabled, divider, colour}.
    property var entries: []
    readonly property string tip: "Abrir Menu"

    objectName: "sessionMenuButton"
    visible: openSession !== null && openSession.id !== 0
    Accessible.name: tip
    ToolTip.text: tip
    ToolTip.visible: hovered
    ToolTip.delay: 600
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

    ChatActions { id: actions; session: button.session }

    function menuEntries() {
        const open = button.openSession
        const active = !button.waiting
        const pinned = button.session !== null && button.session.isFixed
        const entries = [
            open && open.isContact
                ? { "value": "", "label": "Contato na agenda", "icon": "checkCircle", "enabled": false, "colour": Theme.success }
                : { "value": "add", "label": "Adicionar à agenda", "icon": "add" },
            { "divider": true, "value": "", "label": "", "icon": "", "enabled": false },
            !active ? null : pinned ? { "value": "unpin", "label": "Desafixar conversa", "icon": "pin", "rotated": true }
                                    : { "value": "pin", "label": "Fixar conversa", "icon": "pinOutline", "rotated": true },
            { "value": "close_conversation", "label": "Fechar conversa", "icon": "close" },
            { "value": "tags", "label": "Tags", "icon": "tag" },
            active ? { "value": "schedule", "label": "Mensagens Agendadas", "icon": "timer" } : null,
            active && open && open.departmentId !== 0 ? { "value": "pause", "label": "Pausar", "icon": "pause" } : null,
            active ? { "value": "transfer", "label": "Transferir", "icon": "swap" } : null,
            { "value": "finalize", "label": "Finalizar", "icon": "chatCheck" }
        ]
        return entries.filter(function(entry) { return entry !== null })
    }

    function openMenu() {
        entries = menuEntries()
        menu.open()
    }

    function choose(value) {
        const session = button.session
        if (value === "add") {
            actions.showAddDialog()
        } else if (value === "finalize") {
            actions.showFinishChatDialog(session)
        } else if (value === "pause") {
            actions.showPutOnHoldDialog(session)
        } else if (value === "transfer") {
            actions.showTransferChatDialog(session)
        } else if (value === "tags") {
            Tags.loadTags()
            actions.showTagsDialog(session)
        } else if (value === "schedule") {
            actions.showScheduleMessagesDialog()
        } else if (value === "close_conversation") {
            Chat.closeConversation()
        } else if (value === "pin" || value === "unpin") {
            if (Chat.session && Chat.session.id !== 0)
                FixSession.togglePinned(Chat.session.id)
        }
    }

    onClicked: openMenu()

    // Ctrl+M from the window, for the header on screen.
    Connections {
        target: Shell
        function onActionRequested(action) {
            if (action === "sessionMenu" && button.visible && !menu.opened)
                button.openMenu()
        }
    }

    Menu {
        id: menu
        objectName: "sessionMenu"
        y: button.height
        x: button.width - width
        padding: 4
        margins: 8

        background: Rectangle {
            implicitWidth: 230
            radius: 10
            color: "white"
            border.color: "#E5E7EB"
            // A soft edge in place of the elevation shadow the software renderer cannot draw.
            Rectangle {
                z: -1
                anchors.fill: parent
                anchors.margins: -1
                anchors.topMargin: 1
                anchors.bottomMargin: -3
                radius: 11
                color: "#1A000000"
            }
        }

        Instantiator {
            model: button.entries
            delegate: MenuItem {
                id: entry
                required property var modelData
                readonly property bool divider: modelData.divider === true
                objectName: divider ? "sessionMenuDivider" : "sessionMenu_" + (modelData.value !== "" ? modelData.value : "contact")
                text: modelData.label
                enabled: modelData.enabled !== false
                height: divider ? 9 : 48
                Accessible.name: text
                Accessible.ignored: divider
                contentItem: Item {
                    implicitHeight: entry.divider ? 1 : 32
                    Rectangle {
                        visible: entry.divider
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        height: 1
                        color: "#E5E7EB"
                    }
                    RowLayout {
                        visible: !entry.divider
                        anchors.fill: parent
                        spacing: 8
                        Icon {
                            objectName: "entryIcon"
                            name: entry.modelData.icon
                            rotation: entry.modelData.rotated === true ? 45 : 0
                            color: entry.modelData.colour !== undefined ? entry.modelData.colour : Theme.navy
                            size: 20
                        }
                        Label {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: entry.modelData.label
                            color: entry.enabled ? Theme.navy : "#6B7280"
                            font.pixelSize: 14
                        }
                    }
                }
                background: Rectangle {
                    radius: 8
                    color: entry.highlighted && !entry.divider ? "#EEF2FF" : "transparent"
                }
                onTriggered: button.choose(entry.modelData.value)
            }
            onObjectAdded: function(index, object) { menu.insertItem(index, object) }
            onObjectRemoved: function(index, object) { menu.removeItem(object) }
        }
    }
}
