import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// The composer at the foot of an open conversation: the quote being answered, then the
// suggestion and emoji buttons, the text field that grows to 120 px and then scrolls, and the
// send button while the operator's text is not blank.
//
// `hasText` follows every change the operator makes to the field (typing, pasting, dead keys,
// an input method's commit); text that the program puts into the field (an emoji, a template,
// a suggestion, the clearing after a send) leaves it alone: those go through `programEdit`.
// The field's text is the open session's draft, kept by the controller, so a new composer
// (another layout, a conversation opened again) starts with it.
Rectangle {
    id: bar

    readonly property Session session: Chat.session
    readonly property bool hasText: Chat.hasText
    readonly property Message replyMessage: Chat.replyMessage
    property alias textField: field
    // The quoted message's position in the open conversation's list, from a tap on the quote.
    signal quoteTapped(int position)

    objectName: "inputBarWidget"
    color: Theme.page
    implicitHeight: column.implicitHeight + column.anchors.topMargin + column.anchors.bottomMargin

    function focusField() { field.forceActiveFocus() }

    // Puts text into the field as the program, with the caret at its end.
    function putText(text) {
        programEdit(function() {
            field.text = text
            field.cursorPosition = field.length
        })
    }

    // Runs an edit of the field that is the program's, not the operator's.
    function programEdit(edit) {
        field.programEdit = true
        try {
            edit()
        } finally {
            field.programEdit = false
        }
    }

    // Starts the send without waiting and empties the field at once.
    function send(text) {
        Chat.submitMessage(text)
        putText("")
        Chat.onTextChanged("")
    }

    // The attachment menu and the sheets it opens; when the last of them closes, however it
    // closes, the operator goes on typing.
    property bool sheetsOpen: false
    function openAttachments() {
        bar.sheetsOpen = true
        Navigator.openOverlay(Navigator.Sheet, "attachmentMenu", { "sessionId": bar.session.id, "textField": field })
    }
    // An image pasted into the field opens the image sheet with it.
    function pasteImage() {
        const file = FilePicker.pasteImage()
        if (!file.path)
            return false
        bar.sheetsOpen = true
        Navigator.openOverlay(Navigator.Sheet, "imageSelector", { "sessionId": bar.session.id, "initialFiles": [file] })
        return true
    }
    Connections {
        target: Navigator
        function onSheetGone() {
            if (bar.sheetsOpen && Navigator.overlayCount === 0) {
                bar.sheetsOpen = false
                if (bar.visible)
                    bar.focusField()
            }
        }
    }

    // Up in an empty composer: the operator's newest message that may still be edited, in the
    // edit dialog. False when there is none (the key then does what it always did).
    function editLastMessage() {
        const list = bar.session ? bar.session.messages : null
        if (!list)
            return false
        for (let row = list.count - 1; row >= 0 && row >= list.count - 50; --row) {
            const message = list.get(row)
            if (MessageViews.messageOptions(message).some(function(o) { return o.value === "edit" })) {
                Navigator.openOverlay(Navigator.Dialog, "chatDialog", { "dialog": "edit", "message": message })
                return true
            }
        }
        return false
    }

    // Ctrl+L and Ctrl+Shift+A from the window, for the composer on screen.
    Connections {
        target: Shell
        function onActionRequested(action) {
            if (!bar.visible)
                return
            if (action === "composer")
                bar.focusField()
            else if (action === "attach" && bar.session !== null && bar.session.id !== 0)
                bar.openAttachments()
        }
        // Typed while the message list had the keyboard: the operator's own typing, here.
        function onTypingRequested(text) {
            if (!bar.visible)
                return
            bar.focusField()
            field.insert(field.cursorPosition, text)
        }
    }

    Component.onCompleted: {
        const draft = Chat.draft
        if (draft !== "")
            putText(draft)
    }

    // A screen built by another file, found by its type name; null while that type is not
    // part of the build (the composer then shows its own plain form).
    function componentByName(typeName) {
        try {
            return Qt.createQmlObject("import QtQuick\nimport Zarvi.Ui\nComponent { " + typeName + " {} }", bar, typeName)
        } catch (error) {
            return null
        }
    }
    readonly property Component replyPreviewComponent: componentByName("ReplyPreviewWidget")

    Connections {
        target: Chat
        function onSendFailed(text, message, sessionId) {
            Shell.showMessageBar(message, Theme.danger)
            // Nothing the operator wrote is lost: a failed text stays in its conversation as a
            // failed bubble; one that had no conversation to go to comes back to an empty field.
            if (sessionId === 0 && field.text === "") {
                bar.putText(text)
                Chat.onTextChanged(text) // their own text: the send button again
            }
        }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 0

        // The reply slot: the quote and its close button, only while a message is quoted.
        Item {
            id: replySlot
            objectName: "replySlot"
            // Over the text field, from its left edge to the row's end.
            Layout.fillWidth: true
            Layout.leftMargin: fieldBox.x + 12
            Layout.rightMargin: 12
            Layout.preferredHeight: visible ? replyRow.implicitHeight + 16 : 0
            visible: bar.replyMessage !== null
            clip: true

            // White with a light grey outline, rounded on top only: it stands on the input row.
            Rectangle {
                anchors.fill: parent
                anchors.bottomMargin: -radius
                radius: 12
                color: "white"
                border.color: "#E5E7EB"
            }

            RowLayout {
                id: replyRow
                anchors.fill: parent
                anchors.margins: 8
                spacing: 8

                Loader {
                    id: replyPreview
                    objectName: "replyPreviewLoader"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    Layout.preferredHeight: item ? (item as Item).implicitHeight : 0
                    active: bar.replyMessage !== null
                    sourceComponent: bar.replyPreviewComponent ? bar.replyPreviewComponent : plainQuote
                    onLoaded: {
                        item.message = Qt.binding(function() { return bar.replyMessage })
                        if ("maxWidth" in item)
                            item.maxWidth = Qt.binding(function() { return replyPreview.width })
                    }
                }
                Connections {
                    target: replyPreview.item
                    ignoreUnknownSignals: true
                    function onTapped(position) { bar.quoteTapped(position) }
                }

                IconToolButton {
                    objectName: "cancelReplyButton"
                    Layout.alignment: Qt.AlignVCenter
                    iconName: "close"
                    iconColor: Theme.muted
                    tip: "Cancelar resposta"
                    onClicked: {
                        Chat.cancelReply()
                        field.forceActiveFocus()
                    }
                }
            }
        }

        Component {
            id: plainQuote
            // The quote in its plain form: who wrote it and what it holds.
            Rectangle {
                id: plain
                property Message message
                readonly property string author: !message ? ""
                    : message.from === "user" ? "Você"
                    : message.from === "costumer" && bar.session && bar.session.costumer ? bar.session.costumer.name // qmllint disable unqualified
                    : ""
                readonly property var kinds: ({ "image": "Imagem", "audio": "Áudio", "video": "Vídeo",
                    "document": "Documento", "location": "Localização", "contact": "Contato",
                    "sticker": "Figurinha", "vcard": "Cartão de contato" })
                objectName: "plainQuote"
                implicitHeight: quoteColumn.implicitHeight + 12
                radius: 8
                color: "#F3F4F6"
                Accessible.role: Accessible.StaticText
                Accessible.name: author + ": " + quoteText.text

                Rectangle { width: 4; height: parent.height; radius: 2; color: Theme.navy }
                Column {
                    id: quoteColumn
                    x: 12
                    y: 6
                    width: parent.width - 20
                    spacing: 2
                    Label {
                        textFormat: Text.PlainText
                        visible: text !== ""
                        text: plain.author
                        font.pixelSize: 13
                        font.bold: true
                        color: Theme.navy
                    }
                    Label {
                        id: quoteText
                        objectName: "plainQuoteText"
                        textFormat: Text.PlainText
                        width: parent.width
                        text: {
                            const m = plain.message
                            if (!m)
                                return ""
                            if (m.status === "5")
                                return "Mensagem apagada"
                            return m.type === "text" ? TextFormat.textExcerpt(EditMessage.initialText(m)) : (plain.kinds[m.type] || "")
                        }
                        font.pixelSize: 13
                        color: Theme.muted
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
            }
        }

        RowLayout {
            id: inputRow
            Layout.fillWidth: true
            spacing: 4

            IconToolButton {
                objectName: "attachButton"
                Layout.alignment: Qt.AlignBottom
                Layout.bottomMargin: 2
                iconName: "attach"
                iconColor: Theme.navy
                tip: "Anexar"
                enabled: bar.session !== null
                onClicked: bar.openAttachments()
            }

            Loader {
                objectName: "suggestionSlot"
                Layout.alignment: Qt.AlignBottom
                Layout.bottomMargin: 2
                active: bar.session !== null && bar.session.gptPermission
                visible: active
                sourceComponent: SuggestionMessageMenu {
                    // Components made by a Loader reach this file's ids: Qt 6.4 cannot load bound ones.
                    // qmllint disable unqualified
                    textField: field
                    hasText: bar.hasText
                    // qmllint enable unqualified
                }
            }

            // Its emoji go into the field as the program's text, not the operator's typing.
            EmojiPickerSend {
                Layout.alignment: Qt.AlignBottom
                Layout.bottomMargin: 2
                textField: field
            }

            Rectangle {
                id: fieldBox
                objectName: "fieldBox"
                Layout.fillWidth: true
                Layout.leftMargin: 4
                Layout.preferredHeight: flick.height + 22
                radius: 22
                color: "white"
                border.width: 1
                border.color: field.activeFocus ? Theme.indigo : "#E5E7EB"

                Flickable {
                    id: flick
                    objectName: "fieldFlickable"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: 14
                    anchors.rightMargin: 8
                    // Grows with the text up to 120 px, then scrolls.
                    height: Math.min(120, field.implicitHeight)
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds

                    ScrollBar.vertical: ScrollBar {
                        objectName: "fieldScrollBar"
                        policy: field.implicitHeight > flick.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                    }

                    TextArea.flickable: TextArea {
                        id: field
                        objectName: "messageField"
                        placeholderText: "Escreva sua mensagem..."
                        placeholderTextColor: "#9E9E9E"
                        font.pixelSize: 14
                        color: Theme.text
                        wrapMode: TextEdit.Wrap
                        background: null
                        // The box gives the room around the text: paddings here would become the
                        // flickable's margins and push the first line down.
                        leftPadding: 0
                        rightPadding: 12
                        topPadding: 0
                        bottomPadding: 0
                        selectByMouse: true
                        Accessible.name: placeholderText

                        // Set while the program edits the text (see programEdit()).
                        property bool programEdit: false

                        onTextChanged: {
                            Chat.setDraft(text)
                            if (!programEdit)
                                Chat.onTextChanged(text)
                        }

                        // Only a key-down of the main Enter key is the composer's; the keypad's
                        // Enter, repeats and every other key reach the field unchanged.
                        Keys.onPressed: function(event) {
                            if (event.matches(StandardKey.Paste) && bar.session !== null && FilePicker.clipboardHasImage()) {
                                event.accepted = bar.pasteImage()
                                return
                            }
                            if (event.key === Qt.Key_Up && event.modifiers === Qt.NoModifier && field.text === "") {
                                event.accepted = bar.editLastMessage()
                                return
                            }
                            if (event.key !== Qt.Key_Return || (event.modifiers & Qt.KeypadModifier) || event.isAutoRepeat)
                                return
                            event.accepted = true
                            if (event.modifiers & Qt.ShiftModifier) {
                                bar.putText(field.text + "\n")
                                return
                            }
                            const trimmed = field.text.trim()
                            if (trimmed === "")
                                return
                            bar.send(trimmed)
                        }
                        Keys.onTabPressed: function(event) {
                            const next = field.nextItemInFocusChain(true)
                            if (next && next !== field)
                                next.forceActiveFocus(Qt.TabFocusReason)
                        }
                    }
                }
            }

            // The action slot: the send button while there is text.
            IconToolButton {
                objectName: "sendButton"
                Layout.alignment: Qt.AlignBottom
                Layout.bottomMargin: 2
                visible: bar.hasText
                iconName: "send"
                iconColor: Theme.navy
                tip: "Enviar mensagem"
                onClicked: {
                    bar.send(field.text)
                    field.forceActiveFocus()
                }
            }
            // The other form of the action slot: the voice recorder while the field is empty.
            // Made anew each time: typing removes it, and its recording with it.
            Loader {
                objectName: "recorderSlot"
                Layout.alignment: Qt.AlignBottom
                Layout.bottomMargin: 2
                active: !bar.hasText && bar.session !== null && bar.session.id > 0
                visible: active
                sourceComponent: AudioRecorderDesktopWidget {}
            }
        }
    }
}
