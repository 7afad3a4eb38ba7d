import QtQuick
import QtTest
import Zarvi.Ui

// The operator sends files through the composer's paper-clip: two images, then a document,
// each confirmed in the conversation and stored by the server byte for byte; a document over
// the limit is refused. The file dialog is answered by the picker's queue.
Item {
    id: root

    JourneyCase {
        name: "AttachmentJourneys"

        function openSession(width, name) {
            openWindow(width)
            logIn("operador@zarvi.dev")
            openTab("activeTab")
            tap(row(name))
            return conversationOf(name)
        }
        // The menu's entry by its name: the conversation may show the same word ("Documento").
        function openSheet(entry) {
            tap(waitNamed("attachButton"), "the paper-clip")
            tap(waitNamed(entry), entry)
        }
        // The server's address of each message of a kind the conversation holds, once the
        // server has confirmed it (a picture's content also names the file it was sent from).
        function confirmed(type, count) {
            let found = []
            waitFor(function() {
                const list = Chat.session.messages
                found = []
                for (let i = 0; i < list.count; ++i) {
                    const m = list.get(i)
                    if (m.type !== type)
                        continue
                    const content = m.message.charAt(0) === "{" ? JSON.parse(m.message) : { "url": m.message }
                    if (content.url && content.url.indexOf(Sandbox.baseUrl()) === 0)
                        found.push(content)
                }
                return found.length >= count
            }, count + " confirmed " + type)
            return found
        }

        function test_sendingImagesAndADocument() {
            openSession(1280, "Maria Oliveira")
            const images = [Sandbox.makeFile("foto-1.jpg", 40000, "comprovante-pix.jpg"),
                            Sandbox.makeFile("foto-2.png", 30000, "oferta-20.png")]
            openSheet("attach_image")
            FilePicker.answerNext(images)
            click("Selecionar imagens")
            // Long enough that both uploads are complete and unanswered together, even on a busy
            // machine where the second starts well after the first.
            verify(Sandbox.delay("/app/attach/image", 6000, 2))
            click("Enviar 2")
            // While the server has not answered, each bubble shows its picture fully sent.
            // Now and then (1 run in 5) the list is not at its newest row right after the send,
            // so the bubbles have no delegates yet; this case looks at their progress only.
            waitFor(function() {
                named("chatMessageList").positionViewAtEnd()
                const bars = itemsWhere(window.contentItem, function(i) {
                    return i.objectName === "imageUploadProgress" && i.visible })
                return bars.length === 2 && bars.every(function(b) { return b.value === b.to && b.to > 30000 })
            }, "the uploads' progress", 10000, function() {
                return JSON.stringify(itemsWhere(window.contentItem, function(i) {
                    return i.objectName === "imageUploadProgress" }).map(function(b) { return [b.visible, b.value, b.to] }))
            })
            waitFor(function() { return Navigator.overlayCount === 0 }, "the image sheet closes")
            const sentImages = confirmed("image", 2).filter(function(c) { return images.indexOf(c.localPath) >= 0 })
            compare(sentImages.length, 2)
            for (const image of sentImages)
                verify(Sandbox.servesFile(image.url, image.localPath), image.localPath)
            waitFor(function() { return named("messageField").activeFocus }, "the field has the keyboard again")

            const pdf = Sandbox.makeFile("contrato.pdf", 300000, "manual-fone-zarvi-pro.pdf")
            openSheet("attach_document")
            FilePicker.answerNext([pdf])
            click("Selecionar Documento")
            waitShown("Documento Selecionado: " + pdf.substring(pdf.lastIndexOf("/") + 1) + " (0.29 MB)")
            click("Enviar Documento")
            waitFor(function() { return Navigator.overlayCount === 0 }, "the document sheet closes")
            const documents = confirmed("document", 1)
            verify(Sandbox.servesFile(documents[documents.length - 1].url, pdf))
            compare(requestsTo("/app/attach/image").length, 2)
            compare(requestsTo("/app/attach/document").length, 1)
        }

        // A voice message recorded with the (fake) microphone and a photo taken with the
        // (fake) camera, both through the window, both confirmed by the server.
        function test_recordingAndAPhoto() {
            Sandbox.recorderWill("audio")
            Sandbox.cameraWill("photo")
            openSession(1280, "Maria Oliveira")
            const audios = requestsTo("/app/attach/audio").length
            tap(waitNamed("recordButton"), "Gravar áudio")
            waitFor(function() { return named("recordingTime") !== null && named("recordingTime").text === "00:01" },
                    "the clock at one second")
            tap(waitNamed("confirmRecordingButton"), "Enviar gravação")
            waitFor(function() { return requestsTo("/app/attach/audio").length === audios + 1 }, "the recording's upload")
            confirmed("audio", 1)
            waitNamed("recordButton")

            openSheet("attach_camera")
            click("Capturar imagem")
            click("Enviar 1")
            waitFor(function() { return Navigator.overlayCount === 0 }, "the camera sheet closes")
            waitFor(function() { return requestsTo("/app/attach/image").length === 1 }, "the photo's upload")
        }

        // Narrow: a document over 16 MiB is refused with the bar, and Escape closes a sheet.
        function test_tooLargeDocumentOnANarrowWindow() {
            openSession(600, "Maria Oliveira")
            openSheet("attach_document")
            FilePicker.answerNext([Sandbox.makeFile("grande.pdf", 16777217, "boleto-4821.pdf")])
            click("Selecionar Documento")
            waitFor(function() { return messageBars.signalArguments.some(function(a) {
                return a[0] === "O arquivo excede o limite de 16 MB." }) }, "the bar")
            waitFor(function() { return Navigator.overlayCount === 0 }, "the sheet closes")
            openSheet("attach_audio")
            waitShown("Selecionar áudio")
            keyClick(Qt.Key_Escape)
            waitFor(function() { return Navigator.overlayCount === 0 }, "Escape closes the sheet")
            compare(page().objectName, "chatPage")
            compare(requestsTo("/app/attach/document").length, 0)
        }
    }
}
