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
            // Next year, same day and time: the year wheel by the keyboard.
            tap(waitNamed("yearWheel"), "the year wheel")
            const before = named("yearWheel").currentIndex
            keyClick(Qt.Key_Down)
            waitFor(function() { return named("yearWheel").currentIndex === before + 1 }, "the next year chosen")
            click("Confirmar")
            const year = new Date().getFullYear() + 1
            waitShown("/" + year + " ", true, "the chosen date in the form")
            tap(waitNamed("scheduleMessageField"), "Mensagem")
            type("Seu cupom de aniversario chegou!")
            tap(waitNamed("scheduleOperatorBox"), "Transferir para Operador")
            click("Beatriz Lima")
            click("Agendar")
            waitShown("Mensagem agendada com sucesso!")
            waitFor(function() { return named("scheduleNewMessageDialog") === null }, "the form closes")
            waitShown("Seu cupom de aniversario chegou!")
            waitShown("Transferir para: Beatriz Lima")

            // Editing: the form comes filled, and the change is listed.
            const card = cardsShown().filter(function(c) { return c.record.message === "Seu cupom de aniversario chegou!" })[0]
            tap(findChild(card, "editScheduled"), "Editar")
            waitShown("Editar Mensagem Agendada")
            const field = named("scheduleMessageField")
            compare(field.text, "Seu cupom de aniversario chegou!")
            tap(field, "Mensagem")
            keyClick(Qt.Key_End, Qt.ControlModifier)
            type(" Use hoje.")
            click("Atualizar")
            waitShown("Mensagem atualizada com sucesso!")
            waitShown("Seu cupom de aniversario chegou! Use hoje.")

            const edited = cardsShown().filter(function(c) { return c.record.message === "Seu cupom de aniversario chegou! Use hoje." })[0]
            tap(findChild(edited, "deleteScheduled"), "Excluir")
            waitShown("Você deseja realmente excluir esta mensagem agendada?")
            click("Sim")
            waitFor(function() { return !isShown("Seu cupom de aniversario chegou! Use hoje.") }, "the message leaves the list")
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
            tap(waitNamed("yearWheel"), "the year wheel")
            keyClick(Qt.Key_Down)
            click("Confirmar")
            tap(waitNamed("scheduleMessageField"), "Mensagem")
            type("Maria, voltamos a falar amanha?")
            click("Agendar")
            waitShown("Mensagem agendada com sucesso!")
            waitShown("Maria, voltamos a falar amanha?")
            const created = requestsTo("/app/schedule-messages/create")
            compare(JSON.parse(created[created.length - 1].body).session_id, 101)
        }
    }
}
