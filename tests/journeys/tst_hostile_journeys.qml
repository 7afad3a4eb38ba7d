import QtQuick
import QtTest
import Zarvi.Ui

// The hostile desk (sandbox/fixtures/hostile): customers whose names, texts, links, pictures
// and recordings are made to render markup in the window, reach addresses the customer chose,
// or hold the interface and its memory. Each case opens what an operator would and checks what
// the window shows; after each, no markup is drawn as such anywhere in the window, the
// sandbox's outside listener (a loopback port that is not the server's) was never reached, and
// the program's memory stayed bounded.
Item {
    id: root

    JourneyCase {
        id: journey
        name: "HostileJourneys"

        property string outside: ""

        function ana() { return '<img src="' + outside + '/name.png"><b>Ana</b> & Cia' }
        function bia() { return '<img src="' + outside + '/espera.png"><i>Bia</i> & Filhos' }

        // Every other journey starts from the demo desk again (JourneyCase.init resets to it).
        function cleanupTestCase() { verify(Sandbox.reset()) }

        // Visible texts drawn as markup whose markup is more than the sanitiser's own tags.
        function renderedMarkup() {
            const allowed = /<(?!\/?(b|strong|i|em|s|del|u|br)\s*\/?>)/i
            let out = []
            const r = roots()
            for (let i = 0; i < r.length; ++i)
                out = out.concat(itemsWhere(r[i], function(item) {
                    return typeof item.text === "string" && item.textFormat !== undefined
                           && item.textFormat !== Text.PlainText && allowed.test(item.text)
                }).map(function(item) { return String(item) + " " + JSON.stringify(item.text.slice(0, 200)) }))
            return out
        }

        function byName(item, name) { return itemsWhere(item, function(i) { return i.objectName === name }) }

        // The first view in the open conversation that passes test: the list makes views only
        // for rows in and near sight, so it is brought a row further each time one is missing.
        function seek(list, test, what) {
            let found = null
            let index = 0
            waitFor(function() {
                found = itemsWhere(list, test)[0] || null
                if (found === null) {
                    list.positionViewAtIndex(index, ListView.Contain)
                    index = (index + 1) % Math.max(1, list.count)
                }
                return found !== null
            }, what)
            return found
        }

        // Opens a conversation from the active list and waits for it; a megabyte conversation is
        // given time on a loaded machine.
        function openActive(name) {
            openTab("activeTab")
            tap(row(name))
            waitFor(function() {
                const header = named("headerName")
                return header !== null && header.visible && header.text === name && !Chat.isLoading
            }, "the conversation of " + name, 60000)
            const list = named("chatMessageList")
            waitFor(function() { return list.count > 0 }, "its messages", 30000)
            return list
        }

        // A name shown as the literal text it is.
        function literal(item, text, what) {
            verify(item !== null && item !== undefined, what)
            compare(item.text, text, what)
            compare(item.textFormat, Text.PlainText, what)
        }

        function activeRow() {
            openTab("activeTab")
            const r = row(ana())
            literal(byName(r, "nameLabel")[0], ana(), "the active row's name")
            // The picture outside is refused: the generic avatar stands in.
            waitFor(function() { return byName(r, "avatarFallback").length === 1 }, "the generic avatar in the active row")
        }

        function waitingRowAndTake() {
            openTab("waitingTab")
            const r = row(bia())
            literal(byName(r, "nameLabel")[0], bia(), "the waiting row's name")
            waitFor(function() { return byName(r, "avatarFallback").length === 1 }, "the generic avatar in the waiting row")
            const preview = byName(r, "previewMarkup")[0] || byName(r, "previewText")[0]
            verify(preview !== undefined, "the row's preview")
            verify(preview.text.indexOf("Alguém me atende?") >= 0, preview.text)
            tap(r)
            waitFor(function() {
                const header = named("headerName")
                return header !== null && header.visible && header.text === bia() && !Chat.isLoading
            }, "the waiting conversation")
            literal(named("headerName"), bia(), "the header's name")
            tap(waitNamed("initButton"))
            literal(waitNamed("initSessionText"), "Deseja iniciar o atendimento com " + bia() + "?", "the take dialog")
            tap(waitNamed("cancelButton"))
            settled()
        }

        function markupConversation() {
            const list = openActive(ana())
            literal(named("headerName"), ana(), "the header's name")
            // The newest message answers the megabyte text: its quote names the customer as text
            // and shows only the text's beginning.
            let quote = null
            waitFor(function() {
                quote = byName(list, "replyPreview")[0] || null
                return quote !== null
            }, "the quote in the reply")
            literal(byName(quote, "replyAuthor")[0], ana() + ":", "the quote's author")
            const quoted = byName(quote, "replyText")[0]
            verify(quoted.text.indexOf("Texto enorme do cliente") === 0, quoted.text.slice(0, 100))
            verify(quoted.text.length < 5000, "the quote holds the beginning, not " + quoted.text.length + " characters")
            // Markup in the messages reads as text: the picture tag is shown, not drawn.
            let drawn = null
            waitFor(function() {
                drawn = itemsWhere(list, function(i) { return i.objectName === "messageText" && i.text.indexOf("Olá, tem imagem aqui?") >= 0 })[0] || null
                return drawn !== null
            }, "the message with a picture tag")
            verify(drawn.text.indexOf("&lt;img src=") === 0, drawn.text)
            waitShown("Letra grande", true)
            waitShown("Com estilo", true)
        }

        function megabyte(name) {
            const list = openActive(name)
            let more = null
            waitFor(function() {
                more = byName(list, "readMore")[0] || null
                return more !== null
            }, "Ler mais under the megabyte", 30000)
            const shownText = byName(list, "messageText")[0]
            verify(shownText.text.length < 20000, "the bubble lays out the beginning, not " + shownText.text.length + " characters")
            tap(more, "Ler mais")
            const pages = waitNamed("longTextPages")
            waitFor(function() { return pages.count > 100 }, "the whole text in pages", 30000)
            compare(renderedMarkup(), [], "markup drawn as such in the pages")
            tap(waitNamed("longTextClose"), "Fechar")
            settled()
        }

        function links() {
            const list = openActive("Links Perigosos")
            const kinds = [
                { "path": "/oferta", "card": false },
                { "path": "/hostile/redirect/outside", "card": false },
                { "path": "/hostile/redirect/outside-by-name", "card": false },
                { "path": "/hostile/pages/og-outside", "card": true, "title": "Imagem de fora" },
                { "path": "/hostile/pages/og-endless", "card": true, "title": "Imagem sem fim" },
                { "path": "/hostile/pages/drip", "card": false }
            ]
            for (let k = 0; k < kinds.length; ++k) {
                const kind = kinds[k]
                const view = seek(list, function(i) {
                    return i.previewStatus !== undefined && typeof i.address === "string" && i.address.endsWith(kind.path)
                }, "the link to " + kind.path)
                // The drip page answers a byte a second: the preview's deadline ends it.
                waitFor(function() {
                    return view.previewStatus === LinkPreviewData.Ready || view.previewStatus === LinkPreviewData.Failed
                }, "the preview of " + kind.path + " settles", 60000)
                const card = byName(view, "linkPreview")[0]
                if (!kind.card) {
                    compare(view.previewStatus, LinkPreviewData.Failed, kind.path)
                    verify(card === undefined, "no preview card for " + kind.path)
                    literal(byName(view, "linkAddress")[0], view.address, "the plain link")
                    continue
                }
                verify(card !== undefined, "the card of " + kind.path)
                compare(byName(card, "linkPreviewTitle")[0].text, kind.title)
                // Its picture, outside or without end, never shows.
                const picture = itemsWhere(card, function(i) { return i.objectName === "linkPreviewImage" }, [], true)[0]
                waitFor(function() { return picture.status === RoundedImage.Error || picture.source == "" },
                        "the picture of " + kind.path + " given up", 90000)
                verify(!picture.visible)
            }
            verify(requestsTo("/hostile/endless.png").length > 0, "the endless picture was asked for")
            waitFor(function() { return Sandbox.outside().streams === 0 }, "the client let go of the endless answers", 60000)
        }

        function media() {
            const list = openActive("Mídias Hostis")
            const passwd = seek(list, function(i) { return i.objectName === "imageBubble" && i.content.url === "" },
                                "the picture naming a local file")
            // A file named by the server is neither read nor shown.
            verify(byName(passwd, "imageUnavailable").length === 1, "the picture naming a local file is unavailable")
            compare(String(itemsWhere(passwd, function(i) { return i.objectName === "localPicture" }, [], true)[0].source), "")
            // The picture that never ends ends broken.
            const endless = seek(list, function(i) { return i.objectName === "imageBubble" && i.content.url.endsWith("/hostile/endless.png") },
                                 "the endless picture")
            waitFor(function() { return byName(endless, "imageBroken").length === 1 }, "the endless picture given up", 90000)
            verify(requestsTo("/hostile/endless.png").length > 0, "the endless picture was asked for")
            // Recordings that are not web addresses get no player.
            const schemes = ["file:", "rtsp:"]
            for (let s = 0; s < schemes.length; ++s) {
                const recording = seek(list, function(i) { return i.objectName === "audioMessage" && i.url.indexOf(schemes[s]) === 0 },
                                       "the " + schemes[s] + " recording")
                waitFor(function() { return recording.failed }, "no player for " + recording.url)
            }
            waitFor(function() { return Sandbox.outside().streams === 0 }, "the client let go of the endless picture", 60000)
        }

        function test_hostileDesk_data() {
            return [
                { tag: "active row", run: "activeRow" },
                { tag: "waiting row and take", run: "waitingRowAndTake" },
                { tag: "markup, header and quote", run: "markupConversation" },
                { tag: "a megabyte of words", run: "megabyte", name: "Texto Gigante" },
                { tag: "a megabyte in one word", run: "megabyte", name: "Palavra Gigante" },
                { tag: "links", run: "links" },
                { tag: "media", run: "media" }
            ]
        }

        function test_hostileDesk(data) {
            verify(Sandbox.useDesk("hostile"))
            const start = Sandbox.outside()
            verify(start.port > 0)
            outside = "http://127.0.0.1:" + start.port
            const memoryAtStart = Sandbox.residentBytes()
            openWindow(1280)
            logIn("operador@zarvi.dev")

            journey[data.run](data.name)

            compare(renderedMarkup(), [], "markup drawn as such")
            compare(Sandbox.outside().hits, 0, "requests that reached the outside listener")
            const grown = Sandbox.residentBytes() - memoryAtStart
            verify(grown < 300 * 1024 * 1024, "resident memory grew " + Math.round(grown / 1048576) + " MB")
        }
    }
}
