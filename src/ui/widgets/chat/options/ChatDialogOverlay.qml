import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// The window's one overlay entry for the conversation's own dialogs: makes the dialog named
// by `dialog` ("edit", "delete", "suggestion") with what it needs, and mirrors the window's
// open and close onto it. Each dialog tells the navigator when it closes.
Item {
    id: host

    property int overlayId: -1
    property string dialog
    property Message message
    // The composer's text field, for the suggestion modal.
    property TextArea textField
    // The dialog while it exists (a Popup: Qt 6.4 takes createObject's QObject into no narrower type).
    property var popup: null

    objectName: "chatDialogOverlay"
    anchors.fill: parent

    function open() {
        const component = dialog === "edit" ? editDialog
                        : dialog === "delete" ? deleteDialog
                        : dialog === "suggestion" ? suggestionModal : null
        if (!component) {
            Navigator.closeOverlay(overlayId)
            return
        }
        popup = component.createObject(host, { "overlayId": overlayId })
        popup.open()
    }

    function close() {
        if (popup)
            popup.close()
    }

    // Components made by a Loader reach this file's ids: Qt 6.4 cannot load bound ones.
    // qmllint disable unqualified
    Component { id: editDialog; EditMessageDialog { message: host.message } }
    Component { id: deleteDialog; DeleteMessageDialog { message: host.message } }
    Component { id: suggestionModal; SuggestionMessageModal { textField: host.textField } }
    // qmllint enable unqualified
}
