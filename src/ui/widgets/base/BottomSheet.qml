import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// A sheet rising from the bottom of the window, up to its whole height. It is one of the
// navigator's overlays: Escape and the step back close it like a dialog, and closing it in any
// way tells the navigator. Content goes in contentItem.
Popup {
    id: sheet

    property int overlayId: -1
    // Set while the sheet's own work runs: it then stays until that is over.
    property bool busy: false

    modal: true
    focus: true
    x: 0
    width: parent ? parent.width : 400
    height: Math.min(implicitHeight, parent ? parent.height : implicitHeight)
    y: parent ? parent.height - height : 0
    padding: 16
    topPadding: 24
    closePolicy: busy ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        color: "white"
        radius: 16
        // Square lower corners: only the top edge is rounded.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 8
            width: 40
            height: 4
            radius: 2
            color: "#D1D5DB"
        }
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0.0; to: 1.0; duration: 150 }
    }

    // The window's Escape goes through the navigator: it must not close a sheet whose work runs.
    onBusyChanged: Navigator.setOverlayDismissable(sheet.overlayId, !sheet.busy)

    onClosed: {
        Navigator.closeOverlay(sheet.overlayId)
        Navigator.notifySheetGone()
    }
}
