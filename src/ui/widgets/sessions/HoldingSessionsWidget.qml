pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// The waiting list: every department the operator serves as a header, followed by its waiting
// sessions (oldest first). A department without sessions still shows its header.
Item {
    id: widget

    objectName: "holdingSessionsWidget"

    function ensureLoaded() {
        if (WaitingSessions.departments.count === 0)
            WaitingSessions.loadHoldingSessions(false)
    }

    Component.onCompleted: {
        if (MainPage.realtime) {
            MainPage.realtime.startHoldingSessionsEvents()
            MainPage.realtime.holdingSessionEvent()
        }
        ensureLoaded()
    }

    Connections {
        target: WaitingSessions.departments
        function onCountChanged() { widget.ensureLoaded() }
    }

    BusyIndicator {
        objectName: "holdingLoading"
        anchors.centerIn: parent
        running: WaitingSessions.isLoading
        visible: running
    }

    Flickable {
        anchors.fill: parent
        visible: !WaitingSessions.isLoading
        clip: true
        contentHeight: rows.height + 16
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: rows
            y: 8
            width: parent.width
            spacing: 0

            Repeater {
                model: WaitingSessions.departments
                delegate: Column {
                    id: department
                    required property Department item
                    width: rows.width
                    topPadding: 4

                    HoldingDepartmentItem {
                        x: 8
                        width: parent.width - 16
                        name: parent.item ? parent.item.name : ""
                        count: parent.item ? parent.item.sessions.count : 0
                    }
                    Item { width: 1; height: 4 }
                    Repeater {
                        model: SessionRows {
                            id: sessionRows
                            sessions: department.item ? department.item.sessions : null
                            mode: SessionRows.Waiting
                        }
                        delegate: HoldingSessionItem {
                            required property int index
                            width: rows.width
                            onPreviewWidthChanged: sessionRows.setRowPreviewWidth(index, previewWidth)
                        }
                    }
                }
            }
        }
    }
}
