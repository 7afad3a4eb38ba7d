import QtQuick
import QtQuick.Controls
import QtTest
import Zarvi.Ui

// The composer's attachments against the sandbox: the menu and the sheets it opens (audio,
// document, images), their limits, counts, double presses, progress and failures, with the
// file dialog answered by the picker's queue.
Item {
    id: root
    width: 900
    height: 700

    Component { id: composerComponent; InputBarWidget { width: root.width; anchors.bottom: parent.bottom } }
    Component { id: chatComponent; ChatWidget { width: root.width; height: root.height } }
    Component { id: menuComponent; AttachmentMenu {} }
    Component { id: audioComponent; AudioAttach {} }
    Component { id: documentComponent; DocumentSelector {} }
    Component { id: imageComponent; ImageSelector {} }

    SignalSpy { id: bars; target: Shell; signalName: "messageBarRequested" }
    SignalSpy { id: opened; target: Navigator; signalName: "overlayOpened" }
    SignalSpy { id: progress; target: Chat; signalName: "uploadProgress" }
    SignalSpy { id: picking; target: FilePicker; signalName: "pickingChanged" }

    // The window's part: each sheet the navigator opens is made and shown, and goes with its overlay.
    property var shown: ({})
    property int closing: 0
    Connections {
        target: Navigator
        function onOverlayOpened(id, kind, name, properties) {
            const component = { "attachmentMenu": menuComponent, "audioAttach": audioComponent,
                                "documentSelector": documentComponent, "imageSelector": imageComponent }[name]
            if (!component)
                return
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
        name: "Attachments"
        when: windowShown

        property var composer: null

        function requestsTo(path) {
            return Sandbox.requests().filter(function(r) { return r.path === path })
        }
        function sheetNamed(name) {
            for (const id in root.shown)
                if (root.shown[id].objectName === name)
                    return root.shown[id]
            return null
        }
        // Opens a sheet from the composer's menu, as the operator does.
        function openSheet(entry, sheetName) {
            mouseClick(findChild(composer, "attachButton"))
            const menu = sheetNamed("attachmentMenu")
            verify(menu)
            tryCompare(menu, "opened", true)
            press(findChild(menu.contentItem, entry))
            tryVerify(function() { return sheetNamed(sheetName) !== null && sheetNamed(sheetName).opened }, 3000)
            tryVerify(function() { return sheetNamed("attachmentMenu") === null }, 3000)
            return sheetNamed(sheetName)
        }
        function pick(sheet, button, paths) {
            FilePicker.answerNext(paths)
            picking.clear()
            press(findChild(sheet.contentItem, button))
            tryCompare(picking, "count", 2) // the button was hit: the dialog opened and answered
            verify(!FilePicker.picking)
        }
        function lastBar() { return bars.signalArguments[bars.count - 1] }
        // Clicks once every layout above the item has placed it and it stands still: a sheet
        // grows when its grid or buttons appear, and a click aimed before that lands on another
        // control (here, "Selecionar imagens", which opens a real dialog).
        function press(item) {
            verify(item, "nothing to press")
            for (let p = item; p; p = p.parent)
                waitForItemPolished(p)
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

        function init() {
            verify(Sandbox.reset())
            Navigator.closeAllOverlays()
            Chat.desktopLayout = true
            Chat.resetChat()
            verify(Sandbox.signIn("operador@zarvi.dev"))
            ActiveSessions.loadActiveSessions(true)
            tryVerify(function() { return ActiveSessions.sessionsLoaded }, 5000)
            Chat.loadChat(101)
            tryVerify(function() { return Chat.chatLoaded && !Chat.isLoading && Chat.session.id === 101 }, 5000)
            composer = createTemporaryObject(composerComponent, root)
            bars.clear()
            opened.clear()
            progress.clear()
        }
        function cleanup() {
            // A click that missed its target may have opened a real dialog; cancel it so the
            // next case starts clean, and fail this one where it happened.
            const strayDialog = FilePicker.picking
            if (strayDialog)
                FilePicker.deliver([])
            verify(!strayDialog, "a file dialog was left open")
            Navigator.closeAllOverlays()
            tryCompare(root, "closing", 0) // no modal layer left over the next test
        }

        // The menu's entries in order; each opens its sheet for the open session, and the field
        // has the keyboard again when the last sheet closes, whichever way.
        function test_menuOpensSheetsAndGivesTheFocusBack() {
            mouseClick(findChild(composer, "attachButton"))
            const menu = sheetNamed("attachmentMenu")
            tryCompare(menu, "opened", true)
            compare(opened.signalArguments[0][3].sessionId, 101)
            compare(menu.entries.map(function(e) { return e.label }), ["Áudio", "Localização", "Contato", "Documento", "Imagem", "Modelos de mensagem", "Câmera"])
            press(findChild(menu.contentItem, "attach_document"))
            tryVerify(function() { return sheetNamed("documentSelector") !== null }, 3000)
            compare(sheetNamed("documentSelector").sessionId, 101)
            verify(!findChild(composer, "messageField").activeFocus)
            keyClick(Qt.Key_Escape)
            tryVerify(function() { return Navigator.overlayCount === 0 }, 3000)
            tryCompare(findChild(composer, "messageField"), "activeFocus", true)

            openSheet("attach_image", "imageSelector")
            Navigator.back()
            tryCompare(findChild(composer, "messageField"), "activeFocus", true)
        }

        // Images over 16 MiB are left out silently; exactly 16 MiB is taken. Removing the last
        // one leaves only the picker's entry.
        function test_imageLimitsAndRemoval() {
            const sheet = openSheet("attach_image", "imageSelector")
            verify(!findChild(sheet.contentItem, "imageGrid").visible)
            pick(sheet, "pickImages", [
                Sandbox.makeFile("a.jpg", 2000, "comprovante-pix.jpg"),
                Sandbox.makeFile("b.jpg", 16777216, "comprovante-pix.jpg"),
                Sandbox.makeFile("c.jpg", 16777217, "comprovante-pix.jpg"),
                Sandbox.makeFile("d.png", 3000, "oferta-20.png"),
                Sandbox.makeFile("e.jpg", 4000, "caixa-amassada.jpg")])
            compare(sheet.paths.length, 4)
            compare(findChild(sheet.contentItem, "sendImagesButton").text, "Enviar 4")
            verify(findChild(sheet.contentItem, "imageGrid").visible)
            pick(sheet, "pickMoreImages", [])  // a cancelled dialog changes nothing
            compare(sheet.paths.length, 4)
            for (let left = sheet.paths.length; left > 0; --left) {
                const grid = findChild(sheet.contentItem, "imageGrid")
                tryVerify(function() { return grid.count === left && grid.itemAtIndex(0) !== null })
                // The sheet grows when the grid appears: click only once the layout has placed it.
                waitForItemPolished(sheet.contentItem)
                waitForItemPolished(grid)
                press(findChild(grid.itemAtIndex(0), "removeImage"))
                tryCompare(sheet.paths, "length", left - 1)
            }
            verify(!findChild(sheet.contentItem, "imageGrid").visible)
            verify(!findChild(sheet.contentItem, "sendImagesButton").visible)
            verify(findChild(sheet.contentItem, "pickImages").visible)
        }

        // One send for a double press; an image added while it runs stays for the next send,
        // and the sheet closes once nothing is left.
        function test_imagesSentOnceAndLateOnesKept() {
            const sheet = openSheet("attach_image", "imageSelector")
            pick(sheet, "pickImages", [Sandbox.makeFile("a.jpg", 3000, "comprovante-pix.jpg"),
                                       Sandbox.makeFile("b.jpg", 3000, "comprovante-pix.jpg")])
            verify(Sandbox.delay("/app/attach/image", 800, 2))
            const send = findChild(sheet.contentItem, "sendImagesButton")
            press(send)
            mouseClick(send) // the double press: at once, where the first one landed
            compare(send.text, "Enviando...")
            verify(!send.enabled)
            verify(!findChild(sheet.contentItem, "pickMoreImages").enabled)
            // Dropped or pasted meanwhile: the sheet takes it beside the running send.
            sheet.add([FilePicker.describe(Sandbox.makeFile("late.jpg", 3000, "comprovante-pix.jpg"))])
            tryCompare(send, "text", "Enviar 1", 10000)
            compare(requestsTo("/app/attach/image").length, 2)
            verify(sheet.opened)
            compare(sheet.paths.length, 1)
            verify(sheet.paths[0].indexOf("late.jpg") > 0)
            press(send)
            tryVerify(function() { return sheetNamed("imageSelector") === null }, 10000)
            compare(requestsTo("/app/attach/image").length, 3)
        }

        function test_documentChoice_data() {
            return [
                { tag: "1.25 MB", bytes: 1310720, shown: "Documento Selecionado: %1 (1.25 MB)" },
                { tag: "exactly 16 MiB", bytes: 16777216, shown: "Documento Selecionado: %1 (16.00 MB)" },
                { tag: "one byte over", bytes: 16777217, shown: "" }
            ]
        }

        // The size is shown in MB with two decimals; a file over the limit is refused with a
        // one-second bar and closes the sheet.
        function test_documentChoice(data) {
            const sheet = openSheet("attach_document", "documentSelector")
            const path = Sandbox.makeFile("manual.pdf", data.bytes, "manual-fone-zarvi-pro.pdf")
            const name = path.substring(path.lastIndexOf("/") + 1)
            pick(sheet, "pickDocument", [path])
            if (data.shown === "") {
                compare(lastBar()[0], "O arquivo excede o limite de 16 MB.")
                compare(lastBar()[2], 1000)
                tryVerify(function() { return sheetNamed("documentSelector") === null }, 3000)
                return
            }
            compare(findChild(sheet.contentItem, "documentChosen").text, data.shown.arg(name))
            pick(sheet, "pickDocument", [])  // cancelling keeps the choice
            compare(sheet.filePath, path)
            verify(findChild(sheet.contentItem, "sendDocumentButton").visible)
        }

        // A press sends once, with its progress shown, and closes the sheet; a refused upload
        // closes it too, with the error's bar, and the file waits in the conversation as a failed
        // bubble whose retry sends it.
        function test_documentSendSuccessThenFailure() {
            const sheet = openSheet("attach_document", "documentSelector")
            const path = Sandbox.makeFile("boleto.pdf", 2 * 1048576, "boleto-4821.pdf")
            pick(sheet, "pickDocument", [path])
            verify(Sandbox.delay("/app/attach/document", 600))
            const send = findChild(sheet.contentItem, "sendDocumentButton")
            press(send)
            mouseClick(send) // the double press: at once, where the first one landed
            verify(!send.enabled)
            verify(findChild(sheet.contentItem, "uploadProgressBar").visible)
            tryVerify(function() { return sheetNamed("documentSelector") === null }, 10000)
            compare(requestsTo("/app/attach/document").length, 1)
            const reports = progress.signalArguments.filter(function(a) { return a[0] === path })
            verify(reports.length > 0)
            const last = reports[reports.length - 1]
            compare(last[1], last[2])
            verify(last[2] > 2 * 1048576)
            const sent = Chat.session.messages.get(Chat.session.messages.count - 1)
            compare(sent.type, "document")
            verify(sent.id > 0)

            // Refused: the sheet closes and the file waits in the conversation, failed, for its retry.
            const again = openSheet("attach_document", "documentSelector")
            pick(again, "pickDocument", [path])
            verify(Sandbox.fault("/app/attach/document", 500))
            press(findChild(again.contentItem, "sendDocumentButton"))
            tryVerify(function() { return bars.count === 1 }, 5000)
            verify(lastBar()[0].indexOf("Erro ao enviar documento: ") === 0)
            tryVerify(function() { return sheetNamed("documentSelector") === null }, 5000)
            const failed = Chat.session.messages.get(Chat.session.messages.count - 1)
            compare(failed.status, "-1")
            verify(failed.message.indexOf("boleto") >= 0)
            verify(Chat.retrySend(failed))
            tryVerify(function() {
                const m = Chat.session.messages.get(Chat.session.messages.count - 1)
                return m.type === "document" && m.id > 0
            }, 10000)
            compare(requestsTo("/app/attach/document").length, 3)
        }

        // Ctrl+V with a picture on the clipboard opens the image sheet with it, written to a
        // temporary file that is gone once sent; text still pastes as text.
        function test_pastedImage() {
            const field = findChild(composer, "messageField")
            field.forceActiveFocus()
            verify(Links.copyToClipboard("só texto"))
            keyClick(Qt.Key_V, Qt.ControlModifier)
            compare(field.text, "só texto")
            compare(Navigator.overlayCount, 0)

            verify(Sandbox.copyImage("oferta-20.png"))
            keyClick(Qt.Key_V, Qt.ControlModifier)
            tryVerify(function() { return sheetNamed("imageSelector") !== null }, 3000)
            const sheet = sheetNamed("imageSelector")
            compare(sheet.paths.length, 1)
            const pasted = sheet.paths[0]
            verify(Sandbox.fileExists(pasted))
            compare(field.text, "só texto")
            press(findChild(sheet.contentItem, "sendImagesButton"))
            tryVerify(function() { return sheetNamed("imageSelector") === null }, 10000)
            compare(requestsTo("/app/attach/image").length, 1)
            verify(!Sandbox.fileExists(pasted))
        }

        // Dropped files open the sheet of their kind: every image, else the first document.
        function test_droppedFiles() {
            const view = createTemporaryObject(chatComponent, root)
            const image = Sandbox.makeFile("a.jpg", 3000, "comprovante-pix.jpg")
            const pdf = Sandbox.makeFile("b.pdf", 3000, "boleto-4821.pdf")
            verify(!view.attachDropped(["file://" + Sandbox.makeFile("c.exe", 10)]))
            verify(view.attachDropped(["file://" + pdf, "file://" + image, "file://" + image]))
            tryVerify(function() { return sheetNamed("imageSelector") !== null }, 3000)
            compare(sheetNamed("imageSelector").paths.length, 2)
            Navigator.closeAllOverlays()
            tryCompare(root, "closing", 0)
            verify(view.attachDropped(["file://" + pdf]))
            tryVerify(function() { return sheetNamed("documentSelector") !== null }, 3000)
            tryVerify(function() { return sheetNamed("documentSelector").filePath === pdf })
        }

        function test_audioSheet() {
            const sheet = openSheet("attach_audio", "audioAttach")
            verify(!findChild(sheet.contentItem, "sendAudioButton").visible)
            const path = Sandbox.makeFile("recado.mp3", 20000, "audio-operador.mp3")
            pick(sheet, "pickAudio", [path])
            compare(findChild(sheet.contentItem, "audioName").text, path.substring(path.lastIndexOf("/") + 1))
            verify(Sandbox.fault("/app/attach/audio", 500))
            press(findChild(sheet.contentItem, "sendAudioButton"))
            tryVerify(function() { return bars.count === 1 }, 5000)
            verify(lastBar()[0].indexOf("Erro ao enviar áudio: ") === 0)
            tryVerify(function() { return sheetNamed("audioAttach") === null }, 5000)
            const failed = Chat.session.messages.get(Chat.session.messages.count - 1)
            compare(failed.status, "-1")
            verify(failed.message.indexOf("recado") >= 0)
            verify(Chat.retrySend(failed))
            tryVerify(function() {
                const m = Chat.session.messages.get(Chat.session.messages.count - 1)
                return m.type === "audio" && m.id > 0
            }, 10000)
            compare(requestsTo("/app/attach/audio").length, 2)
        }
    }
}
