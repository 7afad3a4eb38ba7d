import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// The sessions panel: the operator's name and menu, the waiting and active tabs with their
// counters, and the list of the selected tab (kept in Account.selectedTab across rebuilds).
Rectangle {
    id: panel

    // Ctrl+K / Ctrl+F: the search, as its button opens it.
    Connections {
        target: Shell
        function onActionRequested(action) {
            if (action === "search" && searchButton.visible)
                searchButton.clicked()
        }
    }

    objectName: "sessionsTabs"
    color: Theme.card
    readonly property User user: Account.user

    BusyIndicator {
        objectName: "panelLoading"
        anchors.centerIn: parent
        running: Account.isLoading
        visible: running
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: !Account.isLoading

        // Header
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            Layout.leftMargin: 16
            Layout.rightMargin: 6
            spacing: 4
            Label {
                objectName: "operatorName"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: panel.user ? panel.user.name : ""
                color: "black"
                font.pixelSize: 18
                font.bold: true
                elide: Text.ElideRight
            }
            IconToolButton {
                id: searchButton
                objectName: "searchButton"
                iconName: "search"
                tip: "Pesquisar atendimento"
                // A dialog beside the conversation on the wide layout, a page of its own otherwise.
                onClicked: {
                    if (Chat.desktopLayout)
                        Navigator.openOverlay(Navigator.Dialog, "sessionSearch", {})
                    else
                        Navigator.push(Navigator.searchRoute)
                }
            }
            IconToolButton {
                objectName: "scheduledButton"
                iconName: "timer"
                tip: "Mensagens Agendadas"
                onClicked: Navigator.openOverlay(Navigator.Dialog, "scheduledMessages", {})
            }
            SessionTabsPopupMenu {}
        }

        // Tabs
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            Layout.bottomMargin: 8
            spacing: 6

            Repeater {
                model: [
                    { "label": "Sessões em Espera", "icon": "clock", "name": "waitingTab" },
                    { "label": "Sessões Ativas", "icon": "forum", "name": "activeTab" }
                ]
                delegate: AbstractButton {
                    id: tab
                    required property var modelData
                    required property int index
                    readonly property bool selected: Account.selectedTab === index
                    objectName: modelData.name
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: 62
                    text: modelData.label
                    Accessible.name: text
                    Accessible.role: Accessible.PageTab
                    hoverEnabled: true
                    onClicked: Account.selectedTab = index

                    background: Rectangle {
                        radius: 8
                        color: tab.selected ? Theme.navy : tab.hovered ? "#F3F4F6" : "transparent"
                        border.width: tab.visualFocus ? 2 : 0
                        border.color: tab.selected ? "#A5B4FC" : Theme.indigo
                    }
                    contentItem: Item {
                        Icon {
                            id: tabIcon
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: 8
                            size: 22
                            name: tab.modelData.icon
                            color: tab.selected ? Theme.textOnNavy : Theme.navy
                            cutColor: tab.selected ? Theme.navy : "white"
                        }
                        CountBadge {
                            objectName: "tabBadge"
                            x: tabIcon.x + tabIcon.width - 4
                            y: tabIcon.y - 6
                            count: tab.index === 0 ? WaitingSessions.waitingSessionsCount
                                                   : Notifications.sessionsWithUnseenMessagesCount
                        }
                        Label {
                            textFormat: Text.PlainText
                            anchors.horizontalCenter: parent.horizontalCenter
                            anchors.top: tabIcon.bottom
                            anchors.topMargin: 4
                            width: Math.min(implicitWidth, parent.width - 4)
                            text: tab.text
                            color: tab.selected ? Theme.textOnNavy : Theme.navy
                            font.pixelSize: 13
                            font.bold: true
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }

        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: "#E5E7EB" }

        // Only while the realtime connection that was up is down: the lists may be missing
        // what happened meanwhile until it is back (and resynced).
        Rectangle {
            objectName: "reconnectingBar"
            Layout.fillWidth: true
            Layout.preferredHeight: 28
            visible: MainPage.realtime !== null && MainPage.realtime.isReconnecting
            color: "#FEF3C7"
            Accessible.role: Accessible.StaticText
            Accessible.name: reconnectingLabel.text
            Label {
                id: reconnectingLabel
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: "Reconectando…"
                color: "#92400E"
                font.pixelSize: 12
            }
        }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: Account.selectedTab
            HoldingSessionsWidget {}
            ActiveSessionsWidget {}
        }
    }

    // The new-conversation form: a dialog beside the conversation on the wide layout, nearly the
    // whole window on the narrow one.
    RoundButton {
        id: newSessionButton
        objectName: "startNewSessionButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        width: 56
        height: 56
        visible: !Account.isLoading && panel.user !== null && panel.user.canStart
        Accessible.name: "Iniciar Atendimento"
        ToolTip.visible: hovered
        ToolTip.text: "Iniciar Atendimento"
        hoverEnabled: true
        onClicked: Navigator.openOverlay(Navigator.Dialog, "startNewSession", { "narrow": !Chat.desktopLayout })
        contentItem: Item {
            Icon {
                anchors.centerIn: parent
                name: "personAdd"
                color: "white"
            }
        }
        background: Rectangle {
            radius: width / 2
            color: newSessionButton.down ? Qt.darker(Theme.navy, 1.3)
                                         : newSessionButton.hovered ? Qt.lighter(Theme.navy, 1.4) : Theme.navy
            border.width: newSessionButton.visualFocus ? 2 : 0
            border.color: "#A5B4FC"
        }
    }
}
