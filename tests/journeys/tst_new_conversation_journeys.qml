import QtQuick
import QtTest
import Zarvi.Ui

// The operator starts a conversation from the panel: wide with a typed number and the
// keyboard, narrow with a contact of the address book and the conversation's own page.
Item {
    id: root

    JourneyCase {
        name: "NewConversationJourneys"

        function openForm(width) {
            openWindow(width)
            logIn("operador@zarvi.dev")
            tap(waitNamed("startNewSessionButton"), "the person-add button")
            waitShown("Iniciar Atendimento")
            return waitNamed("startNewSessionDialog")
        }

        function chooseChannel(text) {
            tap(waitNamed("channelBox"), "the channel box")
            click(text)
        }

        // Wide: a number refused once by the server, then started with Enter; the new
        // conversation opens beside the panel and leads the active list.
        function test_startingWithATypedNumber() {
            const form = openForm(1280)
            compare(form.width, 500)
            chooseChannel("Atendimento - (5511999990001)")
            tap(waitNamed("phoneField"), "the phone field")
            type("(11) 9123")
            waitShown("Invalid Mobile Number")
            type("4-5678")
            waitFor(function() { return !isShown("Invalid Mobile Number") }, "the number is valid")

            Sandbox.fault("/app/start-conversation", 500)
            keyClick(Qt.Key_Return)
            waitShown("Não foi possível iniciar o atendimento.")
            verify(form.opened)

            tap(waitNamed("startButton"), "Iniciar Atendimento")
            waitShown("Atendimento iniciado com sucesso!")
            conversationOf("+5511912345678")
            waitFor(function() { return !form.visible }, "the form closes")
            openTab("activeTab")
            compare(ActiveSessions.sessions.get(0).costumer.token, "5511912345678")
            const sent = requestsTo("/app/start-conversation")
            compare(sent.length, 2)
            compare(JSON.parse(sent[1].body), { "channel": 1, "phone": "5511912345678" })
        }

        // Narrow: a contact found by name; the conversation opens on its own page and the
        // success shows once the operator is back on the panel.
        function test_startingWithAContactOnANarrowWindow() {
            const form = openForm(600)
            verify(form.width > 560)
            chooseChannel("Vendas - (5511999990002)")
            click("Selecionar da Agenda")
            const search = waitNamed("contactSearchField")
            tap(search, "Pesquisar Contato")
            type("Sandra")
            waitFor(function() { return waitNamed("contactList").count === 1 && !Account.isSearchingContacts },
                    "only Sandra is found")
            click("Sandra Melo")
            waitShown("Insira o telefone")
            compare(waitNamed("phoneField").text, "21987001122")
            compare(waitNamed("countryButton").text, "BR +55")

            tap(waitNamed("startButton"), "Iniciar Atendimento")
            waitFor(function() { return page().objectName === "chatPage" }, "the conversation's page")
            conversationOf("Sandra Melo")
            compare(JSON.parse(requestsTo("/app/start-conversation/contact/filter")[1].body).search, "Sandra")
            compare(JSON.parse(requestsTo("/app/start-conversation")[0].body), { "channel": 2, "phone": "5521987001122" })
            verify(!isShown("Atendimento iniciado com sucesso!"))
            keyClick(Qt.Key_Escape)
            waitFor(function() { return page().objectName === "dashboardPage" }, "back on the panel")
            waitShown("Atendimento iniciado com sucesso!")
        }
    }
}
