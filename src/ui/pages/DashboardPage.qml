import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// The main page: starts what a logged-in operator needs and picks the layout by width, wide
// from 800 logical pixels.
Page {
    id: page

    property var routeArguments: ({})
    readonly property bool wide: Shell.isDesktop(width)
    objectName: "dashboardPage"

    // The page's own controllers (realtime, versions) are registered while the page is being
    // made, before any child's Component.onCompleted runs: the waiting list binds its realtime
    // events from there, and the order of completion handlers is not defined.
    readonly property bool controllersMade: MainPage.make()

    Component.onCompleted: MainPage.build()
    onWideChanged: Chat.desktopLayout = wide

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
                Chat.desktopLayout = true
                if (!Chat.hasSession)
                    Chat.resetChat()
            }

            SessionsTabs {
                objectName: "sessionsPanel"
                Layout.fillHeight: true
                Layout.preferredWidth: Math.min(350, page.width) // qmllint disable unqualified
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
                readonly property int openId: Chat.session ? Chat.session.id : 0

                Label {
                    objectName: "noSessionText"
                    textFormat: Text.PlainText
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
            // The panel once the list has come (or holds something); until then the load's
            // progress, or its failure with a way to ask again.
            readonly property bool ready: ActiveSessions.sessionsLoaded || ActiveSessions.sessions.count > 0
            Component.onCompleted: {
                Chat.desktopLayout = false
                if (!ready && !ActiveSessions.isLoading)
                    ActiveSessions.loadActiveSessions(false)
            }

            Loader {
                anchors.fill: parent
                active: parent.ready
                sourceComponent: SessionsTabs { objectName: "sessionsPanel" }
            }

            BusyIndicator {
                objectName: "mobileLoading"
                anchors.centerIn: parent
                running: !parent.ready && ActiveSessions.loadError === ""
                visible: running
            }

            LoadFailure {
                objectName: "mobileLoadFailure"
                anchors.centerIn: parent
                visible: !parent.ready && !ActiveSessions.isLoading && ActiveSessions.loadError !== ""
                text: ActiveSessions.loadError
                onRetry: ActiveSessions.loadActiveSessions(false)
            }
        }
    }
}
