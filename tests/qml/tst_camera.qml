import QtQuick
import QtQuick.Controls
import QtTest
import Zarvi.Ui

// The camera sheet against the sandbox with the test host's fake camera: no camera, photos in
// one row, removal, a cancelled or failed camera, one send for a double press, photos taken
// during a send kept for the next, and failed uploads.
Item {
    id: root
    width: 900
    height: 700

    Component { id: composerComponent; InputBarWidget { width: root.width; anchors.bottom: parent.bottom } }
    Component { id: menuComponent; AttachmentMenu {} }
    Component { id: cameraComponent; CameraWidget {} }

    SignalSpy { id: bars; target: Shell; signalName: "messageBarRequested" }

    // The window's part: each sheet the navigator opens is made and shown, and goes with its overlay.
    property var shown: ({})
    property int closing: 0
    Connections {
        target: Navigator
        function onOverlayOpened(id, kind, name, properties) {
            const component = { "attachmentMenu": menuComponent, "cameraWidget": cameraComponent }[name]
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
            if (!popup.visible) {
                popup.destroy()
                return
            }
            root.closing += 1
            popup.closed.connect(function() {
                root.closing -= 1
                popup.destroy()
            })
            popup.close()
        }
    }

    TestCase {
        name: "Camera"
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
        function openCamera() {
            mouseClick(findChild(composer, "attachButton"))
            const menu = sheetNamed("attachmentMenu")
            verify(menu)
            tryCompare(menu, "opened", true)
            mouseClick(findChild(menu.contentItem, "attach_camera"))
            tryVerify(function() { return sheetNamed("cameraWidget") !== null && sheetNamed("cameraWidget").opened }, 3000)
            tryVerify(function() { return sheetNamed("attachmentMenu") === null }, 3000)
            const sheet = sheetNamed("cameraWidget")
            compare(sheet.sessionId, 101)
            return sheet
        }
        // Presses a button of the sheet and waits for the camera to answer.
        function press(sheet, name) {
            const button = findChild(sheet.contentItem, name)
            verify(button.visible && button.enabled, name)
            mouseClick(button)
            tryVerify(function() { return button.enabled }, 3000)
        }
        function photoRow(sheet) { return findChild(sheet.contentItem, "photoRow") }
        // Image messages of the open conversation with that status.
        function imagesWithStatus(status) {
            const messages = Chat.session.messages
            const out = []
            for (let i = 0; i < messages.count; ++i) {
                const m = messages.get(i)
                if (m.type === "image" && m.status === status)
                    out.push(m)
            }
            return out
        }

        function init() {
            verify(Sandbox.reset())
            Sandbox.cameraWill("photo")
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
        }
        function cleanup() {
            Sandbox.cameraWill("photo")
            Navigator.closeAllOverlays()
            tryCompare(root, "closing", 0)
        }

        // Without a camera the sheet says so; pressing the entry takes nothing and breaks nothing.
        function test_noCamera() {
            Sandbox.cameraWill("none")
            const sheet = openCamera()
            const message = findChild(sheet.contentItem, "noCamera")
            verify(message.visible)
            compare(message.text, "Nenhuma câmera encontrada.")
            mouseClick(findChild(sheet.contentItem, "capturePhoto"))
            compare(sheet.paths.length, 0)
            verify(!photoRow(sheet).visible)
            compare(bars.count, 0)
            verify(sheet.opened)
        }

        // Two photos in one row of 160 by 220 cells 8 apart; removing one, then the other,
        // leaves the entry alone again.
        function test_photosInOneRowAndRemoval() {
            const sheet = openCamera()
            verify(!findChild(sheet.contentItem, "noCamera").visible)
            verify(!photoRow(sheet).visible)
            press(sheet, "capturePhoto")
            press(sheet, "captureAnother")
            compare(sheet.paths.length, 2)
            compare(findChild(sheet.contentItem, "sendPhotosButton").text, "Enviar 2")
            const row = photoRow(sheet)
            verify(row.visible)
            tryCompare(row, "height", 220)
            tryVerify(function() { return row.count === 2 && row.itemAtIndex(1) !== null })
            const first = row.itemAtIndex(0), second = row.itemAtIndex(1)
            compare(first.width, 160)
            compare(first.height, 220)
            compare(second.x - (first.x + first.width), 8)
            compare(first.y, second.y)
            for (const cell of [first, second]) {
                const picture = findChild(cell, "photo")
                compare(picture.radius, 10)
                tryCompare(picture, "status", RoundedImage.Ready, 5000)
            }
            const kept = sheet.paths[1]
            mouseClick(findChild(first, "removePhoto"))
            compare(sheet.paths, [kept])
            compare(findChild(sheet.contentItem, "sendPhotosButton").text, "Enviar 1")
            tryVerify(function() { return row.count === 1 && row.itemAtIndex(0) !== null })
            mouseClick(findChild(row.itemAtIndex(0), "removePhoto"))
            verify(!row.visible)
            verify(!findChild(sheet.contentItem, "sendPhotosButton").visible)
            verify(findChild(sheet.contentItem, "capturePhoto").visible)
        }

        function test_cameraWithoutPhoto_data() {
            return [
                { tag: "cancelled", outcome: "cancel", bar: "" },
                { tag: "failed", outcome: "fail", bar: "Erro ao capturar imagem: A câmera está em uso por outro programa." }
            ]
        }
        // A cancelled camera changes nothing; a failing one says why; the photo already taken stays.
        function test_cameraWithoutPhoto(data) {
            const sheet = openCamera()
            press(sheet, "capturePhoto")
            const before = sheet.paths.slice()
            Sandbox.cameraWill(data.outcome)
            if (data.bar !== "")
                ignoreWarning(new RegExp("Erro ao capturar imagem"))
            press(sheet, "captureAnother")
            compare(sheet.paths, before)
            compare(findChild(sheet.contentItem, "sendPhotosButton").text, "Enviar 1")
            if (data.bar === "") {
                compare(bars.count, 0)
            } else {
                compare(bars.count, 1)
                compare(bars.signalArguments[0][0], data.bar)
            }
            verify(sheet.opened)
            compare(requestsTo("/app/attach/image").length, 0)
        }

        // A double press sends once. "Capturar outra" works during the send; its photo is not
        // part of it and stays for the next send, after which the sheet closes.
        function test_sentOnceAndLatePhotoKept() {
            const sheet = openCamera()
            press(sheet, "capturePhoto")
            press(sheet, "captureAnother")
            const sent = sheet.paths.slice()
            verify(Sandbox.delay("/app/attach/image", 800, 2))
            const send = findChild(sheet.contentItem, "sendPhotosButton")
            mouseClick(send)
            mouseClick(send)
            compare(send.text, "Enviando...")
            verify(!send.enabled)
            press(sheet, "captureAnother")
            compare(sheet.paths.length, 3)
            const late = sheet.paths[2]
            verify(sheet.sending)
            tryCompare(send, "text", "Enviar 1", 10000)
            compare(requestsTo("/app/attach/image").length, 2)
            compare(sheet.paths, [late])
            verify(sheet.opened)
            compare(imagesWithStatus("1").map(function(m) { return ImageSender.localPath(m.message) }), sent)
            mouseClick(send)
            tryVerify(function() { return sheetNamed("cameraWidget") === null }, 10000)
            compare(requestsTo("/app/attach/image").length, 3)
            tryVerify(function() { return imagesWithStatus("1").length === 3 }, 5000)
        }

        // Failed uploads do not fail the send: each photo's bubble is marked failed (it offers
        // its own retry), so the sheet is done with them and closes.
        function test_failedUploadsMarkTheirBubbles() {
            const sheet = openCamera()
            press(sheet, "capturePhoto")
            press(sheet, "captureAnother")
            const paths = sheet.paths.slice()
            verify(Sandbox.fault("/app/attach/image", 500, 2))
            ignoreWarning(new RegExp("Falha ao enviar imagem"))
            ignoreWarning(new RegExp("Falha ao enviar imagem"))
            mouseClick(findChild(sheet.contentItem, "sendPhotosButton"))
            tryVerify(function() { return sheetNamed("cameraWidget") === null }, 10000)
            compare(requestsTo("/app/attach/image").length, 2)
            const failed = imagesWithStatus("error")
            compare(failed.map(function(m) { return ImageSender.localPath(m.message) }).sort(), paths.slice().sort())
            compare(bars.count, 0)
        }
    }
}
