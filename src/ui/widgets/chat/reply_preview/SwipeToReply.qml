import QtQuick
import Zarvi.Ui

// Drag a bubble to the right to answer it: the bubble follows the pointer up to 120 pixels, a
// reply arrow fades in behind it, and letting go past 72 pixels starts the reply. Only
// movements to the right count; taps and vertical scrolling pass through to what is inside.
Item {
    id: swipe

    default property alias content: holder.data
    readonly property real triggerDistance: 72
    readonly property real maxOffset: 120
    // The offset the drag asks for; `shown` eases towards it.
    property real offset: 0
    property bool triggered: false
    property real shown: offset

    // A completed swipe.
    signal replied()
    // The drag reached the trigger distance (once per drag): where a touch device taps back.
    signal thresholdReached()

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Behavior on shown { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }

    // Made only while a drag shows it: a list holds many of these.
    Loader {
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        active: swipe.shown > 0
        sourceComponent: Icon {
            objectName: "replyArrow"
            name: "reply"
            size: 24
            color: Theme.navy
            opacity: Math.max(0, Math.min(1, swipe.shown / swipe.triggerDistance)) // qmllint disable unqualified
        }
    }

    Item {
        id: holder
        x: swipe.shown
        width: childrenRect.width
        height: childrenRect.height
    }

    DragHandler {
        id: drag
        target: null
        xAxis.enabled: true
        yAxis.enabled: false
        property real lastX: 0

        onActiveChanged: {
            if (active) {
                lastX = 0
                swipe.triggered = false
                return
            }
            const completed = swipe.triggered
            swipe.offset = 0
            swipe.triggered = false
            if (completed)
                swipe.replied()
        }
        onTranslationChanged: {
            if (!active)
                return
            const dx = translation.x - lastX
            lastX = translation.x
            if (dx <= 0)
                return
            swipe.offset = Math.min(swipe.maxOffset, swipe.offset + dx)
            if (!swipe.triggered && swipe.offset >= swipe.triggerDistance) {
                swipe.triggered = true
                swipe.thresholdReached()
            }
        }
    }
}
