import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// The operator's conversations in the controller's order. Until the first load has brought
// something, the list says what the load is doing: still on its way, or failed with a retry.
ListView {
    id: list

    objectName: "activeSessionsList"

    FocusReveal { view: list }
    clip: true
    model: SessionRows {
        sessions: ActiveSessions.sessions
        mode: SessionRows.Active
        // Every row's preview is as wide (see ActiveSessionItem): markup is cut to it.
        previewWidth: Math.max(0, list.width - 183)
    }
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    Component.onCompleted: if (!ActiveSessions.sessionsLoaded) ActiveSessions.loadActiveSessions(false)

    delegate: ActiveSessionItem {
        width: ListView.view.width
    }

    BusyIndicator {
        objectName: "activeLoading"
        anchors.centerIn: parent
        running: ActiveSessions.isLoading && list.count === 0
        visible: running
    }

    LoadFailure {
        objectName: "activeLoadFailure"
        anchors.centerIn: parent
        visible: !ActiveSessions.isLoading && ActiveSessions.loadError !== "" && list.count === 0
        text: ActiveSessions.loadError
        onRetry: ActiveSessions.loadActiveSessions(true)
    }
}
