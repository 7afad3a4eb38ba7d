pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// The composer's sparkle button: asks the server to correct, humanise or formalise the draft
// and shows the outcome in the suggestion modal, which can put the suggestion into the field.
// It cannot be pressed while the composer holds no text.
IconToolButton {
    id: button

    // The composer's text field (a TextArea).
    property TextArea textField
    property bool hasText: false
    property alias menu: menu

    objectName: "suggestionMessageMenu"
    iconName: "sparkle"
    iconColor: Theme.navy
    tip: "Sugestões de mensagem"
    enabled: hasText
    opacity: hasText ? 1 : 0.4

    onClicked: menu.open()

    function choose(context) {
        const draft = textField ? textField.text : ""
        Suggestion.requestSuggestion(context, draft)
        Navigator.openOverlay(Navigator.Dialog, "chatDialog",
                                  { "dialog": "suggestion", "textField": button.textField })
    }

    Menu {
        id: menu
        objectName: "suggestionMenu"
        // Beside the button and above it, clear of the composer.
        x: 10
        y: -155
        padding: 4
        enter: null
        exit: null

        background: Rectangle {
            implicitWidth: 240
            radius: 10
            color: "white"
            border.color: "#E5E7EB"
            // A soft edge in place of the elevation shadow the software renderer cannot draw.
            Rectangle {
                z: -1
                anchors.fill: parent
                anchors.margins: -1
                anchors.topMargin: 1
                anchors.bottomMargin: -3
                radius: 11
                color: "#1A000000"
            }
        }

        Instantiator {
            model: [
                { "text": "Corrigir mensagem", "icon": "clipboardCheck", "color": "#057A55", "value": "fix" },
                { "text": "Humanizar mensagem", "icon": "friendly", "color": "#FF5722", "value": "friendly" },
                { "text": "Formalizar mensagem", "icon": "briefcase", "color": "#2196F3", "value": "formalize" }
            ]
            delegate: MenuItem {
                id: entry
                required property var modelData
                objectName: "suggestion_" + modelData.value
                text: modelData.text
                height: 46
                Accessible.name: text
                contentItem: RowLayout {
                    spacing: 8
                    Icon {
                        name: entry.modelData.icon
                        color: entry.modelData.color
                        size: 22
                    }
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: entry.modelData.text
                        color: Theme.navy
                        font.pixelSize: 14
                    }
                }
                background: Rectangle {
                    radius: 8
                    color: entry.highlighted ? "#EEF2FF" : "transparent"
                }
                onTriggered: button.choose(modelData.value)
            }
            onObjectAdded: function(index, object) { menu.insertItem(index, object) }
            onObjectRemoved: function(index, object) { menu.removeItem(object) }
        }
    }
}
