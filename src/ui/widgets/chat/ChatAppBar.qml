import QtQuick
import Zarvi.Ui

// The header of a conversation the operator is attending.
ChatHeaderBar {
    objectName: "chatAppBar"
}
