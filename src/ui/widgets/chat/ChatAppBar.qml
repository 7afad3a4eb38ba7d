import QtQuick
import Zarvi.Ui

// The header of a conversation the operator is attending, with the full session menu.
ChatHeaderBar {
    id: bar
    objectName: "chatAppBar"

    ChatSessionMenu { session: bar.session }
}
