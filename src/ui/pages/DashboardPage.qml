import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// The main page: starts what a logged-in operator needs and picks the layout by width, wide
// from 800 logical pixels.
Page {
    id: page

    property var routeArguments: ({})
    readonly property bool wide: App.isDesktop(width)
    objectName: "dashboardPage"

    Component.onCompleted: {
        App.makeMainPage()
        App.buildMainPage()
    }
    onWideChanged: App.chat.desktopLayout = wide

    Loader {
        anchors.fill: parent
        sourceComponent: page.wide ? desktop : mobile
    }

    Component {
        id: desktop
        RowLayout {
            objectName: "desktopLayout"
            spacing: 0
            Component.onCompleted: {
                App.chat.desktopLayout = true
                if (!App.chat.hasSession)
                    App.chat.resetChat()
            }

            SessionsTabs {
                objectName: "sessionsPanel"
                Layout.fillHeight: true
                Layout.preferredWidth: Math.min(350, page.width)
                Layout.maximumWidth: 350
            }

            Rectangle { Layout.fillHeight: true; Layout.preferredWidth: 1; color: "#E5E7EB" }

            Rectangle {
                id: pane
                Layout.fillWidth: true
                Layout.fillHeight: true
                color: Theme.page

                // The open session's id: another session makes a new conversation view (and so
                // a new, empty composer); the fetched record of the same session does not.
                readonly property int openId: App.chat.session ? App.chat.session.id : 0

                Label {
                    objectName: "noSessionText"
                    anchors.centerIn: parent
                    visible: pane.openId === 0
                    text: "Nenhuma sessão selecionada"
                    color: Theme.muted
                }

                Loader {
                    id: conversation
                    anchors.fill: parent
                    active: pane.openId !== 0
                    sourceComponent: ChatWidget {}
                }

                onOpenIdChanged: {
                    if (conversation.active) {
                        conversation.active = false
                        conversation.active = Qt.binding(function() { return pane.openId !== 0 })
                    }
                }
            }
        }
    }

    Component {
        id: mobile
        Item {
            objectName: "mobileLayout"
            Component.onCompleted: App.chat.desktopLayout = false

            SessionsTabs {
                objectName: "sessionsPanel"
                anchors.fill: parent
            }
        }
    }
}
