pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// The composer's attachment menu: each entry closes the menu and opens its own sheet for the
// session the menu was opened for.
BottomSheet {
    id: menu

    property double sessionId: 0
    // The composer's text field, for the templates.
    property TextArea textField: null

    objectName: "attachmentMenu"

    readonly property var entries: [
        { "label": "Áudio", "icon": "audio", "sheet": "audioAttach", "name": "attach_audio" },
        { "label": "Localização", "icon": "location", "sheet": "locationSelector", "name": "attach_location" },
        { "label": "Contato", "icon": "addressBook", "sheet": "contactSelector", "name": "attach_contact" },
        { "label": "Documento", "icon": "file", "sheet": "documentSelector", "name": "attach_document" },
        { "label": "Imagem", "icon": "image", "sheet": "imageSelector", "name": "attach_image" },
        { "label": "Modelos de mensagem", "icon": "message", "sheet": "messageTemplatesSelector", "name": "attach_templates" },
        { "label": "Câmera", "icon": "camera", "sheet": "cameraWidget", "name": "attach_camera" }
    ]

    // The menu leaves the navigator's stack before the entry's sheet joins it.
    function choose(entry) {
        Navigator.closeOverlay(menu.overlayId)
        if (entry.sheet === "messageTemplatesSelector") {
            // The whole list again, not the last search's.
            Chat.openTemplatePicker()
            Navigator.openOverlay(Navigator.Sheet, entry.sheet, { "textField": menu.textField })
        } else {
            Navigator.openOverlay(Navigator.Sheet, entry.sheet, { "sessionId": menu.sessionId })
        }
    }

    contentItem: ColumnLayout {
        spacing: 0
        Repeater {
            model: menu.entries
            delegate: ItemDelegate {
                id: entryRow
                required property var modelData
                objectName: entryRow.modelData.name
                Layout.fillWidth: true
                text: entryRow.modelData.label
                Accessible.name: entryRow.modelData.label
                onClicked: menu.choose(entryRow.modelData)
                contentItem: RowLayout {
                    spacing: 16
                    Icon {
                        name: entryRow.modelData.icon
                        color: Theme.navy
                    }
                    Label {
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: entryRow.modelData.label
                        color: Theme.text
                        font.pixelSize: 15
                    }
                }
            }
        }
    }
}
