import QtQuick
import QtQuick.Controls
import QtTest
import Zarvi.Ui

// The conversation screen: the message item (sides, colours, footer, content by kind), text and
// links, quotes and the swipe to reply, the header, its two hosts and a message arriving live.
// The message list itself is tst_chat_list.qml.
Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: itemComponent
        ChatMessageItem { width: 600 }
    }
    Component {
        id: swipeComponent
        SwipeToReply {
            property int taps: 0
            Rectangle {
                width: 200
                height: 60
                color: "#DBEAFE"
                MouseArea { anchors.fill: parent; onClicked: parent.parent.parent.taps++ }
            }
        }
    }
    Component {
        id: widgetComponent
        ChatWidget { width: 900; height: 800 }
    }
    Component {
        id: headerComponent
        ChatAppBar { width: 600 }
    }
    Component {
        id: linkComponent
        LinkWidget { maxWidth: 500 }
    }
    Component {
        id: replyComponent
        ReplyPreviewWidget { maxWidth: 400 }
    }
    Component {
        id: dashboardComponent
        DashboardPage {}
    }
    Component {
        id: chatPageComponent
        ChatPage {}
    }

    SignalSpy { id: replied; signalName: "replied" }
    SignalSpy { id: thresholds; signalName: "thresholdReached" }
    SignalSpy { id: quoteTaps; signalName: "tapped" }
    SignalSpy { id: bars; target: Shell; signalName: "messageBarRequested" }

    ChatTestSupport { id: support }

    TestCase {
        name: "Chat"
        when: windowShown

        function activeSession(id) {
            for (let i = 0; i < ActiveSessions.sessions.count; ++i)
                if (ActiveSessions.sessions.get(i).id === id)
                    return ActiveSessions.sessions.get(i)
            return null
        }
        function xIn(item, ancestor) { return item.mapToItem(ancestor, 0, 0).x }

        function signInAndLoad() {
            verify(Sandbox.signIn("operador@zarvi.dev"))
            Account.startRefresh()
            ActiveSessions.loadActiveSessions(true)
            tryVerify(function() { return ActiveSessions.sessionsLoaded && !Account.isLoading }, 5000)
            tryVerify(function() { return Account.user && Account.user.id === 7 }, 5000)
        }
        // Opens a session of the active list the way a tapped row does, and waits for its fetch.
        function openActive(id) {
            const s = activeSession(id)
            verify(s !== null)
            SessionOpening.openRow(s, false)
        }

        function init() {
            verify(Sandbox.reset())
            Chat.desktopLayout = true
            Chat.resetChat()
            replied.clear()
            thresholds.clear()
            quoteTaps.clear()
        }

        function cleanupTestCase() {
            Chat.resetChat()
            Chat.desktopLayout = true
            Navigator.clearAndOpen("/login") // the realtime controller goes with the main page
            for (let i = 0; i < ActiveSessions.sessions.count; ++i)
                Notifications.markSessionAsSeen(ActiveSessions.sessions.get(i).id)
        }

        // --- the message item

        function test_sidesAndColours_data() {
            return [
                { tag: "customer: left, blue", from: "costumer", left: true, bubble: "#dbeafe", text: "#1e3a8a", menu: true },
                { tag: "operator: right, pink", from: "user", left: false, bubble: "#fce7f3", text: "#831843", menu: true },
                { tag: "system: right, grey, no menu", from: "system", left: false, bubble: "#e5e7eb", text: "#1f2a37", menu: false },
                { tag: "any other sender is system", from: "bot", left: false, bubble: "#e5e7eb", text: "#1f2a37", menu: false }
            ]
        }

        function test_sidesAndColours(data) {
            const item = createTemporaryObject(itemComponent, root, { "message": support.message({ "from": data.from, "message": "olá" }) })
            const bubble = findChild(item, "bubble")
            compare(String(bubble.color), data.bubble)
            compare(String(findChild(item, "messageText").color), data.text)
            if (data.left)
                compare(xIn(bubble, item), 8)
            else
                compare(xIn(bubble, item) + bubble.width, item.width - 8)
            compare(findChild(item, "optionsMenu").active, data.menu)
        }

        function test_footer_data() {
            return [
                { tag: "operator, edited", fields: { "from": "user", "is_edited": 1, "status": "4" }, edited: true, status: "doneAll", reactions: true },
                { tag: "customer: no status icon", fields: { "from": "costumer", "status": "4" }, edited: false, status: "", reactions: true },
                { tag: "system: no status icon", fields: { "from": "system", "status": "1" }, edited: false, status: "", reactions: true },
                { tag: "deleted operator message: time, no reactions row", fields: { "from": "user", "status": "5",
                  "reactions": [{ "id": 1, "chat_message_id": 1, "token": "t", "reaction": "👍" }] }, edited: false, status: "", reactions: false }
            ]
        }

        function test_footer(data) {
            const item = createTemporaryObject(itemComponent, root, { "message": support.message(data.fields) })
            compare(findChild(item, "timeText").text, "10:00")
            compare(findChild(item, "editedMark").visible, data.edited)
            if (data.edited)
                compare(findChild(item, "editedMark").text, "(editada)")
            const status = findChild(item, "statusIcon")
            compare(status.visible, data.status !== "")
            if (data.status !== "")
                compare(status.iconName, data.status)
            compare(findChild(item, "reactionsRow").visible, data.reactions)
            if (!data.reactions)
                compare(support.itemsUnder(item, "reactionCard").length, 0)
        }

        function test_footerOrderBySide() {
            const reactions = [{ "id": 1, "chat_message_id": 1, "token": "t", "reaction": "👍" }]
            const own = createTemporaryObject(itemComponent, root, { "message": support.message({ "from": "user", "reactions": reactions }) })
            const cards = support.itemsUnder(own, "reactionCard")
            compare(cards.length, 1)
            verify(xIn(cards[0], own) < xIn(findChild(own, "timeText"), own))
            verify(xIn(findChild(own, "timeText"), own) < xIn(findChild(own, "statusIcon"), own))
            const theirs = createTemporaryObject(itemComponent, root, { "message": support.message({ "from": "costumer", "reactions": reactions }) })
            verify(xIn(findChild(theirs, "timeText"), theirs) < xIn(support.itemsUnder(theirs, "reactionCard")[0], theirs))
            compare(xIn(findChild(theirs, "footer"), theirs), 8)
        }

        // A reaction's emoji is drawn once per emoji and size, as a text of that size would lay
        // it out, and can be drawn ahead of the first card showing it.
        function test_reactionEmojiDrawnOnce() {
            const card = function(emoji) {
                const reactions = [{ "id": 1, "chat_message_id": 1, "token": "t", "reaction": emoji }]
                const item = createTemporaryObject(itemComponent, root, { "message": support.message({ "from": "costumer", "reactions": reactions }) })
                return findChild(item, "reactionEmoji")
            }
            const first = card("🦜")
            const text = Qt.createQmlObject('import QtQuick; Text { text: "🦜"; font.pixelSize: 13 }', root)
            compare(first.implicitHeight, Math.ceil(text.implicitHeight))
            verify(Math.abs(first.implicitWidth - text.implicitWidth) <= 1, first.implicitWidth + " " + text.implicitWidth)
            text.destroy()
            const drawn = first.drawnCount()
            compare(card("🦜").drawnCount(), drawn)
            first.prepare(["🦩", "🦜", "🐢"])
            tryVerify(function() { return first.drawnCount() === drawn + 2 })
            compare(card("🐢").drawnCount(), drawn + 2)
        }

        function test_statusIcon_data() {
            return [
                { tag: "0: clock", code: "0", icon: "clock", colour: "#9e9e9e" },
                { tag: "1: one tick", code: "1", icon: "done", colour: "#9e9e9e" },
                { tag: "2: two grey ticks", code: "2", icon: "doneAll", colour: "#9e9e9e" },
                { tag: "3: two grey ticks", code: "3", icon: "doneAll", colour: "#9e9e9e" },
                { tag: "4: two blue ticks", code: "4", icon: "doneAll", colour: "#2196f3" },
                { tag: "-1: red error", code: "-1", icon: "error", colour: "#e02424" },
                { tag: "uploading: nothing", code: "uploading", icon: "", colour: "" }
            ]
        }

        function test_statusIcon(data) {
            const item = createTemporaryObject(itemComponent, root, { "message": support.message({ "from": "user", "status": data.code }) })
            const icon = findChild(item, "statusIcon")
            compare(icon.iconName, data.icon)
            compare(icon.visible, data.icon !== "")
            if (data.icon !== "") {
                compare(String(icon.iconColor), data.colour)
                compare(icon.width, 14)
            }
        }

        function test_statusFollowsTheMessage() {
            const m = support.message({ "from": "user", "status": "1" })
            const item = createTemporaryObject(itemComponent, root, { "message": m })
            compare(findChild(item, "statusIcon").iconName, "done")
            m.status = "4"
            compare(findChild(item, "statusIcon").iconName, "doneAll")
            m.isEdited = true
            verify(findChild(item, "editedMark").visible)
        }

        // --- content by kind

        function test_contentReadings_data() {
            return [
                { tag: "document: bare URL titled by its last segment", type: "document", content: "http://cdn.test/docs/manual.pdf",
                  expect: { "view": "document", "title": "manual.pdf", "url": "http://cdn.test/docs/manual.pdf" } },
                { tag: "document: JSON without title", type: "document", content: "{\"url\":\"http://a/b\"}",
                  expect: { "view": "document", "title": "Documento sem título", "url": "http://a/b" } },
                { tag: "link: JSON without message", type: "link", content: "{\"url\":\"http://a\"}",
                  expect: { "view": "link", "text": "Clique aqui\nhttp://a" } },
                { tag: "contact: not a whole number", type: "contact", content: "12a", expect: { "view": "contact", "contactId": 0 } },
                { tag: "contact: empty", type: "contact", content: "", expect: { "view": "contact", "contactId": 0 } },
                { tag: "contact: a number", type: "contact", content: "12", expect: { "view": "contact", "contactId": 12 } },
                { tag: "video: JSON url", type: "video", content: "{\"url\":\"http://v/a.mp4\"}", expect: { "view": "video", "url": "http://v/a.mp4" } },
                { tag: "video: plain URL", type: "video", content: "http://v/a.mp4", expect: { "view": "video", "url": "http://v/a.mp4" } },
                { tag: "video: JSON without url", type: "video", content: "{}", expect: { "view": "video", "url": "" } },
                { tag: "location: numbers from text", type: "location", content: "{\"latitude\":\"-23.5\",\"longitude\":-46.6,\"clientUrl\":\"Av. Paulista\"}",
                  expect: { "view": "location", "latitude": -23.5, "longitude": -46.6, "clientUrl": "Av. Paulista" } },
                { tag: "location: not JSON", type: "location", content: "Rua A", expect: { "view": "location", "latitude": 0, "longitude": 0, "clientUrl": "" } },
                { tag: "audio", type: "audio", content: "http://a/x.ogg", expect: { "view": "audio", "url": "http://a/x.ogg" } },
                { tag: "unknown kind reads as text", type: "poll", content: "x", expect: { "view": "text" } }
            ]
        }

        function test_contentReadings(data) {
            const v = MessageViews.messageView(data.type, data.content)
            for (const key in data.expect)
                compare(v[key], data.expect[key], key)
        }

        function test_redErrorTexts_data() {
            return [
                { tag: "link that is not JSON", type: "link", content: "não é json", prefix: "Erro ao carregar link: " },
                { tag: "link that is a JSON list", type: "link", content: "[1]", prefix: "Erro ao carregar link: " },
                { tag: "document neither JSON nor an address", type: "document", content: "arquivo.pdf", prefix: "Erro ao carregar documento: " }
            ]
        }

        function test_redErrorTexts(data) {
            const item = createTemporaryObject(itemComponent, root, { "message": support.message({ "type": data.type, "message": data.content }) })
            const error = findChild(item, "contentError")
            verify(error !== null)
            verify(error.text.startsWith(data.prefix), error.text)
            verify(error.text.length > data.prefix.length)
            compare(String(error.color), "#e02424")
        }

        function test_contactMessageLooksUpContactZero() {
            const item = createTemporaryObject(itemComponent, root, { "message": support.message({ "type": "contact", "message": "abc" }) })
            const view = findChild(item, "systemContact")
            compare(view.contact.id, 0)
            compare(view.contact.name, "Contato não encontrado")
        }

        // --- text and links

        function test_textViews_data() {
            return [
                { tag: "emphasis", fields: { "message": "um *dois* _três_ ~quatro~" }, view: "messageText",
                  contains: ["<strong>dois</strong>", "<i>três</i>", "<s>quatro</s>"] },
                { tag: "nested markers", fields: { "message": "*_ambos_*" }, view: "messageText",
                  contains: ["<strong><i>ambos</i></strong>"] },
                { tag: "markup from the server is shown as text", fields: { "message": "<img src=\"y.png\" onerror=\"alert(1)\"><a href=\"javascript:alert(1)\">z</a>" },
                  view: "messageText", contains: ["&lt;img", "&lt;a href"], absent: ["<img", "<a "] },
                { tag: "operator's name in bold", fields: { "from": "user", "message": "<b>Operador Demo</b>: Oi" },
                  view: "messageText", contains: ["<b>Operador Demo</b>: Oi"] },
                { tag: "deleted operator message: its words struck through", fields: { "from": "user", "status": "5", "message": "<b>Operador Demo</b>: Oi" },
                  view: "deletedOwnText", equals: "Operador Demo: Oi" },
                { tag: "deleted customer message: the deleted mark", fields: { "from": "costumer", "status": "5" }, view: "deletedMessage" },
                { tag: "edited: the edited view", fields: { "from": "user", "is_edited": 1, "message": "*novo*" }, view: "editedMessage" },
                { tag: "a web address: the link view", fields: { "message": "veja http://127.0.0.1:1/a" }, view: "linkAddress", equals: "http://127.0.0.1:1/a" }
            ]
        }

        function test_textViews(data) {
            const item = createTemporaryObject(itemComponent, root, { "message": support.message(data.fields) })
            const view = findChild(item, data.view)
            verify(view !== null, data.view)
            if (data.equals !== undefined)
                compare(view.text, data.equals)
            for (const part of (data.contains || []))
                verify(view.text.indexOf(part) >= 0, view.text)
            for (const part of (data.absent || []))
                verify(view.text.indexOf(part) < 0, view.text)
            if (data.view === "deletedOwnText") {
                verify(view.font.strikeout)
                verify(view.font.italic)
            }
        }

        function test_linkPreview() {
            verify(Sandbox.signIn("operador@zarvi.dev")) // a stored token the fetch must not send
            // A query of its own: answers are kept for the life of the process.
            const page = Sandbox.baseUrl() + "/demo/pages/promocao-verao?t=" + Date.now()
            const other = Sandbox.baseUrl() + "/demo/pages/central-ajuda"
            const link = createTemporaryObject(linkComponent, root, { "text": "Olha *isso*: " + page + " e " + other })
            compare(findChild(link, "linkAddress").text, page)
            const words = findChild(link, "linkWords").text
            verify(words.indexOf("<strong>isso</strong>") >= 0, words)
            verify(words.indexOf(other) >= 0, "the second address stays in the text")
            // the card is made once the page has answered
            tryVerify(function() { return findChild(link, "linkPreview") !== null }, 5000)
            const card = findChild(link, "linkPreview")
            verify(card.visible)
            compare(findChild(link, "linkPreviewTitle").text, "Promoção de Verão — até 40% off")
            verify(findChild(link, "linkPreviewDescription").text.startsWith("Descontos em toda a linha"))
            verify(card.width <= Window.window.width * 0.75)
            tryCompare(findChild(link, "linkPreviewImage"), "status", RoundedImage.Ready, 5000)
            // The page was asked for once, and with nothing of the operator's: no token, no cookie.
            const again = createTemporaryObject(linkComponent, root, { "text": page })
            tryVerify(function() { const c = findChild(again, "linkPreview"); return c !== null && c.visible })
            const asked = Sandbox.requests().filter(function(r) { return r.path === "/demo/pages/promocao-verao" })
            compare(asked.length, 1)
            for (const header of asked[0].headers)
                verify(["authorization", "cookie"].indexOf(header[0].toLowerCase()) < 0, header[0])
        }

        function test_aPageThatDoesNotAnswerLeavesThePlainLink_data() {
            return [
                { tag: "nobody listening", path: "", url: "http://127.0.0.1:1/nada" },
                { tag: "an error status", path: "/demo/pages/rastreio-pedido", url: "" }
            ]
        }

        function test_aPageThatDoesNotAnswerLeavesThePlainLink(data) {
            const url = (data.url !== "" ? data.url : Sandbox.baseUrl() + data.path) + "?t=" + Date.now()
            if (data.path !== "")
                verify(Sandbox.fault(data.path, 500))
            const link = createTemporaryObject(linkComponent, root, { "text": url })
            tryCompare(link, "previewStatus", LinkPreviewData.Failed, 15000)
            compare(findChild(link, "linkPreview"), null)
            compare(findChild(link, "linkAddress").text, url)
            verify(findChild(link, "linkAddress").visible)
            verify(!findChild(link, "linkWords").visible)
        }

        function test_copyingAMessage() {
            bars.clear()
            CopyMessageToClipboard.copyMessage("Operador Demo: Oi")
            compare(bars.count, 1)
            compare(bars.signalArguments[0][0], "Mensagem copiada!")
            compare(bars.signalArguments[0][1], "#057A55")
            compare(bars.signalArguments[0][2], 400)
        }

        // --- quotes

        function test_quotePreview_data() {
            return [
                { tag: "operator text: tags become asterisks", quoted: { "from": "user", "message": "<b>Operador Demo</b>: Oi" },
                  author: "Você:", view: "replyText", text: "*Operador Demo*: Oi" },
                { tag: "customer: the open session's customer", quoted: { "from": "costumer", "message": "Bom dia" },
                  author: "Maria Oliveira:", view: "replyText", text: "Bom dia", open: 101 },
                { tag: "system: only the colon", quoted: { "from": "system", "message": "Sessão iniciada" },
                  author: ":", view: "replyText", text: "Sessão iniciada" },
                { tag: "document: bare URL", quoted: { "type": "document", "message": "http://a/b/relatorio.pdf" },
                  view: "documentReplyTitle", text: "relatorio.pdf" },
                { tag: "document: JSON without title", quoted: { "type": "document", "message": "{\"url\":\"http://a\"}" },
                  view: "documentReplyTitle", text: "Documento sem título" },
                { tag: "document: unreadable", quoted: { "type": "document", "message": "nada" },
                  view: "replyError", prefix: "Erro ao carregar documento: " },
                { tag: "image: unreadable", quoted: { "type": "image", "message": "nada" },
                  view: "replyError", prefix: "Erro ao carregar imagem: " },
                { tag: "location without clientUrl", quoted: { "type": "location", "message": "{\"latitude\":1}" },
                  view: "locationReplyText", text: "Localização" },
                { tag: "business card", quoted: { "type": "vcard", "message": "BEGIN:VCARD\nFN:Ana Lima\nTEL;type=CELL:5511987654321\nEND:VCARD" },
                  view: "contactReplyPhone", text: "+55 11 98765-4321" }
            ]
        }

        function test_quotePreview(data) {
            if (data.open) {
                signInAndLoad()
                Chat.openSession(activeSession(data.open))
            }
            const preview = createTemporaryObject(replyComponent, root, { "message": support.message(data.quoted) })
            if (data.author !== undefined)
                compare(findChild(preview, "replyAuthor").text, data.author)
            const view = findChild(preview, data.view)
            verify(view !== null, data.view)
            if (data.text !== undefined)
                compare(view.text, data.text)
            if (data.prefix !== undefined)
                verify(view.text.startsWith(data.prefix), view.text)
        }

        // The quote of a recording shows 00:00 until its own player has learnt the length.
        function test_audioQuoteLearnsItsLength() {
            const quoted = { "type": "audio", "message": Sandbox.baseUrl() + "/media/demo/audio-cliente.ogg" }
            const preview = createTemporaryObject(replyComponent, root, { "message": support.message(quoted) })
            const length = findChild(preview, "audioDuration")
            verify(length !== null)
            compare(length.text, "00:00")
            // the demo recording's exact length (6.74 s), read from a copy fetched whole: a
            // stream's length is an estimate that moves with the network's timing
            tryCompare(length, "text", "00:06", 10000)
        }

        function test_tappingAQuoteScrollsToTheQuotedMessage() {
            signInAndLoad()
            openActive(108)
            const widget = createTemporaryObject(widgetComponent, root, { "height": 340 })
            tryVerify(function() { return Chat.chatLoaded && Chat.session.messages.count === 6 }, 5000)
            const list = findChild(widget, "chatMessageList")
            tryVerify(function() { return list.count === 6 && list.atYEnd })
            const replying = support.rowOf(list, 1050)
            verify(replying !== null)
            const quoted = function() { return support.rowOf(list, 1046) }
            const inView = function() {
                const r = quoted()
                return r !== null && r.y >= list.contentY - 1 && r.y + r.height <= list.contentY + list.height + 1
            }
            list.positionViewAtEnd()
            verify(!inView(), "the quoted message starts out of view")
            const quote = findChild(replying, "replyPreview")
            const top = quote.mapToItem(list, 0, 0).y
            verify(top >= 0 && top + quote.height <= list.height, "the quote is in view")
            mouseClick(findChild(replying, "replyPreview"))
            tryVerify(inView, 10000)
            // the quote above the composer scrolls the list the same way
            list.positionViewAtEnd()
            tryVerify(function() { return !inView() })
            Chat.startReply(Chat.session.messages.get(1))
            const composerQuote = function() { return findChild(findChild(widget, "inputBarWidget"), "replyPreview") }
            tryVerify(function() { return composerQuote() !== null && composerQuote().visible })
            waitForRendering(widget) // the composer has grown by the quote
            mouseClick(composerQuote())
            tryVerify(inView, 10000)
            Chat.cancelReply()
        }

        function test_aQuoteNotLoadedDoesNothing() {
            signInAndLoad()
            openActive(101)
            Chat.loadChat(101)
            tryVerify(function() { return Chat.chatLoaded && !Chat.isLoading }, 5000)
            const missing = createTemporaryObject(replyComponent, root, { "message": support.message({ "id": 424242 }) })
            quoteTaps.target = missing
            mouseClick(missing)
            compare(quoteTaps.count, 0)
            const loaded = createTemporaryObject(replyComponent, root, { "message": Chat.session.messages.get(2) })
            quoteTaps.target = loaded
            mouseClick(loaded)
            compare(quoteTaps.count, 1)
            compare(quoteTaps.signalArguments[0][0], 2)
        }

        // --- swipe to reply

        function test_swipe_data() {
            return [
                { tag: "71 to the right and back: nothing", moves: [71, -71], maxOffset: 71, replies: 0 },
                { tag: "past 72: a reply", moves: [80], maxOffset: 80, replies: 1 },
                { tag: "past 72 then back to the left: still a reply", moves: [80, -60], maxOffset: 80, replies: 1 },
                { tag: "never beyond 120", moves: [90, 90], maxOffset: 120, replies: 1 },
                { tag: "to the left: nothing", moves: [-100], maxOffset: 0, replies: 0 },
                { tag: "one trigger per drag", moves: [100, -50, 60], maxOffset: 120, replies: 1 }
            ]
        }

        function test_swipe(data) {
            const swipe = createTemporaryObject(swipeComponent, root, { "x": 300, "y": 100 })
            replied.target = swipe
            thresholds.target = swipe
            let x = 150
            const y = 30
            mousePress(swipe, x, y)
            let most = 0
            for (const move of data.moves) {
                // in steps, as a hand moves
                const steps = 6
                for (let i = 1; i <= steps; ++i)
                    mouseMove(swipe, x + move * i / steps, y, -1, Qt.LeftButton)
                x += move
                most = Math.max(most, swipe.offset)
            }
            compare(most, data.maxOffset)
            compare(thresholds.count, data.replies)
            mouseRelease(swipe, x, y)
            compare(replied.count, data.replies)
            compare(swipe.offset, 0)
            compare(swipe.triggered, false)
        }

        function test_swipeArrowFadesIn() {
            const swipe = createTemporaryObject(swipeComponent, root, { "x": 300, "y": 100 })
            compare(findChild(swipe, "replyArrow"), null)
            swipe.offset = 36
            tryVerify(function() { return findChild(swipe, "replyArrow") !== null })
            tryCompare(findChild(swipe, "replyArrow"), "opacity", 0.5)
            swipe.offset = 120
            tryCompare(findChild(swipe, "replyArrow"), "opacity", 1)
            swipe.offset = 0
            tryVerify(function() { return findChild(swipe, "replyArrow") === null })
        }

        function test_tapsPassThroughTheSwipe() {
            const swipe = createTemporaryObject(swipeComponent, root, { "x": 300, "y": 100 })
            mouseClick(swipe, 50, 30)
            compare(swipe.taps, 1)
        }

        function test_swipingABubbleStartsTheReply() {
            const m = support.message({ "id": 77, "message": "me responda" })
            const item = createTemporaryObject(itemComponent, root, { "message": m })
            const swipe = findChild(item, "swipeToReply")
            mousePress(swipe, 20, 10)
            for (let i = 1; i <= 10; ++i)
                mouseMove(swipe, 20 + i * 9, 10, -1, Qt.LeftButton)
            mouseRelease(swipe, 110, 10)
            verify(Chat.replyMessage !== null)
            compare(Chat.replyMessage.id, 77)
            Chat.cancelReply()
        }

        // --- the header

        function test_header() {
            signInAndLoad()
            const session = activeSession(101)
            const header = createTemporaryObject(headerComponent, root, { "session": session, "user": Account.user })
            compare(header.height, 56)
            compare(findChild(header, "headerName").text, "Maria Oliveira")
            compare(findChild(header, "headerNumber").text, " + 5511987654321")
            compare(findChild(header, "tagsLabel").text, "Tags: ")
            const chips = support.itemsUnder(header, "tagText")
            compare(chips.length, session.tags.count)
            for (let i = 0; i < chips.length; ++i)
                compare(chips[i].text, session.tags.get(i).text)
            compare(findChild(header, "backButton").visible, false)
        }

        function test_tagColoursFallBack() {
            const session = support.sessionOf([], { "tags": [{ "id": 1, "text": "VIP", "text_color": "red", "background_color": "#12" },
                                                    { "id": 2, "text": "Novo", "text_color": "#00FF00", "background_color": "#0000FF" }] })
            const header = createTemporaryObject(headerComponent, root, { "session": session })
            // no picture: the generic avatar
            tryCompare(findChild(header, "avatarFallback"), "status", RoundedImage.Ready)
            verify(findChild(header, "avatarFallback").visible)
            const chips = support.itemsUnder(header, "tagChip")
            compare(chips.length, 2)
            compare(String(chips[0].color), "#000000")
            // the tags' own fallback colours
            compare(String(findChild(chips[0], "tagText").color), "#f3f4f6")
            compare(String(chips[1].color), "#0000ff")
            compare(String(findChild(chips[1], "tagText").color), "#00ff00")
        }

        // --- the screen and its hosts

        function test_wideLayoutShowsTheConversationBesideThePanel() {
            signInAndLoad()
            Navigator.clearAndOpen("/")
            const page = createTemporaryObject(dashboardComponent, root, { "width": 1280, "height": 800 })
            tryVerify(function() { return findChild(page, "desktopLayout") !== null })
            verify(findChild(page, "noSessionText").visible)
            compare(findChild(page, "chatWidget"), null)
            openActive(103)
            const widget = findChild(page, "chatWidget")
            verify(widget !== null)
            verify(!findChild(page, "noSessionText").visible)
            tryVerify(function() { return Chat.chatLoaded && !Chat.isLoading }, 5000)
            compare(Chat.selectedSessionId, 103)
            compare(findChild(widget, "headerName").text, "Ana Costa")
            const list = findChild(widget, "chatMessageList")
            tryCompare(list, "count", 7)
            compare(list.orderByTime, false)
            // another session makes a new view
            openActive(101)
            tryVerify(function() { return findChild(page, "chatWidget") !== widget })
            tryVerify(function() { return Chat.chatLoaded && Chat.selectedSessionId === 101 }, 5000)
            compare(findChild(findChild(page, "chatWidget"), "headerName").text, "Maria Oliveira")
        }

        function test_narrowLayoutOpensTheConversationPage() {
            signInAndLoad()
            Navigator.clearAndOpen("/")
            const page = createTemporaryObject(dashboardComponent, root, { "width": 700, "height": 900 })
            tryVerify(function() { return findChild(page, "mobileLayout") !== null })
            const session = activeSession(105)
            SessionOpening.openRow(session, false)
            compare(Navigator.currentRoute, "/chat")
            const chatPage = createTemporaryObject(chatPageComponent, root, { "width": 700, "height": 900,
                                                                              "routeArguments": { "session": session } })
            const widget = findChild(chatPage, "chatWidget")
            verify(widget.orderByTime)
            tryVerify(function() { return Chat.chatLoaded && !Chat.isLoading }, 5000)
            compare(findChild(widget, "headerName").text, "Lucas Almeida")
            verify(findChild(widget, "backButton").visible)
            compare(findChild(widget, "backButton").Accessible.name, "Voltar")
            compare(Sandbox.unnamedControls(widget), [])
            tryCompare(findChild(widget, "chatMessageList"), "count", 6)
            // leaving the page (one step back) closes the conversation
            verify(Navigator.back())
            chatPage.destroy()
            tryVerify(function() { return Chat.session !== null && Chat.session.id === 0 })
        }

        function test_aWaitingSessionHasTheWaitingHeader() {
            signInAndLoad()
            openActive(101)
            const widget = createTemporaryObject(widgetComponent, root)
            tryVerify(function() { return Chat.chatLoaded && !Chat.isLoading }, 5000)
            verify(findChild(widget, "chatAppBar") !== null)
            compare(findChild(widget, "initChatAppBar"), null)
            verify(findChild(widget, "inputBarWidget") !== null)
            Chat.session.status = "hold"
            verify(findChild(widget, "initChatAppBar") !== null)
            tryVerify(function() { return findChild(widget, "chatAppBar") === null })
            verify(findChild(widget, "initBarWidget") !== null)
            compare(findChild(widget, "headerName").text, "Maria Oliveira")
        }

        function test_loadingThenFailureOffersARetry() {
            signInAndLoad()
            verify(Sandbox.fault("/app/operator/session", 500))
            openActive(104)
            const widget = createTemporaryObject(widgetComponent, root)
            const pane = findChild(widget, "loadErrorPane")
            tryVerify(function() { return pane.visible }, 5000)
            compare(findChild(widget, "chatMessageList").visible, false)
            mouseClick(findChild(widget, "retryButton"))
            tryVerify(function() { return Chat.chatLoaded && !pane.visible }, 5000)
            tryCompare(findChild(widget, "chatMessageList"), "count", 8)
        }

        function test_aMessageArrivesLive() {
            signInAndLoad()
            Navigator.clearAndOpen("/")
            const page = createTemporaryObject(dashboardComponent, root, { "width": 1280, "height": 800 })
            tryVerify(function() { return MainPage.realtime !== null && MainPage.realtime.isConnected }, 5000)
            openActive(109)
            tryVerify(function() { return Chat.chatLoaded && !Chat.isLoading }, 5000)
            const list = findChild(page, "chatMessageList")
            tryCompare(list, "count", 5)
            const event = { "message": support.messageJson({ "id": 95001, "chat_session_id": 109, "from": "costumer",
                                                     "message": "Chegou agora *mesmo*", "created_at": "2024-03-05T10:00:00" }) }
            // Sent again until the channel's subscription has gone through (a repeat that arrives
            // is not added twice); one at a time, so none is left in flight afterwards.
            for (let attempt = 0; attempt < 20 && list.count < 6; ++attempt) {
                verify(Sandbox.emitEvent("private-user.7", "NewActiveMessageEvent", event))
                for (let i = 0; i < 10 && list.count < 6; ++i)
                    wait(50)
            }
            compare(list.count, 6)
            const row = support.rowOf(list, 95001)
            verify(row !== null)
            // shown at the time it reached this client, under today's separator, at the end
            const now = new Date()
            compare(support.separatorDays(list).pop(), now.getDate() + "/" + (now.getMonth() + 1) + "/" + now.getFullYear())
            compare(list.model.messageAt(list.count - 1).id, 95001)
            verify(findChild(row, "messageText").text.indexOf("<strong>mesmo</strong>") >= 0)
            tryVerify(function() { return list.atYEnd })
        }
    }
}
