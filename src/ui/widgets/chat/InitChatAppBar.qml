import QtQuick
import Zarvi.Ui

// The header of a session still waiting in a department queue.
ChatHeaderBar {
    objectName: "initChatAppBar"
}
