import QtQuick
import QtQuick.Controls
import QtTest
import Zarvi.Ui

// The composer against the sandbox's desk: its keys, the operator-only text flag, the send
// button, the reply slot, the suggestion button and modal, a failed send, and the init bar of a
// waiting session that gives way to the composer once the session is taken.
Item {
    id: root
    width: 900
    height: 700

    // The conversation's foot as the conversation screen builds it: the init bar while the open
    // session waits, the composer otherwise.
    Component {
        id: footComponent
        Loader {
            width: root.width
            anchors.bottom: parent.bottom
            readonly property bool waiting: Chat.session !== null && Chat.session.status === "hold"
            sourceComponent: waiting ? initBar : inputBar
            Component { id: initBar; InitBarWidget { session: Chat.session } }
            Component { id: inputBar; InputBarWidget {} }
        }
    }

    Component { id: takeComponent; InitSessionWidget {} }
    Component { id: chatDialogComponent; ChatDialogOverlay {} }

    SignalSpy { id: bars; target: Shell; signalName: "messageBarRequested" }
    SignalSpy { id: openedOverlays; target: Navigator; signalName: "overlayOpened" }
    SignalSpy { id: failures; target: Chat; signalName: "sendFailed" }

    // The window's overlays, as the main window makes them.
    property var shown: ({})
    Connections {
        target: Navigator
        function onOverlayOpened(id, kind, name, properties) {
            const component = name === "initSession" ? takeComponent : name === "chatDialog" ? chatDialogComponent : null
            if (!component)
                return
            const popup = component.createObject(root, Object.assign({ "overlayId": id }, properties))
            root.shown[id] = popup
            popup.open()
        }
        function onOverlayClosed(id) {
            const popup = root.shown[id]
            if (!popup)
                return
            delete root.shown[id]
            popup.close()
            popup.destroy() // no closing animation holding a modal layer over the next test
        }
    }

    TestCase {
        name: "Composer"
        when: windowShown

        property var foot: null
        property int savedTab: 0

        function initTestCase() {
            savedTab = Account.selectedTab
        }

        function init() {
            verify(Sandbox.reset())
            Sandbox.forgetOperator() // no draft or reply of an earlier test
            Chat.desktopLayout = true
            Chat.resetChat()
            verify(Sandbox.signIn("operador@zarvi.dev"))
            Account.startRefresh()
            ActiveSessions.loadActiveSessions(true)
            WaitingSessions.loadHoldingSessions(true)
            tryVerify(function() { return ActiveSessions.sessionsLoaded && !WaitingSessions.isLoading && !Account.isLoading }, 5000)
            tryVerify(function() { return Account.user && Account.user.email === "operador@zarvi.dev" }, 5000)
            bars.clear()
            openedOverlays.clear()
            failures.clear()
        }

        function cleanup() {
            Navigator.closeAllOverlays()
            Chat.cancelReply()
            Chat.onTextChanged("")
            Chat.resetChat()
            for (const id of [101, 102, 103, 112])
                Notifications.markSessionAsSeen(id)
            Notifications.markHoldingSessionAsSeen(202)
        }

        function cleanupTestCase() {
            Account.selectedTab = savedTab
            verify(Sandbox.reset())
        }

        // Opens the session as the conversation screen does and builds the conversation's foot.
        function openSession(id) {
            Chat.loadChat(id)
            tryVerify(function() { return !Chat.isLoading && Chat.session && Chat.session.id === id }, 5000)
            foot = createTemporaryObject(footComponent, root)
            verify(foot)
            tryVerify(function() { return foot.item !== null })
            return foot.item
        }

        // Clicks an item once the layouts above it have placed it (a button that was just
        // shown is moved by its row's next polish).
        function click(item) {
            for (let settled = false; !settled;) {
                settled = true
                for (let p = item; p; p = p.parent) {
                    if (isPolishScheduled(p)) {
                        waitForItemPolished(p)
                        settled = false
                    }
                }
            }
            mouseClick(item)
        }

        function field() { return findChild(foot.item, "messageField") }
        function sendButton() { return findChild(foot.item, "sendButton") }

        function type(text) {
            field().forceActiveFocus()
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        // The texts the operator sent since the list held `from` messages (what follows the
        // author's name in each echo).
        function sentSince(from) {
            const messages = Chat.session.messages
            const out = []
            for (let i = from; i < messages.count; ++i) {
                const content = messages.get(i).message
                out.push(content.substring(content.indexOf("</b>: ") + 6))
            }
            return out
        }

        // Sends a marker and waits for its echo: any send started before it has been answered.
        function settle() {
            Chat.submitMessage("marcador")
            tryVerify(function() {
                const m = Chat.session.messages
                return m.count > 0 && m.get(m.count - 1).message.endsWith("</b>: marcador") && m.get(m.count - 1).id > 0
            }, 5000)
        }

        function test_enterKey_data() {
            return [
                { tag: "Enter sends the trimmed text", typed: "  bom dia  ", key: Qt.Key_Return, mods: Qt.NoModifier,
                  sent: ["bom dia"], text: "", hasText: false },
                { tag: "Enter on blanks sends nothing and adds no line", typed: "   ", key: Qt.Key_Return, mods: Qt.NoModifier,
                  sent: [], text: "   ", hasText: false },
                { tag: "Shift+Enter appends a line at the end", typed: "abc", caret: 1, key: Qt.Key_Return, mods: Qt.ShiftModifier,
                  sent: [], text: "abc\n", hasText: true },
                { tag: "Shift+Enter on an empty field", typed: "", key: Qt.Key_Return, mods: Qt.ShiftModifier,
                  sent: [], text: "\n", hasText: false },
                { tag: "keypad Enter reaches the field", typed: "abc", key: Qt.Key_Enter, mods: Qt.KeypadModifier,
                  sent: [], text: "abc\n", hasText: true }
            ]
        }

        function test_enterKey(data) {
            openSession(101)
            const before = Chat.session.messages.count
            type(data.typed)
            if (data.caret !== undefined)
                field().cursorPosition = data.caret
            keyClick(data.key, data.mods)
            compare(field().text, data.text)
            compare(Chat.hasText, data.hasText)
            compare(sendButton().visible, data.hasText)
            if (data.mods & Qt.ShiftModifier)
                compare(field().cursorPosition, field().length)
            settle()
            compare(sentSince(before), data.sent.concat(["marcador"]))
        }

        function test_hasTextFollowsOnlyTheOperatorsEdits() {
            openSession(101)
            const f = field()
            foot.item.putText("posto pelo programa")
            foot.item.programEdit(function() { f.insert(0, "também ") })
            compare(f.text, "também posto pelo programa")
            compare(Chat.hasText, false)
            foot.item.putText("")
            findChild(foot.item, "emojiPickerSend").insertEmoji("😀") // as a pick in the panel does
            compare(f.text, "😀")
            compare(Chat.hasText, false)
            compare(sendButton().visible, false)
            foot.item.putText("")
            type("a")
            compare(Chat.hasText, true)
            compare(sendButton().visible, true)
            keyClick(Qt.Key_Backspace)
            compare(f.text, "")
            compare(Chat.hasText, false)
            compare(sendButton().visible, false)
        }

        function test_sendButtonSendsTheTextAsWritten() {
            openSession(101)
            const before = Chat.session.messages.count
            type("  oi  ")
            verify(sendButton().visible)
            compare(sendButton().Accessible.name, "Enviar mensagem")
            click(sendButton())
            compare(field().text, "")
            compare(Chat.hasText, false)
            compare(sendButton().visible, false)
            settle()
            compare(sentSince(before), ["  oi  ", "marcador"])
        }

        function test_replySlot() {
            openSession(101)
            const slot = findChild(foot.item, "replySlot")
            compare(slot.visible, false)
            const quoted = Chat.session.messages.get(0)
            Chat.startReply(quoted)
            compare(slot.visible, true)
            tryVerify(function() { return slot.height > 0 })
            const preview = findChild(foot.item, "replyPreviewLoader").item
            compare(preview.message, quoted)
            const cancel = findChild(foot.item, "cancelReplyButton")
            compare(cancel.Accessible.name, "Cancelar resposta")
            click(cancel)
            compare(Chat.replyMessage, null)
            compare(slot.visible, false)

            // A send quotes the message and ends the reply.
            Chat.startReply(quoted)
            const before = Chat.session.messages.count
            type("respondendo")
            keyClick(Qt.Key_Return)
            tryCompare(Chat.session.messages, "count", before + 1, 5000)
            compare(Chat.session.messages.get(before).replyTo.id, quoted.id)
            compare(Chat.replyMessage, null)
            compare(slot.visible, false)
        }

        function test_suggestionButtonNeedsPermission_data() {
            return [
                { tag: "permitted", session: 101, shown: true },
                { tag: "not permitted", session: 112, shown: false }
            ]
        }

        function test_suggestionButtonNeedsPermission(data) {
            openSession(data.session)
            compare(Chat.session.gptPermission, data.shown)
            const button = findChild(foot.item, "suggestionMessageMenu")
            compare(button !== null, data.shown)
            if (!data.shown)
                return
            compare(button.Accessible.name, "Sugestões de mensagem")
            // Nothing to reword: the button can't be pressed.
            compare(button.enabled, false)
            compare(button.opacity, 0.4)
            type("oi")
            compare(button.enabled, true)
            compare(button.opacity, 1)
        }

        function test_controlsAreNamed() {
            openSession(101)
            Chat.startReply(Chat.session.messages.get(0))
            type("oi")
            compare(Sandbox.unnamedControls(foot.item), [])
        }

        // A message of another conversation: quoting it makes the server refuse the send.
        function foreignQuote() {
            const m = Sandbox.message({ "id": 1008, "chat_session_id": 102, "from": "costumer", "type": "text",
                                        "message": "Boa tarde.", "status": "4", "created_at": "2026-12-14T15:20:00.000000Z" })
            verify(m)
            return m
        }

        function test_failedSendStaysAsAFailedBubble_data() {
            return [
                { tag: "server error", fault: 500, typeAfter: "" },
                { tag: "refused later", fault: 0, typeAfter: "" },
                { tag: "refused later, the operator wrote again: their new text stays", fault: 0, typeAfter: "novo" }
            ]
        }

        function test_failedSendStaysAsAFailedBubble(data) {
            openSession(101)
            const before = Chat.session.messages.count
            if (data.fault) {
                verify(Sandbox.fault("/app/message/text", data.fault))
            } else {
                Chat.startReply(foreignQuote())
                verify(Sandbox.delay("/app/message/text", 300))
            }
            type("nada se perde")
            keyClick(Qt.Key_Return)
            compare(field().text, "")
            compare(Chat.hasText, false)
            // At once in the conversation, pending.
            compare(Chat.session.messages.count, before + 1)
            const bubble = Chat.session.messages.get(before)
            compare(bubble.status, "0")
            if (data.typeAfter !== "")
                type(data.typeAfter)
            tryCompare(failures, "count", 1, 5000)
            compare(bars.count, 1)
            compare(bars.signalArguments[0][0], "Erro ao enviar mensagem.")
            compare(String(bars.signalArguments[0][1]).toUpperCase(), "#E02424")
            // The text is in its failed bubble, not handed back: the field holds only what was
            // typed since.
            compare(field().text, data.typeAfter)
            compare(Chat.session.messages.count, before + 1)
            compare(bubble.status, "-1")
            verify(bubble.message.endsWith(": nada se perde"))
            compare(Chat.sendErrors[bubble.token], "Erro ao enviar mensagem.")
        }

        function test_failedSendOfAnotherConversationStaysOut() {
            openSession(101)
            Chat.startReply(foreignQuote())
            verify(Sandbox.delay("/app/message/text", 500))
            type("para a 101")
            keyClick(Qt.Key_Return)
            Chat.loadChat(102)
            tryVerify(function() { return !Chat.isLoading && Chat.session.id === 102 }, 5000)
            tryCompare(failures, "count", 1, 5000)
            compare(bars.signalArguments[0][0], "Erro ao enviar mensagem.")
            compare(field().text, "")
            compare(Chat.hasText, false)
            // Its failed bubble stays with 101.
            const messages = Chat.session.messages
            for (let i = 0; i < messages.count; ++i)
                verify(!messages.get(i).message.endsWith("para a 101"))
        }

        function test_initBarTakesTheSessionAndGivesWayToTheComposer() {
            let session = null
            for (let d = 0; d < WaitingSessions.departments.count && !session; ++d) {
                const sessions = WaitingSessions.departments.get(d).sessions
                for (let i = 0; i < sessions.count; ++i)
                    if (sessions.get(i).id === 202)
                        session = sessions.get(i)
            }
            verify(session)
            SessionOpening.openRow(session, true)
            foot = createTemporaryObject(footComponent, root)
            tryVerify(function() { return foot.item !== null })
            compare(foot.item.objectName, "initBarWidget")
            compare(findChild(foot.item, "messageField"), null)
            const button = findChild(foot.item, "initButton")
            compare(button.text, "Iniciar Atendimento")
            compare(button.Accessible.name, "Iniciar Atendimento")
            click(button)
            compare(openedOverlays.count, 1)
            compare(openedOverlays.signalArguments[0][2], "initSession")
            const dialog = root.shown[openedOverlays.signalArguments[0][0]]
            tryVerify(function() { return dialog.opened })
            compare(findChild(dialog, "initSessionText").text, "Deseja iniciar o atendimento com Aline Barbosa?")
            click(findChild(dialog, "startButton"))
            tryCompare(session, "status", "active", 5000)
            tryVerify(function() { return foot.item && foot.item.objectName === "inputBarWidget" })
            verify(findChild(foot.item, "messageField"))
            compare(Navigator.overlayCount, 0)
        }

        // --- suggestions

        function suggestionButton() { return findChild(foot.item, "suggestionMessageMenu") }

        function openModal(entry) {
            const button = suggestionButton()
            click(button)
            const menu = button.menu
            tryVerify(function() { return menu.opened })
            click(findChild(menu.contentItem, "suggestion_" + entry))
            tryVerify(function() { return openedOverlays.count === 1 })
            compare(openedOverlays.signalArguments[0][2], "chatDialog")
            const host = root.shown[openedOverlays.signalArguments[0][0]]
            tryVerify(function() { return host.popup && host.popup.opened })
            return host.popup
        }

        function test_suggestionMenuEntriesAndPlace() {
            openSession(101)
            type("oi")
            const button = suggestionButton()
            click(button)
            const menu = button.menu
            tryVerify(function() { return menu.opened })
            compare(menu.count, 3)
            const texts = []
            for (let i = 0; i < menu.count; ++i) {
                texts.push(menu.itemAt(i).text)
                compare(menu.itemAt(i).Accessible.name, menu.itemAt(i).text)
            }
            compare(texts, ["Corrigir mensagem", "Humanizar mensagem", "Formalizar mensagem"])
            compare(menu.x, 10)
            compare(menu.y, -155)
            menu.close()
        }

        function test_suggestionConfirmPutsTheTextWithTheCaretAtTheEnd() {
            openSession(101)
            type("oi, tudo bem")
            const modal = openModal("formalize")
            compare(Suggestion.suggestionContext, "formalize")
            compare(findChild(modal, "sentText").text, "oi, tudo bem")
            tryCompare(Suggestion, "isLoading", false, 5000)
            const suggestion = Suggestion.suggestion
            verify(suggestion !== "" && suggestion !== "error" && suggestion !== "error_api")
            compare(findChild(modal, "suggestionText").text, suggestion)
            verify(findChild(modal, "suggestionTitle").visible)
            compare(Sandbox.unnamedControls(modal.contentItem), [])
            // Keyboard order follows the card, top to bottom and left to right.
            for (const name of ["retryButton", "cancelButton", "confirmButton"]) {
                keyClick(Qt.Key_Tab)
                verify(findChild(modal, name).activeFocus, name)
            }
            click(findChild(modal, "confirmButton"))
            compare(field().text, suggestion)
            compare(field().cursorPosition, suggestion.length)
            compare(Chat.hasText, true)
            tryCompare(Navigator, "overlayCount", 0)
        }

        function test_suggestionStates_data() {
            return [
                { tag: "not understood", fault: 0, text: "   ", box: "notUnderstoodBox", confirm: false },
                { tag: "refused by the server", fault: 422, text: "oi", box: "apiErrorBox", confirm: false },
                { tag: "suggested", fault: 0, text: "oi", box: "suggestionText", confirm: true }
            ]
        }

        function test_suggestionStates(data) {
            openSession(101)
            if (data.fault)
                verify(Sandbox.fault("/app/suggestion-message", data.fault))
            // Straight to the modal: a blank draft can't be sent from the menu.
            Suggestion.requestSuggestion("fix", data.text)
            const id = Navigator.openOverlay(Navigator.Dialog, "chatDialog", { "dialog": "suggestion", "textField": field() })
            const modal = root.shown[id].popup
            tryVerify(function() { return modal.opened })
            tryCompare(Suggestion, "isLoading", false, 5000)
            for (const box of ["notUnderstoodBox", "apiErrorBox"])
                compare(findChild(modal, box).visible, box === data.box)
            compare(findChild(modal, "suggestionText").visible, data.box === "suggestionText")
            compare(findChild(modal, "retryButton").visible, data.confirm)
            compare(findChild(modal, "confirmButton").visible, data.confirm)
            compare(findChild(modal, "loadingRow").visible, false)
            if (data.box === "notUnderstoodBox")
                compare(findChild(modal, "notUnderstoodText").text, "Não foi possível entender sua mensagem.\nPor favor, tente digitá-la novamente.")
            if (data.box === "apiErrorBox")
                compare(findChild(modal, "apiErrorText").text, "Chave API inválida, cadastre uma chave API válida")
        }

        function test_retryKeepsThePreviousSuggestionWhileLoading() {
            openSession(101)
            type("oi")
            const modal = openModal("fix")
            tryCompare(Suggestion, "isLoading", false, 5000)
            verify(Sandbox.delay("/app/suggestion-message", 800))
            click(findChild(modal, "retryButton"))
            verify(Suggestion.isLoading)
            compare(Suggestion.sentText, "oi")
            compare(Suggestion.suggestionContext, "fix")
            verify(findChild(modal, "loadingRow").visible)
            verify(findChild(modal, "confirmButton").visible)
            compare(findChild(modal, "suggestionTitle").visible, false)
            tryCompare(Suggestion, "isLoading", false, 5000)
            verify(findChild(modal, "suggestionTitle").visible)
        }

        function test_suggestionCancelLeavesTheComposer() {
            openSession(101)
            type("deixe assim")
            const modal = openModal("friendly")
            tryCompare(Suggestion, "isLoading", false, 5000)
            compare(findChild(modal, "cancelButton").Accessible.name, "cancelar")
            click(findChild(modal, "cancelButton"))
            tryCompare(Navigator, "overlayCount", 0)
            compare(field().text, "deixe assim")
        }
    }
}
