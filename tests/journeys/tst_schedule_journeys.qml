import QtQuick
import QtTest
import Zarvi.Ui

// The operator schedules messages: from the panel for a typed number, picking the moment on
// the wheels with the keyboard; edits and deletes one; and, from a conversation's menu, sees
// that customer's messages and schedules one more for them.
Item {
    id: root

    JourneyCase {
        name: "ScheduleJourneys"

        // Confirms the wheels and waits until the picker has faded: its modal layer takes the
        // clicks meanwhile.
        function confirmDate() { clickAndWaitGone("Confirmar", "dateTimePicker") }
        // Clicks a button that closes its dialog, and waits until the dialog has faded.
        function clickAndWaitGone(text, dialogName) {
            const dialog = named(dialogName)
            verify(dialog !== null, dialogName)
            click(text)
            waitFor(function() { return !dialog.visible }, dialogName + " gone")
        }
        // The card with that message, the list scrolled with the mouse wheel until it shows.
        function cardWith(message) {
            const list = named("scheduledList")
            let card = null
            waitFor(function() {
                card = cardsShown().filter(function(c) {
                    const at = c.mapToItem(list, 0, 0)
                    return c.record.message === message && at.y >= 0 && at.y + c.height <= list.height
                })[0] || null
                if (card === null)
                    mouseWheel(list, list.width / 2, list.height / 2, 0, -120)
                return card !== null
            }, "the card of " + message)
            return steady(card)
        }
        function cardsShown() {
            return itemsWhere(named("scheduledList"), function(i) { return i.objectName === "scheduledCard" })
        }

        function test_scheduleEditAndDeleteFromThePanel() {
            openWindow(1280)
            logIn("operador@zarvi.dev")
            tap(waitNamed("scheduledButton"), "Mensagens Agendadas")
            waitShown("Mensagens Agendadas")
            waitFor(function() { return named("scheduledList") && cardsShown().length > 0 }, "the scheduled messages listed")
            waitShown("Lembrete: o boleto do pedido #4821 vence amanhã.")
            waitShown("Transferir para: Carlos Souza")

            click("Agendar mensagem")
            waitShown("Agendar Nova Mensagem")
            // Saving too early is refused on the spot.
            click("Agendar")
            waitShown("Preencha todos os campos antes de agendar!")

            tap(waitNamed("scheduleChannelBox"), "Canal")
            click(Account.channels.get(0).name + " - (" + Account.channels.get(0).token + ")")
            tap(named("schedulePhoneField").numberInput, "the number")
            type("11955554444")
            tap(waitNamed("scheduleDateBox"), "Data e Hora")
            waitShown("Confirmar")
            // Next year, same day and time, by the keyboard: the day wheel has it, the year
            // wheel is two tabs on.
            waitFor(function() { return named("dayWheel").activeFocus }, "the day wheel has the keyboard")
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Tab)
            waitFor(function() { return named("yearWheel").activeFocus }, "the year wheel has the keyboard")
            const before = named("yearWheel").currentIndex
            keyClick(Qt.Key_Down)
            waitFor(function() { return named("yearWheel").currentIndex === before + 1 }, "the next year chosen")
            confirmDate()
            const year = new Date().getFullYear() + 1
            waitShown("/" + year + " ", true, "the chosen date in the form")
            tap(waitNamed("scheduleMessageField"), "Mensagem")
            type("Seu cupom de aniversario chegou!")
            tap(waitNamed("scheduleOperatorBox"), "Transferir para Operador")
            click("Beatriz Lima")
            clickAndWaitGone("Agendar", "scheduleNewMessageDialog")
            waitShown("Mensagem agendada com sucesso!")
            const card = cardWith("Seu cupom de aniversario chegou!")
            compare(findChild(card, "transferText").text, "Transferir para: Beatriz Lima")

            // Editing: the form comes filled, and the change is listed.
            tap(findChild(card, "editScheduled"), "Editar")
            waitShown("Editar Mensagem Agendada")
            const field = named("scheduleMessageField")
            compare(field.text, "Seu cupom de aniversario chegou!")
            tap(field, "Mensagem")
            keyClick(Qt.Key_End, Qt.ControlModifier)
            type(" Use hoje.")
            clickAndWaitGone("Atualizar", "scheduleNewMessageDialog")
            waitShown("Mensagem atualizada com sucesso!")
            const edited = cardWith("Seu cupom de aniversario chegou! Use hoje.")
            tap(findChild(edited, "deleteScheduled"), "Excluir")
            waitShown("Você deseja realmente excluir esta mensagem agendada?")
            clickAndWaitGone("Sim", "deleteScheduledDialog")
            waitFor(function() {
                return !cardsShown().some(function(c) { return c.record.message.indexOf("Seu cupom") === 0 })
            }, "the message leaves the list")
            compare(messageBars.signalArguments[messageBars.count - 1][0], "Mensagem agendada excluída com sucesso.")
        }

        function test_scheduleForTheOpenConversation() {
            openWindow(1280)
            logIn("operador@zarvi.dev")
            openTab("activeTab")
            tap(row("Maria Oliveira"))
            conversationOf("Maria Oliveira")
            tap(waitNamed("sessionMenuButton"), "Abrir Menu")
            click("Mensagens Agendadas")
            waitShown("Mensagens Agendadas para Maria Oliveira")
            waitShown("Maria, seu pedido #4821 foi entregue? Conte como foi!")
            verify(!isShown("Lembrete: o boleto do pedido #4821 vence amanhã."), "only Maria's messages")
            click("Agendar mensagem")
            waitShown("Agendar Nova Mensagem")
            verify(!isShown("Selecionar da Agenda"), "the customer is the conversation's")
            tap(waitNamed("scheduleChannelBox"), "Canal")
            click(Account.channels.get(0).name + " - (" + Account.channels.get(0).token + ")")
            tap(waitNamed("scheduleDateBox"), "Data e Hora")
            waitFor(function() { return named("dayWheel") && named("dayWheel").activeFocus }, "the day wheel has the keyboard")
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Down)
            waitFor(function() { return named("yearWheel").currentIndex === 1 }, "next year on the wheels")
            confirmDate()
            tap(waitNamed("scheduleMessageField"), "Mensagem")
            type("Maria, voltamos a falar amanha?")
            click("Agendar")
            waitShown("Mensagem agendada com sucesso!")
            cardWith("Maria, voltamos a falar amanha?")
            const created = requestsTo("/app/schedule-messages/create")
            compare(JSON.parse(created[created.length - 1].body).session_id, 101)
        }
    }
}
