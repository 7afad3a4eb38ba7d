import QtQuick
import QtTest
import Zarvi.Ui

// What a customer's messages look like once they reach the window: a row's preview, an MP3
// that plays, a quoted link, a picture the operator is sending, an avatar that cannot load.
Item {
    id: root

    JourneyCase {
        name: "ConversationJourneys"

        // A message record as the server sends it in an event, from one of the session's own.
        function customerMessage(sessionId, id, type, content) {
            const message = Sandbox.sessionJson(sessionId).messages[0]
            message.id = id
            message.from = "costumer"
            message.type = type
            message.message = content
            message.created_at = new Date().toISOString()
            message.updated_at = message.created_at
            return message
        }

        function deliver(message) {
            verify(Sandbox.emitEvent("private-user.7", "NewActiveMessageEvent", { "message": message }))
        }

        function openMaria() {
            openWindow(1280)
            logIn("operador@zarvi.dev")
            openTab("activeTab")
            tryVerify(function() { return MainPage.realtime && MainPage.realtime.isConnected }, 10000)
            tap(row("Maria Oliveira"))
            return conversationOf("Maria Oliveira")
        }

        // A long emphasised text in another conversation: its row shows the words cut with
        // "...", never half a tag.
        function test_aRowPreviewNeverShowsHalfATag() {
            openMaria()
            deliver(customerMessage(104, 99101, "text", "Olá *Carla Dias Pereira de Souza Lima*, tudo bem? Preciso trocar o meu pedido hoje"))
            const preview = function() {
                const item = itemsWhere(row("Pedro Santos"), function(i) { return i.objectName === "previewMarkup" })[0]
                return item ? item.text : ""
            }
            tryVerify(function() { return preview().indexOf("Olá <b>Carla") === 0 }, 10000, "the new message in Pedro's row")
            verify(preview().indexOf("...") > 0, preview())
            const shownText = preview().replace(/<\/?b>/g, "")
            verify(shownText.indexOf("<") < 0 && shownText.indexOf(">") < 0, preview())
        }

        // An MP3 the customer sends becomes playable: its length shows and it plays.
        function test_anMp3Plays() {
            openMaria()
            deliver(customerMessage(101, 99102, "audio", Sandbox.baseUrl() + "/media/demo/audio-operador.mp3"))
            let audio = null
            tryVerify(function() {
                const views = itemsWhere(window.contentItem, function(i) { return i.objectName === "audioMessage" })
                audio = views.filter(function(v) { return String(v.url).indexOf(Sandbox.baseUrl()) === 0 })[0] || null
                return audio !== null
            }, 10000, "the audio message")
            tryVerify(function() { return audio.duration > 0 }, 10000, "its length")
            verify(!findChild(audio, "audioLoading").visible)
            tap(findChild(audio, "audioPlay"))
            tryCompare(audio, "playing", true, 10000)
            tap(findChild(audio, "audioPlay"))
            tryCompare(audio, "playing", false, 10000)
        }

        // Answering a link message quotes its words, not its record.
        function test_aQuotedLinkShowsItsWords() {
            openMaria()
            deliver(customerMessage(101, 99103, "link", JSON.stringify({ "message": "Vi esta oferta no site", "url": Sandbox.baseUrl() + "/demo/pages/promocao-verao" })))
            replyTo("Vi esta oferta no site")
            const quote = itemsWhere(waitNamed("replySlot"), function(i) { return i.objectName === "replyText" })[0]
            compare(quote.text, "Vi esta oferta no site")
            verify(quote.text.indexOf("{") < 0)
        }

        // A picture being sent stands after the day's messages, where "now" is.
        function test_aPictureBeingSentIsTheNewest() {
            const list = openMaria()
            tap(waitNamed("messageField"))
            type("Segue a foto")
            keyClick(Qt.Key_Return)
            waitShown("Segue a foto", true)
            verify(Sandbox.delay("/app/attach/image", 800, 1))
            ImageSender.startSendImages([Qt.resolvedUrl("../qml/data/picture.png").toString().replace(/^file:\/\//, "")], 101)
            const image = list.model.messageAt(list.count - 1)
            compare(image.status, "uploading")
            verify(list.model.messageAt(list.count - 2).message.indexOf("Segue a foto") >= 0)
            tryVerify(function() { return image.status !== "uploading" || list.model.messageAt(list.count - 1) !== image }, 10000)
        }

        // A customer whose picture cannot be had shows the generic avatar in the panel.
        function test_anAvatarThatCannotLoadShowsTheGenericOne() {
            openWindow(1280)
            logIn("operador@zarvi.dev")
            openTab("activeTab")
            const fallback = function(name) {
                return itemsWhere(row(name), function(i) { return i.objectName === "avatarFallback" })[0]
            }
            tryVerify(function() { return fallback("Ricardo Nunes") !== undefined }, 10000) // no picture at all
            compare(String(fallback("Ricardo Nunes").source), "qrc:/Zarvi/Ui/assets/images/avatar.jpg")
            tryVerify(function() { return fallback("Maria Oliveira") !== undefined }, 10000) // a picture that does not load
            compare(String(fallback("Maria Oliveira").source), "qrc:/Zarvi/Ui/assets/images/avatar.jpg")
        }
    }
}
