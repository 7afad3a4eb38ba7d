import QtQuick
import QtTest
import Zarvi.Ui

// The operator sends a saved place and a contact card from the paper-clip's pickers, and
// answers with a template whose "{NOME}" becomes the customer's name; each arrives in the
// conversation.
Item {
    id: root

    JourneyCase {
        name: "PickerJourneys"

        function openSheet(entry) {
            tap(waitNamed("attachButton"), "the paper-clip")
            tap(waitNamed(entry), entry)
        }
        function lastMessage() {
            const list = Chat.session.messages
            return list.count > 0 ? list.get(list.count - 1) : null
        }

        function test_placeContactAndTemplate() {
            openWindow(1280)
            logIn("operador@zarvi.dev")
            openTab("activeTab")
            tap(row("Maria Oliveira"))
            conversationOf("Maria Oliveira")

            openSheet("attach_location")
            waitShown("Selecione uma localização")
            verify(!named("sendLocation").enabled, "nothing chosen yet")
            const place = waitNamed("locationRow")
            tap(place, "the first place")
            click("Enviar Localização")
            waitFor(function() { return Navigator.overlayCount === 0 }, "the place sheet closes")
            waitFor(function() { return lastMessage() && lastMessage().type === "location" && lastMessage().id !== 0 },
                    "the place in the conversation")
            settled()

            openSheet("attach_contact")
            waitShown("Selecione um contato")
            const contact = waitNamed("contactPickerRow")
            const contactName = contact.title
            tap(contact, contactName)
            click("Enviar Contato")
            waitFor(function() { return Navigator.overlayCount === 0 }, "the contact sheet closes")
            waitFor(function() { return lastMessage() && lastMessage().type === "contact" }, "the card in the conversation")
            waitShown(contactName, true, "the card names its contact")
            settled()

            openSheet("attach_templates")
            waitShown("Selecionar Modelo de Mensagem")
            click("Saudação")
            waitFor(function() { return Navigator.overlayCount === 0 }, "the template sheet closes")
            const field = named("messageField")
            compare(field.text, "Olá, Maria Oliveira! Aqui é da Zarvi. Como posso ajudar você hoje?")
            waitFor(function() { return field.activeFocus }, "the composer has the keyboard again")
            keyClick(Qt.Key_Return)
            waitFor(function() {
                return lastMessage() && lastMessage().type === "text"
                       && lastMessage().message.endsWith(": Olá, Maria Oliveira! Aqui é da Zarvi. Como posso ajudar você hoje?")
            }, "the answer sent", 10000, function() {
                return JSON.stringify(lastMessage() ? [lastMessage().type, lastMessage().message] : null) + " field " + JSON.stringify(field.text)
            })
        }

        // A failed fetch of the places says so; opening the sheet again tries again.
        function test_placesFailThenLoad() {
            openWindow(1280)
            logIn("operador@zarvi.dev")
            openTab("activeTab")
            tap(row("Maria Oliveira"))
            conversationOf("Maria Oliveira")
            verify(Sandbox.fault("/app/operator/get-locations", 500))
            openSheet("attach_location")
            waitShown("Erro ao carregar as localizações: ", true)
            keyClick(Qt.Key_Escape)
            waitFor(function() { return Navigator.overlayCount === 0 }, "the sheet closes")
            settled()
            openSheet("attach_location")
            waitShown("Selecione uma localização")
        }
    }
}
