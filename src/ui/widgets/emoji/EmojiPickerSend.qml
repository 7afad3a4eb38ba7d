import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// The composer's emoji button. Its panel stays open while the operator picks: each emoji
// replaces the field's selection or goes in at the caret (at the end while the field has
// never had the caret), and the caret follows it; the panel's backspace deletes the
// selection or the whole character before the caret. These are the program's edits, not
// the operator's typing: `editing` is true while they change the field.
AbstractButton {
    id: button

    // A TextArea or TextEdit.
    property TextArea textField
    readonly property bool editing: priv.editing
    readonly property string tip: "Emojis"
    property EmojiPanel panel: null

    objectName: "emojiPickerSend"
    implicitWidth: 40
    implicitHeight: 40
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: tip
    ToolTip.text: tip
    ToolTip.visible: hovered
    ToolTip.delay: 600

    contentItem: Item {
        EmojiIcon { anchors.centerIn: parent; name: "smiley"; size: 24; color: Theme.navy }
    }
    background: Rectangle {
        radius: 20
        color: button.down ? "#1F1E1B4B" : button.hovered || button.visualFocus ? "#0F1E1B4B" : "transparent"
    }

    QtObject {
        id: priv
        property bool editing: false
        // Whether the operator ever put the caret in the field.
        property bool caretPlaced: false
        // The part of the text the next pick replaces (empty: the caret). Taken when the
        // panel opens, since the field drops its selection once the panel has the focus,
        // and moved behind each emoji put in.
        property int start: 0
        property int end: 0
        property bool hadFocus: false
    }

    onTextFieldChanged: priv.caretPlaced = !!textField && textField.activeFocus
    Connections {
        target: button.textField
        function onActiveFocusChanged() {
            if (button.textField.activeFocus)
                priv.caretPlaced = true
        }
    }

    // A click leaves the focus (and so the selection) in the field; Tab still reaches it.
    focusPolicy: Qt.TabFocus
    onClicked: openPanel()

    function openPanel() {
        const field = textField
        if (field) {
            priv.hadFocus = field.activeFocus
            if (field.selectionStart !== field.selectionEnd) {
                priv.start = field.selectionStart
                priv.end = field.selectionEnd
            } else {
                priv.start = priv.end = priv.caretPlaced ? field.cursorPosition : field.length
            }
        }
        if (!panel)
            panel = panelComponent.createObject(button)
        panel.open()
    }

    function replaceTaken(text) {
        const field = textField
        const start = Math.min(priv.start, field.length)
        const end = Math.min(priv.end, field.length)
        priv.editing = true
        // The program's edit, not the operator's typing (the composer's field says which).
        const marks = "programEdit" in field
        if (marks)
            field.programEdit = true
        if (end > start)
            field.remove(start, end)
        if (text.length > 0)
            field.insert(start, text)
        if (marks)
            field.programEdit = false
        priv.start = priv.end = start + text.length
        field.cursorPosition = priv.start
        priv.editing = false
    }

    // Replaces the selection with the emoji, or puts it at the caret; the caret ends behind it.
    function insertEmoji(emoji) {
        if (textField && emoji.length > 0)
            replaceTaken(emoji)
    }

    // Deletes the selection, else the character before the caret as the reader sees it: a whole
    // emoji with its tone or joined parts, a flag, an accented letter.
    function deleteBackward() {
        if (!textField)
            return
        if (priv.start === priv.end)
            priv.start = EmojiStore.graphemeStartBefore(textField.text, priv.end)
        if (priv.start < priv.end)
            replaceTaken("")
    }

    Component {
        id: panelComponent
        EmojiPanel {
            showBackspace: true
            onPicked: function(emoji) { button.insertEmoji(emoji) }
            // Components made by a Loader reach this file's ids: Qt 6.4 cannot load bound ones.
            // qmllint disable unqualified
            onBackspace: button.deleteBackward()
            // Made again at the next opening, on the recent emoji; the operator goes on typing
            // where the emoji went.
            onClosed: {
                button.panel = null
            // qmllint enable unqualified
                if (button.textField && priv.hadFocus)
                    button.textField.forceActiveFocus()
                destroy()
            }
        }
    }
}
