pragma ComponentBehavior: Bound

import QtQuick

// Three dots that rise and fall one after the other: the audio view's loading state.
Item {
    id: dots

    property color color: "#1E1B4B"
    property bool running: visible

    width: 24
    height: 24

    Repeater {
        model: 3
        Rectangle {
            id: dot
            required property int index
            width: 6
            height: 6
            radius: 3
            color: dots.color
            x: index * 9
            // The resting place, under the animation that moves it (qmllint calls the pair a conflict).
            y: 9

            SequentialAnimation on y { // qmllint disable property
                running: dots.running
                loops: Animation.Infinite
                PauseAnimation { duration: dot.index * 120 }
                NumberAnimation { from: 9; to: 3; duration: 200; easing.type: Easing.OutQuad }
                NumberAnimation { from: 3; to: 9; duration: 200; easing.type: Easing.InQuad }
                PauseAnimation { duration: (2 - dot.index) * 120 + 160 }
            }
        }
    }
}
