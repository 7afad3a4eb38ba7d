import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// The operator's conversations in the controller's order.
ListView {
    id: list

    objectName: "activeSessionsList"
    clip: true
    model: App.active.sessions
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    Component.onCompleted: if (!App.active.sessionsLoaded) App.active.loadActiveSessions(false)

    delegate: ActiveSessionItem {
        required property QtObject item
        width: ListView.view.width
        session: item
    }
}
