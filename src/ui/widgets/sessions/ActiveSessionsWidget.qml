import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// The operator's conversations in the controller's order. Until the first load has brought
// something, the list says what the load is doing: still on its way, or failed with a retry.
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

    BusyIndicator {
        objectName: "activeLoading"
        anchors.centerIn: parent
        running: App.active.isLoading && list.count === 0
        visible: running
    }

    LoadFailure {
        objectName: "activeLoadFailure"
        anchors.centerIn: parent
        visible: !App.active.isLoading && App.active.loadError !== "" && list.count === 0
        text: App.active.loadError
        onRetry: App.active.loadActiveSessions(true)
    }
}
