pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// The skin tone of the emoji panels: a raised hand in the chosen tone that opens the six
// choices (no tone, then light to dark). The tone holds for every panel until the client ends.
AbstractButton {
    id: button

    readonly property string tip: "Tom de pele"
    readonly property var hands: [0, 0x1F3FB, 0x1F3FC, 0x1F3FD, 0x1F3FE, 0x1F3FF].map(function(tone) {
        return tone ? String.fromCodePoint(0x270B, tone) : String.fromCodePoint(0x270B)
    })

    function toneLabel(tone) {
        return tone === 0 ? "Sem tom de pele" : EmojiStore.toneName(tone)
    }

    activeFocusOnTab: true
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: tip
    Accessible.description: toneLabel(EmojiStore.skinTone)
    ToolTip.text: tip
    ToolTip.visible: hovered && !choices.visible
    ToolTip.delay: 600

    contentItem: Item {
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: button.hands[EmojiStore.skinTone]
            font.family: "Noto Color Emoji"
            font.pixelSize: 22
        }
    }
    background: Rectangle {
        radius: 20
        color: button.pressed || choices.visible ? "#331E1B4B" : button.hovered || button.visualFocus ? "#141E1B4B" : "transparent"
    }

    onClicked: choices.open()

    Popup {
        id: choices
        objectName: "toneChoices"
        // Above the button, its right edge on the button's.
        x: button.width - width
        y: -height - 6
        padding: 4
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        background: Rectangle {
            radius: 22
            color: "white"
            border.color: "#D9DDEA"
        }
        onOpened: toneRepeater.itemAt(EmojiStore.skinTone).forceActiveFocus()

        contentItem: Row {
            id: toneRow
            spacing: 2

            Repeater {
                id: toneRepeater
                model: 6

                AbstractButton {
                    id: choice
                    required property int index
                    readonly property bool chosen: EmojiStore.skinTone === index

                    objectName: "toneChoice" + index
                    width: 38
                    height: 38
                    activeFocusOnTab: true
                    text: button.toneLabel(index)
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: text
                    Accessible.checked: chosen
                    ToolTip.text: text
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    Keys.onLeftPressed: if (index > 0) toneRepeater.itemAt(index - 1).forceActiveFocus()
                    Keys.onRightPressed: if (index < 5) toneRepeater.itemAt(index + 1).forceActiveFocus()

                    contentItem: Item {
                        Text {
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            text: button.hands[choice.index]
                            font.family: "Noto Color Emoji"
                            font.pixelSize: 22
                        }
                    }
                    background: Rectangle {
                        radius: 19
                        color: choice.hovered || choice.activeFocus ? "#141E1B4B" : "transparent"
                        border.width: choice.chosen ? 2 : 0
                        border.color: Theme.navy
                    }
                    onClicked: {
                        EmojiStore.skinTone = index
                        choices.close()
                    }
                }
            }
        }
    }
}
