import QtQuick
import Zarvi.Ui

// The header of a session still waiting in a department queue: its menu offers the address
// book, closing the view, tags and ending.
ChatHeaderBar {
    id: bar
    objectName: "initChatAppBar"

    ChatSessionMenu { session: bar.session; waiting: true }
}
