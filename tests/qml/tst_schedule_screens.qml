import QtQuick
import QtQuick.Controls
import QtTest
import Zarvi.Ui

// The scheduled-message screens against the sandbox: both lists and their cards, both forms
// (new and editing), the wheel picker's bounds, the deletion alert, and every outcome notice.
Item {
    id: root
    width: 1280
    height: 800

    Component { id: allList; ScheduledMessagesModalWidget {} }
    Component { id: costumerList; ScheduledMessagesByCostumerModal {} }
    Component { id: generalForm; ScheduleNewMessageModal {} }
    Component { id: sessionForm; ScheduleNewMessageForSessionModal {} }
    Component { id: deleteAlert; DeleteScheduleMessageDialogWidget {} }
    Component { id: datePicker; DateTimePicker {} }
    Component { id: notice; TitledNotice {} }

    SignalSpy { id: bars; target: Shell; signalName: "messageBarRequested" }

    property var shown: ({})
    property int closing: 0
    property var notices: []
    Connections {
        target: Navigator
        function onOverlayOpened(id, kind, name, properties) {
            const component = { "scheduledMessages": allList, "scheduledMessagesByCostumer": costumerList,
                                "scheduleNewMessage": generalForm, "scheduleNewMessageForSession": sessionForm,
                                "deleteScheduledMessage": deleteAlert, "dateTimePicker": datePicker,
                                "notice": notice }[name]
            if (!component)
                return
            if (name === "notice")
                root.notices.push(properties)
            const popup = component.createObject(root, Object.assign({ "overlayId": id }, properties))
            root.shown[id] = popup
            popup.open()
        }
        function onOverlayClosed(id) {
            const popup = root.shown[id]
            if (!popup)
                return
            delete root.shown[id]
            if (!popup.visible) { // it closed itself
                popup.destroy()
                return
            }
            // As the window does: gone once its closing has run.
            root.closing += 1
            popup.closed.connect(function() {
                root.closing -= 1
                popup.destroy()
            })
            popup.close()
        }
    }

    TestCase {
        name: "ScheduleScreens"
        when: windowShown

        function requestsTo(path) {
            return Sandbox.requests().filter(function(r) { return r.path.indexOf(path) === 0 })
        }
        function shownNamed(name) {
            for (const id in root.shown)
                if (root.shown[id].objectName === name)
                    return root.shown[id]
            return null
        }
        function waitShown(name) {
            tryVerify(function() { return shownNamed(name) !== null && shownNamed(name).opened }, 5000, name)
            const popup = shownNamed(name)
            waitForItemPolished(popup.contentItem)
            return popup
        }
        function itemsNamed(parentItem, name) {
            const found = []
            const visit = function(item) {
                for (let i = 0; i < item.children.length; ++i) {
                    const child = item.children[i]
                    if (child.objectName === name)
                        found.push(child)
                    visit(child)
                }
            }
            visit(parentItem)
            return found
        }
        function cards(dialog) {
            return itemsNamed(findChild(dialog.contentItem, "scheduledList").contentItem, "scheduledCard")
        }
        // The card of that record, scrolled into view as the operator would.
        function cardOf(dialog, id) {
            const list = findChild(dialog.contentItem, "scheduledList")
            for (let row = 0; row < Schedule.scheduledMessages.count; ++row)
                if (Schedule.scheduledMessages.get(row).id === id)
                    list.positionViewAtIndex(row, ListView.Contain)
            const found = cards(dialog).filter(function(c) { return c.record.id === id })
            return found.length > 0 ? found[0] : null
        }
        // Clicks once every layout above the item has placed it: lists and cards fill in after
        // their dialog has opened.
        function press(item) {
            verify(item, "nothing to press")
            tryCompare(root, "closing", 0) // a closing dialog's modal layer takes the press
            for (let p = item; p; p = p.parent)
                waitForItemPolished(p)
            // A list just scrolled moves its rows a moment later; a press aimed before that
            // lands beside the button.
            let last = null
            let still = 0
            for (let tries = 0; still < 3 && tries < 150; ++tries) {
                const at = item.mapToItem(null, 0, 0)
                still = last !== null && at.x === last.x && at.y === last.y ? still + 1 : 0
                last = at
                wait(20)
            }
            mouseClick(item)
        }
        function lastNotice() { return root.notices[root.notices.length - 1] }
        function openAll() {
            Navigator.openOverlay(Navigator.Dialog, "scheduledMessages", {})
            const dialog = waitShown("scheduledMessagesDialog")
            tryVerify(function() { return !Schedule.isLoading && cards(dialog).length > 0 }, 5000)
            return dialog
        }
        function typeInto(field, text) {
            field.forceActiveFocus()
            field.selectAll()
            for (const ch of text)
                keyClick(ch)
        }
        // The wheel picker from the form's date box, set to a moment and confirmed.
        function pickDate(form, moment) {
            press(findChild(form.contentItem, "scheduleDateBox"))
            const picker = waitShown("dateTimePicker")
            picker.show(moment)
            verify(picker.allowed)
            press(findChild(picker.contentItem, "pickerConfirm"))
            tryVerify(function() { return shownNamed("dateTimePicker") === null }, 3000)
        }

        function init() {
            verify(Sandbox.reset())
            Navigator.closeAllOverlays()
            Chat.resetChat()
            Schedule.clearForm()
            root.notices = []
            verify(Sandbox.signIn("operador@zarvi.dev"))
            Account.startRefresh()
            Chat.loadOperators()
            tryVerify(function() { return Account.channels.count > 1 && !Account.isLoading && Chat.operators.count > 0 }, 5000)
            if (Account.contactMode)
                Account.toggleContactMode()
            Account.selectedChannelId = undefined
            bars.clear()
        }
        function cleanup() {
            Navigator.closeAllOverlays()
            tryCompare(root, "closing", 0) // no modal layer left over the next test
        }

        // The cards name the author (the operator's own records too), the transfer target only
        // when there is one, and the customer (its number when it has no name).
        function test_listOfAll() {
            const dialog = openAll()
            compare(findChild(dialog.contentItem, "scheduledTitle").text, "Mensagens Agendadas")
            const first = cardOf(dialog, 1)
            verify(first)
            compare(findChild(first, "scheduledBy").text.indexOf("Operador Demo - "), 0)
            compare(findChild(first, "scheduledText").text, "Maria, seu pedido #4821 foi entregue? Conte como foi!")
            verify(!findChild(first, "transferLabel").visible)
            compare(findChild(first, "scheduledCostumer").text, "Maria Oliveira")
            const second = cardOf(dialog, 2)
            verify(findChild(second, "transferLabel").visible)
            compare(findChild(second, "transferText").text, "Transferir para: Carlos Souza")
            compare(findChild(cardOf(dialog, 3), "scheduledCostumer").text, "5531991234567")
            compare(dialog.width, 800)
            compare(dialog.height, 500)
        }

        // One customer's list: their name in the title, no customer line, and an empty list
        // says so.
        function test_costumerList() {
            Chat.loadChat(101)
            tryVerify(function() { return Chat.chatLoaded && Chat.session.id === 101 }, 5000)
            Navigator.openOverlay(Navigator.Dialog, "scheduledMessagesByCostumer", {})
            const dialog = waitShown("scheduledByCostumerDialog")
            compare(findChild(dialog.contentItem, "scheduledTitle").text, "Mensagens Agendadas para " + Chat.session.costumer.name)
            tryVerify(function() { return !Schedule.isLoading && cards(dialog).length > 0 }, 5000)
            compare(requestsTo("/app/schedule-messages/get-api")[0].query, "costumer_token=" + Chat.session.costumer.token)
            for (const card of cards(dialog)) {
                compare(card.record.costumerToken, Chat.session.costumer.token)
                verify(!findChild(card, "scheduledCostumer").parent.visible)
            }
            Navigator.closeAllOverlays()
            verify(Sandbox.reply("/app/schedule-messages/get-api", 200, { "data": [] }))
            Navigator.openOverlay(Navigator.Dialog, "scheduledMessagesByCostumer", {})
            const again = waitShown("scheduledByCostumerDialog")
            tryVerify(function() { return findChild(again.contentItem, "scheduledEmpty").visible }, 5000)
            compare(findChild(again.contentItem, "scheduledEmpty").text, "Nenhuma mensagem agendada.")
        }

        // A new message from the general form: an incomplete form is refused before any call,
        // a failed save keeps the form, a good one closes it, says so and lists the message.
        function test_scheduleFromTheGeneralForm() {
            const dialog = openAll()
            press(findChild(dialog.contentItem, "newScheduleButton"))
            const form = waitShown("scheduleNewMessageDialog")
            compare(findChild(form.contentItem, "scheduleFormTitle").text, "Agendar Nova Mensagem")
            compare(findChild(findChild(form.contentItem, "scheduleDateBox"), "boxValue").text, "Selecione a data")
            compare(findChild(findChild(form.contentItem, "scheduleOperatorBox"), "boxValue").text, "Não Transferir")
            const asked = Sandbox.requests().length
            press(findChild(form.contentItem, "scheduleSave"))
            tryCompare(root.notices, "length", 1)
            compare(lastNotice().text, "Preencha todos os campos antes de agendar!")
            compare(lastNotice().tone, "error")
            compare(Sandbox.requests().length, asked)

            Account.selectedChannelId = Account.channels.get(1).id
            compare(findChild(form.contentItem, "scheduleChannelBox").displayText,
                    Account.channels.get(1).name + " - (" + Account.channels.get(1).token + ")")
            typeInto(findChild(form.contentItem, "schedulePhoneField").numberInput, "11912345678")
            const when = new Date(new Date().getFullYear() + 1, 2, 1, 14, 30)
            pickDate(form, when)
            compare(findChild(findChild(form.contentItem, "scheduleDateBox"), "boxValue").text,
                    "01/03/" + when.getFullYear() + " 14:30")
            compare(Schedule.scheduledAt, when.getFullYear() + "-03-01 14:30:00.000")
            typeInto(findChild(form.contentItem, "scheduleMessageField"), "Seu pedido chegou?")
            Schedule.transferredOperatorId = 9
            compare(findChild(findChild(form.contentItem, "scheduleOperatorBox"), "boxValue").text, "Carlos Souza")

            verify(Sandbox.fault("/app/schedule-messages/create", 500))
            press(findChild(form.contentItem, "scheduleSave"))
            tryCompare(root.notices, "length", 2, 5000)
            compare(lastNotice().text, "Não foi possível agendar a mensagem.")
            verify(form.opened)
            compare(findChild(form.contentItem, "scheduleMessageField").text, "Seu pedido chegou?")

            press(findChild(form.contentItem, "scheduleSave"))
            tryCompare(root.notices, "length", 3, 5000)
            compare(lastNotice().title, "Sucesso")
            compare(lastNotice().text, "Mensagem agendada com sucesso!")
            compare(lastNotice().tone, "success")
            tryVerify(function() { return shownNamed("scheduleNewMessageDialog") === null }, 3000)
            const created = requestsTo("/app/schedule-messages/create")
            const body = JSON.parse(created[created.length - 1].body)
            compare(body.costumer_token, "11912345678") // as typed
            compare(body.channel_id, Account.channels.get(1).id)
            compare(body.transferred_operator_id, 9)
            compare(body.session_id, null)
            compare(body.message, "Seu pedido chegou?")
            compare(Schedule.message, "") // the form is cleared
            tryVerify(function() {
                return !Schedule.isLoading && cards(dialog).some(function(c) { return c.record.message === "Seu pedido chegou?" })
            }, 5000)
        }

        // A moment that passed while the form stood open is refused with its own notice.
        function test_pastTimeIsRefused() {
            Navigator.openOverlay(Navigator.Dialog, "scheduleNewMessage", {})
            const form = waitShown("scheduleNewMessageDialog")
            Account.selectedChannelId = Account.channels.get(0).id
            Schedule.setScheduledDateTime(new Date(Date.now() - 60000))
            typeInto(findChild(form.contentItem, "scheduleMessageField"), "Oi")
            press(findChild(form.contentItem, "scheduleSave"))
            tryCompare(root.notices, "length", 1, 5000)
            compare(lastNotice().text, "A data e hora escolhidas já passaram. Escolha um horário futuro.")
            compare(requestsTo("/app/schedule-messages/create").length, 0)
            verify(form.opened)
        }

        // The window's Escape (the navigator's step back) waits for a running save: the form
        // stays, then closes with its notice.
        function test_escapeWaitsForTheSave() {
            Navigator.openOverlay(Navigator.Dialog, "scheduleNewMessage", {})
            const form = waitShown("scheduleNewMessageDialog")
            Account.selectedChannelId = Account.channels.get(0).id
            Schedule.setScheduledDateTime(new Date(Date.now() + 3600000))
            typeInto(findChild(form.contentItem, "schedulePhoneField").numberInput, "11912345678")
            typeInto(findChild(form.contentItem, "scheduleMessageField"), "Oi")
            verify(Sandbox.delay("/app/schedule-messages/create", 800))
            press(findChild(form.contentItem, "scheduleSave"))
            verify(Schedule.isSaving)
            verify(!Navigator.back())
            verify(form.opened)
            tryCompare(root.notices, "length", 1, 5000)
            compare(lastNotice().text, "Mensagem agendada com sucesso!")
            tryVerify(function() { return shownNamed("scheduleNewMessageDialog") === null }, 3000)
        }

        // "Editar" fills the form from the record, its channel included; "Atualizar" sends the
        // change to the record's own address; "Cancelar" closes this form only and clears it.
        function test_editAndCancel() {
            const dialog = openAll()
            Account.selectedChannelId = Account.channels.get(0).id // the last choice elsewhere
            press(findChild(cardOf(dialog, 3), "editScheduled"))
            const form = waitShown("scheduleNewMessageDialog")
            compare(findChild(form.contentItem, "scheduleFormTitle").text, "Editar Mensagem Agendada")
            compare(findChild(form.contentItem, "scheduleSave").text, "Atualizar")
            compare(findChild(form.contentItem, "scheduleMessageField").text, "Olá, Marcos! Chegou o modelo que você pediu.")
            compare(Account.selectedChannelId, 2)
            compare(findChild(findChild(form.contentItem, "scheduleOperatorBox"), "boxValue").text, "Beatriz Lima")
            const local = new Date(Date.UTC(2026, 11, 17, 14, 30))
            compare(findChild(findChild(form.contentItem, "scheduleDateBox"), "boxValue").text,
                    Qt.formatDateTime(local, "dd/MM/yyyy HH:mm"))
            typeInto(findChild(form.contentItem, "scheduleMessageField"), "Ola, Marcos! Ja chegou.")
            pickDate(form, new Date(new Date().getFullYear() + 1, 0, 5, 9, 15))
            press(findChild(form.contentItem, "scheduleSave"))
            tryCompare(root.notices, "length", 1, 5000)
            compare(lastNotice().text, "Mensagem atualizada com sucesso!")
            const edits = requestsTo("/app/schedule-messages/edit/3")
            compare(edits.length, 1)
            const body = JSON.parse(edits[0].body)
            compare(body.channel_id, 2)
            compare(body.message, "Ola, Marcos! Ja chegou.")
            compare(body.contact_id, 305)

            press(findChild(cardOf(dialog, 1), "editScheduled"))
            const second = waitShown("scheduleNewMessageDialog")
            press(findChild(second.contentItem, "scheduleCancel"))
            tryVerify(function() { return shownNamed("scheduleNewMessageDialog") === null }, 3000)
            verify(dialog.opened)
            compare(Schedule.message, "")
            verify(!Schedule.isDataLoaded)
        }

        // A contact picked in the general form puts its number's digits in the phone field.
        function test_contactPick() {
            Navigator.openOverlay(Navigator.Dialog, "scheduleNewMessage", {})
            const form = waitShown("scheduleNewMessageDialog")
            press(findChild(form.contentItem, "scheduleModeButton"))
            verify(Account.contactMode)
            const list = findChild(form.contentItem, "scheduleContactList")
            tryVerify(function() { return list.visible && list.count > 0 }, 5000)
            waitForItemPolished(form.contentItem)
            const row = itemsNamed(list.contentItem, "scheduleContactRow")[0]
            const digits = row.modelData.token.replace(/\D/g, "")
            mouseClick(row)
            verify(!Account.contactMode)
            compare(findChild(form.contentItem, "schedulePhoneField").text, digits)
            compare(Schedule.contactId, row.modelData.id)
        }

        // The conversation's form: no customer area; the open session and its customer go out.
        function test_scheduleForTheConversation() {
            Chat.loadChat(101)
            tryVerify(function() { return Chat.chatLoaded && Chat.session.id === 101 }, 5000)
            Navigator.openOverlay(Navigator.Dialog, "scheduledMessagesByCostumer", {})
            const dialog = waitShown("scheduledByCostumerDialog")
            tryVerify(function() { return !Schedule.isLoading }, 5000)
            press(findChild(dialog.contentItem, "newScheduleButton"))
            const form = waitShown("scheduleForSessionDialog")
            verify(!findChild(form.contentItem, "scheduleModeButton").visible)
            verify(!findChild(form.contentItem, "schedulePhoneField").visible)
            Account.selectedChannelId = Account.channels.get(0).id
            pickDate(form, new Date(new Date().getFullYear() + 1, 5, 10, 8, 0))
            typeInto(findChild(form.contentItem, "scheduleMessageField"), "Bom dia!")
            const listed = requestsTo("/app/schedule-messages/get-api").length
            press(findChild(form.contentItem, "scheduleSave"))
            tryCompare(root.notices, "length", 1, 5000)
            compare(lastNotice().text, "Mensagem agendada com sucesso!")
            const body = JSON.parse(requestsTo("/app/schedule-messages/create")[0].body)
            compare(body.session_id, 101)
            compare(body.costumer_token, Chat.session.costumer.token)
            compare(body.contact_id, null)
            tryVerify(function() { return requestsTo("/app/schedule-messages/get-api").length === listed + 1 }, 5000)
        }

        // A refused deletion says so and keeps the alert and the card; "Sim" then deletes it.
        function test_deletion() {
            const dialog = openAll()
            press(findChild(cardOf(dialog, 2), "deleteScheduled"))
            const alert = waitShown("deleteScheduledDialog")
            verify(Sandbox.fault("/app/schedule-messages/delete/2", 500))
            press(findChild(alert.contentItem, "deleteYes"))
            tryVerify(function() { return bars.count === 1 }, 5000)
            compare(bars.signalArguments[0][0], "Não foi possível excluir a mensagem agendada.")
            verify(alert.opened)
            verify(cardOf(dialog, 2) !== null)
            press(findChild(alert.contentItem, "deleteYes"))
            tryVerify(function() { return bars.count === 2 }, 5000)
            compare(bars.signalArguments[1][0], "Mensagem agendada excluída com sucesso.")
            tryVerify(function() { return shownNamed("deleteScheduledDialog") === null }, 3000)
            tryVerify(function() { return cardOf(dialog, 2) === null }, 3000)

            press(findChild(cardOf(dialog, 1), "deleteScheduled"))
            const second = waitShown("deleteScheduledDialog")
            press(findChild(second.contentItem, "deleteNo"))
            tryVerify(function() { return shownNamed("deleteScheduledDialog") === null }, 3000)
            verify(cardOf(dialog, 1) !== null)
        }

        // The wheels go from now to the last minute of 2100; a moment before now cannot be
        // confirmed; editing starts at the record's moment.
        function test_wheelBounds() {
            Navigator.openOverlay(Navigator.Dialog, "dateTimePicker", {})
            const picker = waitShown("dateTimePicker")
            // The next whole minute: the one under way has passed by the time it is saved.
            const now = new Date()
            const next = new Date(now.getTime())
            next.setSeconds(0, 0)
            verify(Math.abs(picker.chosen.getTime() - (next.getTime() + 60000)) <= 60000)
            verify(picker.chosen.getTime() > now.getTime())
            verify(picker.allowed)
            const years = findChild(picker.contentItem, "yearWheel")
            compare(years.count, 2100 - now.getFullYear() + 1)
            picker.show(new Date(2100, 11, 31, 23, 59))
            verify(picker.allowed)
            compare(picker.chosen.getTime(), new Date(2100, 11, 31, 23, 59).getTime())
            picker.show(new Date(now.getFullYear(), 0, 1, 0, 0))
            if (now.getMonth() !== 0 || now.getDate() !== 1 || now.getHours() !== 0) {
                verify(!picker.allowed)
                verify(findChild(picker.contentItem, "pickerHint").visible)
                verify(!findChild(picker.contentItem, "pickerConfirm").enabled)
            }
            // The day stays where it was when the month changes; one the month lacks counts as its
            // last (29 February in a leap year).
            picker.show(new Date(2028, 0, 31, 10, 0))
            findChild(picker.contentItem, "monthWheel").currentIndex = 1
            compare(findChild(picker.contentItem, "dayWheel").currentIndex, 30)
            compare(picker.chosen.getTime(), new Date(2028, 1, 29, 10, 0).getTime())
            picker.close()

            Navigator.openOverlay(Navigator.Dialog, "dateTimePicker", { "initial": new Date(2030, 6, 4, 18, 45) })
            const again = waitShown("dateTimePicker")
            compare(again.chosen.getTime(), new Date(2030, 6, 4, 18, 45).getTime())
        }
    }
}
