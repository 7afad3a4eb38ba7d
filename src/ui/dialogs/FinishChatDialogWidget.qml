import QtQuick
import Zarvi.Ui

// Ends the session, after asking. The session shows as waiting from the press on, so nothing
// more is written to it; a refused end gives it back its status.
SessionActionConfirmation {
    id: dialog
    objectName: "finishChatDialog"
    question: "Você deseja realmente finalizar este atendimento?"
    onConfirmed: Chat.startFinish(dialog.sessionId, dialog.overlayId)
}
