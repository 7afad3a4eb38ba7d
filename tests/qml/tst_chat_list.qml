import QtQuick
import QtQuick.Controls
import QtTest
import Zarvi.Ui

// The conversation's message list: days and order, separators, opening at the newest message
// (also when another session replaces the one shown, its rows coming in two steps), rows that
// move or grow, keys and the rows' spoken names.
Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: listComponent
        ChatMessageList { width: 600; height: 2000 }
    }
    Component {
        id: stagedModelComponent
        ChatMessagesModel { firstRows: 3 }
    }
    Component { id: spyComponent; SignalSpy {} }

    ChatTestSupport { id: support }

    TestCase {
        name: "ChatList"
        when: windowShown

        function init() {
            verify(Sandbox.reset())
            Chat.resetChat()
        }

        function cleanupTestCase() {
            Chat.resetChat()
        }

        function test_daysAndOrder_data() {
            return [
                { tag: "no messages: no separator", byTime: false, messages: [], ids: [], days: [] },
                { tag: "a day reads d/M/yyyy", byTime: false,
                  messages: [{ "id": 1, "created_at": "2024-03-05T08:00:00" }], ids: [1], days: ["5/3/2024"] },
                { tag: "23:59 and 00:01 are two days", byTime: false,
                  messages: [{ "id": 2, "created_at": "2025-01-01T00:01:00" }, { "id": 1, "created_at": "2024-12-31T23:59:00" }],
                  ids: [1, 2], days: ["31/12/2024", "1/1/2025"] },
                { tag: "days ascending, then ids", byTime: false,
                  messages: [{ "id": 3, "created_at": "2024-03-05T10:00:00" }, { "id": 9, "created_at": "2024-03-04T10:00:00" },
                             { "id": 1, "created_at": "2024-03-05T11:00:00" }, { "id": 2, "created_at": "2024-03-05T09:00:00" }],
                  ids: [9, 1, 2, 3], days: ["4/3/2024", "5/3/2024"] },
                { tag: "an image being sent comes after its day's messages", byTime: false,
                  messages: [{ "id": 5, "created_at": "2024-03-05T10:00:00" },
                             { "id": 0, "from": "user", "type": "image", "status": "uploading",
                               "message": "{\"localPath\":\"/tmp/foto.png\"}", "created_at": "2024-03-05T10:30:00" },
                             { "id": 6, "created_at": "2024-03-05T09:00:00" }, { "id": 7, "created_at": "2024-03-06T08:00:00" }],
                  ids: [5, 6, 0, 7], days: ["5/3/2024", "6/3/2024"] },
                { tag: "an image that failed stays after them", byTime: false,
                  messages: [{ "id": 0, "from": "user", "type": "image", "status": "error",
                               "message": "{\"localPath\":\"/tmp/foto.png\",\"error\":\"Erro\"}", "created_at": "2024-03-05T10:30:00" },
                             { "id": 9, "created_at": "2024-03-05T10:40:00" }, { "id": 8, "created_at": "2024-03-05T09:00:00" }],
                  ids: [8, 9, 0], days: ["5/3/2024"] },
                { tag: "the page orders a day by time", byTime: true,
                  messages: [{ "id": 3, "created_at": "2024-03-05T10:00:00" }, { "id": 9, "created_at": "2024-03-04T10:00:00" },
                             { "id": 1, "created_at": "2024-03-05T11:00:00" }, { "id": 2, "created_at": "2024-03-05T09:00:00" }],
                  ids: [9, 2, 3, 1], days: ["4/3/2024", "5/3/2024"] }
            ]
        }

        function test_daysAndOrder(data) {
            const list = createTemporaryObject(listComponent, root, { "orderByTime": data.byTime, "session": support.sessionOf(data.messages) })
            verify(list)
            compare(list.count, data.ids.length)
            compare(support.rows(list).map(function(r) { return r.message.id }), data.ids)
            compare(support.separatorDays(list), data.days)
        }

        function test_opensAtTheNewestMessage() {
            const many = []
            for (let i = 1; i <= 60; ++i)
                many.push({ "id": i, "message": "mensagem " + i, "created_at": "2024-03-05T10:" + (i <= 10 ? "0" : "") + (i - 1) + ":00" })
            const list = createTemporaryObject(listComponent, root, { "height": 300, "session": support.sessionOf(many) })
            tryVerify(function() { return list.atYEnd })
            compare(list.currentIndex, 59)
            const last = support.rowOf(list, 60)
            verify(last !== null)
            verify(last.y + last.height <= list.contentY + list.height + 1)
            // the day of the rows at the top stays pinned there, over the rows
            const pinned = support.itemsUnder(list.contentItem, "chatGroupSeparator").filter(function(s) {
                return s.visible && Math.abs(s.y - list.contentY) < 1
            })
            compare(pinned.length, 1)
            compare(pinned[0].day, "5/3/2024")
        }

        // Each separator in sight names the day of the row under it, also after the view
        // reuses separators while scrolling between days.
        function test_separatorsFollowTheirDays() {
            const many = []
            for (let i = 1; i <= 40; ++i) {
                const day = i <= 14 ? "03" : i <= 27 ? "04" : "05"
                many.push({ "id": i, "message": "mensagem " + i, "created_at": "2024-03-" + day + "T10:" + (i < 10 ? "0" : "") + i + ":00" })
            }
            const list = createTemporaryObject(listComponent, root, { "height": 300, "session": support.sessionOf(many) })
            tryVerify(function() { return list.atYEnd })
            const check = function() {
                list.forceLayout()
                const all = support.rows(list)
                support.itemsUnder(list.contentItem, "chatGroupSeparator").forEach(function(s) {
                    if (!s.visible || s.y + s.height < list.contentY || s.y > list.contentY + list.height)
                        return
                    const below = all.filter(function(r) { return r.y >= s.y + s.height - 1 })
                    verify(below.length > 0)
                    compare(s.day, list.model.dayAt(list.indexAt(0, below[0].y + 1)))
                })
            }
            check()
            for (let index = list.count - 1; index >= 0; index -= 3) {
                list.positionViewAtIndex(index, ListView.Beginning)
                check()
            }
            list.positionViewAtEnd()
            check()
        }

        function test_anotherSessionOpensAtItsNewestMessage() {
            const many = []
            for (let i = 1; i <= 60; ++i)
                many.push({ "id": i, "message": "mensagem " + i })
            const list = createTemporaryObject(listComponent, root, { "height": 300,
                "session": support.sessionOf([{ "id": 1 }, { "id": 2 }, { "id": 3 }]) })
            tryVerify(function() { return list.atYEnd })
            compare(list.currentIndex, 2)
            list.session = support.sessionOf(many, { "id": 901 })
            tryVerify(function() { return list.count === 60 && list.atYEnd })
            tryCompare(list, "currentIndex", 59)
            const last = support.rowOf(list, 60)
            verify(last !== null)
            verify(last.y + last.height <= list.contentY + list.height + 1)
        }

        // A new session's rows may come in two steps, the newest first: the model then holds
        // the older ones back until they are asked for, and loses or reorders none.
        function test_rowsHeldBackComeInAboveTheNewest() {
            const many = []
            for (let i = 1; i <= 8; ++i)
                many.push({ "id": i, "message": "mensagem " + i, "created_at": "2024-03-0" + (i <= 4 ? "4" : "5") + "T10:0" + i + ":00" })
            const model = createTemporaryObject(stagedModelComponent, root)
            const ids = function() {
                const out = []
                for (let i = 0; i < model.count; ++i)
                    out.push(model.messageAt(i).id)
                return out
            }
            const replaced = createTemporaryObject(spyComponent, root, { "target": model, "signalName": "replaced" })
            model.session = support.sessionOf(many)
            compare(replaced.count, 1)
            compare(ids(), [6, 7, 8])
            compare(model.dayAt(0), "5/3/2024")
            compare(model.rowOfMessageId(2), -1)
            model.showAll()
            compare(ids(), [1, 2, 3, 4, 5, 6, 7, 8])
            compare(model.dayAt(0), "4/3/2024")
            model.showAll()
            compare(model.count, 8)

            // another session while rows are still held back; a quote of a held-back message
            // brings them in first
            model.session = support.sessionOf(many.slice(0, 6), { "id": 901 })
            compare(ids(), [4, 5, 6])
            compare(model.rowOfSessionRow(0), 0)
            compare(ids(), [1, 2, 3, 4, 5, 6])
        }

        function test_aMessageWhoseTimeChangesMoves_data() {
            return [ { tag: "by id", byTime: false }, { tag: "by time", byTime: true } ]
        }

        // A message given another time (a sent one takes its arrival time) moves to its day,
        // and shows once.
        function test_aMessageWhoseTimeChangesMoves(data) {
            const session = support.sessionOf([{ "id": 1, "created_at": "2024-03-04T10:00:00" }, { "id": 2, "created_at": "2024-03-04T11:00:00" },
                                       { "id": 3, "created_at": "2024-03-05T09:00:00" }])
            const list = createTemporaryObject(listComponent, root, { "height": 600, "session": session, "orderByTime": data.byTime })
            const ids = function() {
                const out = []
                for (let i = 0; i < list.count; ++i)
                    out.push(list.model.messageAt(i).id)
                return out
            }
            compare(ids(), [1, 2, 3])
            list.model.messageAt(0).createdAt = new Date(2024, 2, 6, 8, 0)
            compare(ids(), [2, 3, 1])
            compare(list.model.dayAt(2), "6/3/2024")
            compare(support.separatorDays(list), ["4/3/2024", "5/3/2024", "6/3/2024"])
            // Each row's item shows its own message (the moved row's old item goes to the
            // reuse pool, culled).
            tryVerify(function() {
                const shown = []
                for (let i = 0; i < list.count; ++i)
                    shown.push(list.itemAtIndex(i) ? list.itemAtIndex(i).message.id : -1)
                return JSON.stringify(shown) === JSON.stringify([2, 3, 1])
            }, 2000)
        }

        // The operator's picture being sent shows under today's messages while it uploads and
        // after it failed, not above them: it has no id (0) until the server confirms it.
        function test_anImageBeingSentShowsLast() {
            verify(Sandbox.signIn("operador@zarvi.dev"))
            Chat.loadChat(101)
            tryVerify(function() { return Chat.session && Chat.session.id === 101 && !Chat.isLoading }, 5000)
            // a message of today, confirmed by the server
            Chat.submitMessage("Já envio a foto")
            const messages = Chat.session.messages
            tryVerify(function() {
                const last = messages.get(messages.count - 1)
                return last.message.indexOf("Já envio a foto") >= 0 && last.id > 0
            }, 5000)
            const sent = messages.get(messages.count - 1)
            const list = createTemporaryObject(listComponent, root, { "height": 600, "session": Chat.session })
            compare(list.model.messageAt(list.count - 1), sent)

            verify(Sandbox.fault("/app/attach/image", 500, 1))
            ignoreWarning(new RegExp("Falha ao enviar imagem"))
            ImageSender.startSendImages([Qt.resolvedUrl("data/picture.png").toString().replace(/^file:\/\//, "")], 101)
            const image = list.model.messageAt(list.count - 1)
            compare(image.status, "uploading")
            compare(image.id, 0)
            compare(list.model.messageAt(list.count - 2), sent)
            tryCompare(image, "status", "error", 5000)
            compare(list.model.messageAt(list.count - 1), image)
            compare(list.model.messageAt(list.count - 2), sent)
            Chat.resetChat()
        }

        function test_staysAtTheEndWhileRowsGrow() {
            const many = []
            for (let i = 1; i <= 30; ++i)
                many.push({ "id": i, "message": "mensagem " + i })
            const list = createTemporaryObject(listComponent, root, { "height": 300, "session": support.sessionOf(many) })
            tryVerify(function() { return list.atYEnd })
            // a row that grows after the list opened (a picture that loads, a preview that arrives)
            list.model.messageAt(29).message = new Array(40).join("uma linha que cresce ") + "\nfim"
            list.model.messageAt(28).message = new Array(40).join("outra linha que cresce ")
            tryVerify(function() { return list.atYEnd && list.contentHeight > 30 * 40 })
            const last = support.rowOf(list, 30)
            verify(last.y + last.height <= list.contentY + list.height + 1)
        }

        function test_arrowKeysMoveThroughTheMessages() {
            const list = createTemporaryObject(listComponent, root, { "height": 300,
                "session": support.sessionOf([{ "id": 1 }, { "id": 2 }, { "id": 3 }]) })
            verify(list.activeFocusOnTab)
            list.forceActiveFocus()
            compare(list.currentIndex, 2)
            keyClick(Qt.Key_Up)
            compare(list.currentIndex, 1)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Down)
            compare(list.currentIndex, 1)
            compare(list.Accessible.name, "Mensagens")
        }

        // What a screen reader says of a row: who, when, and the message in words.
        function test_rowsReadAloud() {
            const list = createTemporaryObject(listComponent, root, { "height": 600, "session": support.sessionOf([
                { "id": 1, "from": "costumer", "message": "Olá, *bom dia*!", "created_at": "2024-03-05T10:01:00" },
                { "id": 2, "from": "user", "type": "link", "created_at": "2024-03-05T10:02:00",
                  "message": "{\"message\":\"Veja a oferta\",\"url\":\"http://127.0.0.1:9/p\"}" },
                { "id": 3, "from": "costumer", "type": "sticker", "message": "http://127.0.0.1:9/s.webp", "created_at": "2024-03-05T10:03:00" },
                { "id": 4, "from": "costumer", "status": "5", "message": "apagada", "created_at": "2024-03-05T10:04:00" }
            ]) })
            tryVerify(function() { return support.rows(list).length === 4 })
            compare(support.rows(list).map(function(r) { return r.Accessible.name }), [
                "Cliente, 10:01: Olá, *bom dia*!",
                "Operador, 10:02: Veja a oferta - http://127.0.0.1:9/p",
                "Cliente, 10:03: Figurinha",
                "Cliente, 10:04: Mensagem apagada."
            ])
        }
    }
}
