import QtQuick
import QtTest
import Zarvi.Ui

// The operator works from the keyboard: the shortcuts list, the search, the composer, the
// conversation's menu (which Escape closes) and the paper-clip, each by its keys; none of them
// acts under a dialog.
Item {
    id: root

    JourneyCase {
        name: "KeyboardJourneys"

        function test_shortcuts() {
            openWindow(1280)
            logIn("operador@zarvi.dev")
            openTab("activeTab")
            tap(row("Maria Oliveira"))
            conversationOf("Maria Oliveira")
            settled()

            for (const keys of [[Qt.Key_Slash, Qt.ControlModifier], [Qt.Key_F1, Qt.NoModifier]]) {
                keyClick(keys[0], keys[1])
                waitShown("Atalhos do teclado")
                waitShown("Ctrl+K  ·  Ctrl+F")
                keyClick(Qt.Key_Escape)
                waitFor(function() { return Navigator.overlayCount === 0 }, "the list closes")
                settled()
            }

            keyClick(Qt.Key_L, Qt.ControlModifier)
            waitFor(function() { return named("messageField").activeFocus }, "Ctrl+L: the composer has the keyboard")
            type("Oi")
            compare(named("messageField").text, "Oi")

            // The conversation's menu, by Ctrl+M and by the mouse; Escape closes it either way.
            keyClick(Qt.Key_M, Qt.ControlModifier)
            waitShown("Finalizar")
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Escape)
            waitFor(function() { return !isShown("Finalizar") }, "Escape closes the menu opened by Ctrl+M")
            settled()
            tap(waitNamed("sessionMenuButton"), "the conversation's menu")
            waitShown("Finalizar")
            keyClick(Qt.Key_Escape)
            waitFor(function() { return !isShown("Finalizar") }, "Escape closes the menu opened by the mouse")
            settled()

            keyClick(Qt.Key_A, Qt.ControlModifier | Qt.ShiftModifier)
            waitShown("Modelos de mensagem")
            // Under a dialog the desk's shortcuts wait: Ctrl+K opens no search over the sheet.
            keyClick(Qt.Key_K, Qt.ControlModifier)
            wait(200)
            verify(named("searchModalDesktop") === null, "no search over the sheet")
            keyClick(Qt.Key_Escape)
            waitFor(function() { return Navigator.overlayCount === 0 }, "the menu closes")
            settled()

            keyClick(Qt.Key_K, Qt.ControlModifier)
            waitFor(function() { return named("searchModalDesktop") !== null }, "Ctrl+K: the search")
            keyClick(Qt.Key_Escape)
            waitFor(function() { return Navigator.overlayCount === 0 }, "the search closes")
            settled()
            keyClick(Qt.Key_F, Qt.ControlModifier)
            waitFor(function() { return named("searchModalDesktop") !== null }, "Ctrl+F: the search")
        }

        // Through the panel by the keyboard, on both layouts: the next and previous active
        // conversation in the list's order (from the composer too), and the first waiting one.
        function test_movingThroughConversations_data() {
            return [ { tag: "wide", width: 1280 }, { tag: "narrow", width: 700 } ]
        }
        function test_movingThroughConversations(data) {
            openWindow(data.width)
            logIn("operador@zarvi.dev")
            openTab("activeTab")
            const order = []
            for (let i = 0; i < ActiveSessions.sessions.count; ++i)
                order.push(ActiveSessions.sessions.get(i).costumer.name)
            verify(order.length >= 3)
            keyClick(Qt.Key_Down, Qt.ControlModifier)
            conversationOf(order[0])
            keyClick(Qt.Key_Down, Qt.ControlModifier)
            conversationOf(order[1])
            keyClick(Qt.Key_Tab, Qt.ControlModifier)
            conversationOf(order[2])
            keyClick(Qt.Key_L, Qt.ControlModifier)
            waitFor(function() { return named("messageField").activeFocus }, "the composer has the keyboard")
            keyClick(Qt.Key_Up, Qt.ControlModifier)
            conversationOf(order[1])
            keyClick(Qt.Key_Tab, Qt.ControlModifier | Qt.ShiftModifier)
            conversationOf(order[0])
            keyClick(Qt.Key_Up, Qt.ControlModifier) // the first: nothing above it
            wait(200)
            conversationOf(order[0])
            if (data.width < 800)
                compare(Navigator.depth, 2) // one conversation page, not one per move

            keyClick(Qt.Key_W, Qt.ControlModifier | Qt.ShiftModifier)
            waitFor(function() { return Chat.session && Chat.session.status === "hold" }, "a waiting session open")
            const first = WaitingSessions.departments.get(0).sessions.get(0)
            conversationOf(first.costumer.name)
            waitShown("Iniciar Atendimento")
        }

        // Up in the empty composer edits the operator's newest message; Ctrl+R in the message
        // list answers the message the keyboard is on, and the composer takes the keyboard.
        function test_editAndReplyByKeyboard() {
            openWindow(1280)
            logIn("operador@zarvi.dev")
            openTab("activeTab")
            tap(row("Maria Oliveira"))
            conversationOf("Maria Oliveira")
            settled()
            keyClick(Qt.Key_L, Qt.ControlModifier)
            type("Pedido conferido")
            keyClick(Qt.Key_Return)
            const list = Chat.session.messages
            waitFor(function() {
                const last = list.get(list.count - 1)
                return last.message.indexOf("Pedido conferido") >= 0 && last.id > 0
            }, "the text sent and confirmed")
            keyClick(Qt.Key_Up)
            waitFor(function() { return named("editField") !== null && named("editField").visible }, "the edit dialog")
            verify(named("editField").text.indexOf("Pedido conferido") >= 0, named("editField").text)
            keyClick(Qt.Key_Escape)
            waitFor(function() { return Navigator.overlayCount === 0 }, "the edit dialog closes")
            settled()

            const messages = named("chatMessageList")
            messages.forceActiveFocus(Qt.TabFocusReason) // as Tab into the list would
            keyClick(Qt.Key_Up)
            waitFor(function() { return messages.currentIndex >= 0 && messages.currentItem }, "a message chosen")
            const chosen = messages.currentItem.message
            keyClick(Qt.Key_R, Qt.ControlModifier)
            waitFor(function() { return Chat.replyMessage !== null && Chat.replyMessage.id === chosen.id }, "the reply")
            waitFor(function() { return named("messageField").activeFocus }, "the composer has the keyboard")
            verify(named("replySlot").visible)
            // Escape drops the reply, with nothing over the window.
            keyClick(Qt.Key_Escape)
            waitFor(function() { return Chat.replyMessage === null }, "Escape cancels the reply")
            verify(!named("replySlot").visible)

            // Typing while the list has the keyboard writes in the composer.
            messages.forceActiveFocus(Qt.TabFocusReason)
            type("Ok")
            waitFor(function() { return named("messageField").activeFocus }, "the composer has the keyboard")
            compare(named("messageField").text, "Ok")
            verify(Chat.hasText)
        }

        // On the login page the desk's keys do nothing.
        function test_noShortcutsBeforeLogin() {
            openWindow(1280)
            tryVerify(function() { return page() && page().objectName === "loginPage" }, 10000)
            keyClick(Qt.Key_F1)
            keyClick(Qt.Key_K, Qt.ControlModifier)
            wait(200)
            compare(Navigator.overlayCount, 0)
        }
    }
}
