import QtQuick
import Zarvi.Ui

// Puts the session back in its department's queue, after asking.
SessionActionConfirmation {
    id: dialog
    objectName: "putOnHoldDialog"
    question: "Você deseja realmente pausar este atendimento?"
    onConfirmed: Chat.startPutOnHold(dialog.sessionId, dialog.overlayId)
}
