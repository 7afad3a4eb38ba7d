import QtQuick
import Zarvi.Ui

// Opens the session dialogs over the window, each as an overlay of its own; a tap outside a
// dialog closes it unless its call is running.
QtObject {
    // The header's session, for the dialogs that act on it.
    property Session session

    function open(name, session) {
        if (session)
            Navigator.openOverlay(Navigator.Dialog, name, { "session": session })
    }
    // Reads the open session itself.
    function showAddDialog() {
        if (Chat.session && Chat.session.id !== 0)
            Navigator.openOverlay(Navigator.Dialog, "addAsContact", {})
    }
    function showFinishChatDialog(session) { open("finishChat", session) }
    function showPutOnHoldDialog(session) { open("putOnHold", session) }
    function showTransferChatDialog(session) { open("transferChat", session) }
    function showTagsDialog(session) { open("tags", session) }
    // The open conversation's customer, read by the dialog itself.
    function showScheduleMessagesDialog() {
        // A customer without a number would make the list of everyone's messages.
        if (Chat.session && Chat.session.id !== 0 && Chat.session.costumer && Chat.session.costumer.token !== "")
            Navigator.openOverlay(Navigator.Dialog, "scheduledMessagesByCostumer", {})
    }
}
