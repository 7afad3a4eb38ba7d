import QtQuick
import QtQuick.Controls
import QtTest
import Zarvi.Ui

// The message content views: image bubble (with the real image sender for a failed upload),
// audio and video players against the sandbox's media, document, sticker, location, contact
// cards, the deleted and edited marks, a link's preview in a reused view, the quote of a link
// and the reactions' emoji.
Item {
    id: root
    width: 800
    height: 900

    readonly property string pictureUrl: Qt.resolvedUrl("data/picture.png").toString()
    readonly property string picturePath: decodeURIComponent(pictureUrl.replace(/^file:\/\//, ""))
    // A file that exists but was never picked to send: a server naming it shows nothing.
    readonly property string unpickedPath: decodeURIComponent(Qt.resolvedUrl("data/make_fixtures.py").toString().replace(/^file:\/\//, ""))

    Component { id: imageComponent; ImageBubble {} }
    Component { id: roundedComponent; RoundedImage { width: 200; height: 200; fillMode: RoundedImage.Fit } }
    Component { id: audioComponent; AudioMessageWidget {} }
    Component { id: videoComponent; VideoMessageWidget {} }
    Component { id: documentComponent; DocumentMessageWidget {} }
    Component { id: stickerComponent; StickerMessageWidget {} }
    Component { id: locationComponent; LocationMessageWidget {} }
    Component { id: contactComponent; ContactMessageWidget {} }
    Component { id: systemContactComponent; SystemContactWidget {} }
    Component { id: deletedComponent; DeletedMessageWidget {} }
    Component { id: editedComponent; EditedMessageWidget {} }
    Component { id: linkComponent; LinkWidget { maxWidth: 500 } }
    Component { id: textComponent; TextMessageWidget { maxWidth: 480 } }
    Component { id: replyComponent; ReplyPreviewWidget {} }
    Component {
        id: emojiComponent
        Rectangle {
            property alias label: label
            width: label.implicitWidth + 8
            height: label.implicitHeight + 8
            color: "#F3F4F6"
            EmojiLabel { id: label; anchors.centerIn: parent; pixelSize: 13 }
        }
    }

    TextEdit { id: pasteTarget; visible: false }

    SignalSpy {
        id: bars
        target: Shell
        signalName: "messageBarRequested"
    }

    TestCase {
        name: "MessageViews"
        when: windowShown

        function media(name) { return Sandbox.baseUrl() + "/media/demo/" + name }

        function message(type, content, status, from) {
            const m = Sandbox.message({
                "id": 1, "chat_session_id": 101, "token": "wamid.t", "from": from || "costumer",
                "type": type, "message": content, "status": status || "4",
                "created_at": "2026-12-15T12:00:00Z"
            })
            verify(m)
            return m
        }

        function make(component, properties) {
            const view = createTemporaryObject(component, root, properties)
            verify(view)
            return view
        }

        function lastMessage() {
            const list = Chat.session.messages
            return list.get(list.count - 1)
        }

        function initTestCase() {
            Sandbox.pickToSend(root.picturePath)
        }

        function init() {
            bars.clear()
        }

        function cleanupTestCase() {
            Chat.resetChat()
            Sandbox.reset()
        }

        // ---- image bubble

        function test_imagePicture_data() {
            const url = Sandbox.baseUrl() + "/media/demo/fone-zarvi-pro.jpg"
            return [
                { tag: "plain URL", content: url, kind: "network", caption: "" },
                { tag: "URL and caption", content: JSON.stringify({ url: url, caption: "Esse é o *fone*" }),
                  kind: "network", caption: "Esse é o <strong>fone</strong>" },
                { tag: "blank caption", content: JSON.stringify({ url: url, caption: "  " }), kind: "network", caption: "" },
                { tag: "local file only", content: JSON.stringify({ localPath: root.picturePath }), kind: "local", caption: "" },
                { tag: "a file the operator did not pick", content: JSON.stringify({ localPath: root.unpickedPath }), kind: "none", caption: "" },
                { tag: "missing local file", content: JSON.stringify({ localPath: "/nao/existe.png" }), kind: "none", caption: "" },
                { tag: "a device is no picture", content: JSON.stringify({ localPath: "/dev/zero" }), kind: "none", caption: "" },
                { tag: "empty object", content: "{}", kind: "none", caption: "" },
                { tag: "not JSON", content: "foto", kind: "none", caption: "" },
                { tag: "non-web URL", content: JSON.stringify({ url: "file:///etc/hostname" }), kind: "none", caption: "" },
            ]
        }

        function test_imagePicture(data) {
            const bubble = make(imageComponent, { message: message("image", data.content), textColor: "#1E3A8A" })
            compare(bubble.pictureKind, data.kind)
            const unavailable = findChild(bubble, "imageUnavailable")
            compare(unavailable.visible, data.kind === "none")
            if (data.kind === "none")
                compare(unavailable.children[0].text, "Imagem indisponível")
            if (data.kind === "network")
                tryCompare(findChild(bubble, "networkPicture"), "status", RoundedImage.Ready, 5000)
            if (data.kind === "local") {
                tryCompare(findChild(bubble, "localPicture"), "status", RoundedImage.Ready, 5000)
                compare(findChild(bubble, "localPicture").fillMode, RoundedImage.ScaleDown)
            }
            const caption = findChild(bubble, "imageCaption")
            compare(caption.visible, data.caption !== "")
            if (data.caption !== "")
                verify(findChild(bubble, "captionText").text.indexOf(data.caption) >= 0)
            compare(findChild(bubble, "uploadingLayer").visible, false)
            compare(findChild(bubble, "failedLayer").visible, false)
        }

        // Pictures are decoded off the interface thread: one finished for a source already
        // replaced is dropped, and the item shows the picture of its latest source.
        function test_roundedImageKeepsItsLatestSource() {
            const picture = createTemporaryObject(roundedComponent, root, { "source": "qrc:/Zarvi/Ui/assets/images/fundo_zarvi_app.png" })
            picture.source = "qrc:/Zarvi/Ui/assets/images/zarvi_logo.png"
            tryCompare(picture, "status", RoundedImage.Ready, 5000)
            // the 400x120 logo fitted in the box (the 1200x1200 background would be 200x200)
            compare(picture.pictureSize.width, 200)
            compare(picture.pictureSize.height, 60)
            wait(200)
            compare(picture.pictureSize.height, 60)
            picture.source = "qrc:/Zarvi/Ui/assets/images/nothing-here.png"
            tryCompare(picture, "status", RoundedImage.Error, 5000)
        }

        function test_imageLocalFileUntilNetworkLoads() {
            const content = JSON.stringify({ url: media("oferta-20.png"), localPath: root.picturePath })
            const bubble = make(imageComponent, { message: message("image", content, "1", "user") })
            const local = findChild(bubble, "localPicture")
            const network = findChild(bubble, "networkPicture")
            tryCompare(local, "status", RoundedImage.Ready, 5000)
            compare(local.fillMode, RoundedImage.Cover)
            tryCompare(network, "status", RoundedImage.Ready, 5000)
            tryCompare(network, "opacity", 1, 2000)
            tryCompare(local, "visible", false, 2000)
        }

        function test_imageStatusLayers() {
            const m = message("image", JSON.stringify({ localPath: root.picturePath }), "uploading", "user")
            const bubble = make(imageComponent, { message: m })
            compare(findChild(bubble, "uploadingLayer").visible, true)
            compare(findChild(bubble, "failedLayer").visible, false)
            m.status = "error"
            compare(findChild(bubble, "uploadingLayer").visible, false)
            compare(findChild(bubble, "failedLayer").visible, true)
            compare(findChild(bubble, "retryButton").text, "Tentar novamente")
        }

        function test_imageRetryWithoutLocalPath() {
            const m = message("image", JSON.stringify({ localPath: null, error: "Erro" }), "error", "user")
            const bubble = make(imageComponent, { message: m })
            mouseClick(findChild(bubble, "retryButton"))
            compare(bars.count, 1)
            compare(bars.signalArguments[0][0], "Não há caminho local para reenviar.")
            compare(bars.signalArguments[0][2], 4000)
            compare(m.status, "error")
        }

        // A real failed upload, sent again from its bubble: the failed message leaves the
        // conversation and a new one (new temporary id) is uploaded and confirmed.
        function test_imageRetrySendsAgain() {
            verify(Sandbox.reset())
            verify(Sandbox.signIn("operador@zarvi.dev"))
            Chat.loadChat(101)
            tryVerify(function() { return Chat.session && Chat.session.id === 101 && !Chat.isLoading }, 5000)
            verify(Sandbox.fault("/app/attach/image", 500, 1))
            ignoreWarning(new RegExp("Falha ao enviar imagem"))
            ImageSender.startSendImages([root.picturePath], 101)
            tryVerify(function() { return lastMessage().status === "error" }, 5000)
            const failed = lastMessage()
            const count = Chat.session.messages.count

            const bubble = make(imageComponent, { message: failed })
            compare(findChild(bubble, "failedLayer").visible, true)
            mouseClick(findChild(bubble, "retryButton"))
            compare(bars.count, 0)
            compare(Chat.session.messages.count, count)
            const again = lastMessage()
            verify(again.token !== failed.token)
            verify(again.token.indexOf("local-") === 0)
            tryVerify(function() { return lastMessage().status === "1" }, 5000)
            verify(lastMessage().id > 0)
            Chat.resetChat()
        }

        function test_imageDiscardRemovesOnlyAFailedOne() {
            verify(Sandbox.reset())
            verify(Sandbox.signIn("operador@zarvi.dev"))
            Chat.loadChat(101)
            tryVerify(function() { return Chat.session && Chat.session.id === 101 && !Chat.isLoading }, 5000)
            const count = Chat.session.messages.count
            verify(Sandbox.fault("/app/attach/image", 500, 1))
            ignoreWarning(new RegExp("Falha ao enviar imagem"))
            ImageSender.startSendImages([root.picturePath], 101)
            tryVerify(function() { return lastMessage().status === "error" }, 5000)
            const bubble = make(imageComponent, { message: lastMessage() })
            mouseClick(findChild(bubble, "discardButton"))
            compare(Chat.session.messages.count, count)
            compare(Sandbox.requests().filter(function(r) { return r.path === "/app/attach/image" }).length, 1)
            verify(!ImageSender.discard(lastMessage())) // a delivered message stays
            compare(Chat.session.messages.count, count)
            Chat.resetChat()
        }

        function test_imageViewer() {
            const bubble = make(imageComponent, { message: message("image", media("fone-zarvi-pro.jpg")) })
            const viewer = findChild(bubble, "imageViewer")
            mouseClick(findChild(bubble, "imageFrame"))
            tryCompare(viewer, "opened", true)
            const picture = findChild(viewer.contentItem, "viewerPicture")
            tryCompare(picture, "status", Image.Ready, 5000)
            // fitted inside the window at first
            verify(picture.width <= root.width + 0.5 && picture.height <= root.height + 0.5)
            verify(Math.abs(picture.width - root.width) < 1 || Math.abs(picture.height - root.height) < 1)
            mouseClick(findChild(viewer.contentItem, "viewerBack"))
            tryCompare(viewer, "visible", false)

            mouseClick(findChild(bubble, "imageFrame"))
            tryCompare(viewer, "opened", true)
            const area = findChild(viewer.contentItem, "viewerDragArea")
            mousePress(area, 400, 400)
            mouseMove(area, 400, 430)
            mouseRelease(area, 400, 430)
            tryCompare(viewer, "visible", false)

            // zoomed in, at most twice the scale that covers the window; a drag then pans
            mouseClick(findChild(bubble, "imageFrame"))
            tryCompare(viewer, "opened", true)
            const natural = { w: picture.implicitWidth, h: picture.implicitHeight }
            const cover = Math.max(area.width / natural.w, area.height / natural.h)
            for (let i = 0; i < 10; ++i)
                mouseWheel(area, 400, 450, 0, 240)
            compare(picture.width, natural.w * cover * 2)
            const top = picture.y
            mousePress(area, 400, 400)
            mouseMove(area, 400, 430)
            mouseRelease(area, 400, 430)
            compare(viewer.visible, true)
            compare(picture.y, top + 30)
            mouseDoubleClickSequence(area, 400, 450)
            compare(picture.width <= area.width + 0.5 && picture.height <= area.height + 0.5, true)
            viewer.close()
        }

        // ---- audio

        function test_mediaClock_data() {
            return [
                { tag: "zero", ms: 0, text: "00:00" },
                { tag: "seconds", ms: 6740, text: "00:06" },
                { tag: "under an hour", ms: 59 * 60000 + 59000, text: "59:59" },
                { tag: "hours dropped", ms: 65 * 60000 + 3000, text: "05:03" },
                { tag: "negative", ms: -500, text: "00:00" },
            ]
        }

        function test_mediaClock(data) {
            compare(MessageViews.mediaClock(data.ms), data.text)
        }

        function test_audioPlayer() {
            const audio = make(audioComponent, { url: media("audio-cliente.ogg"), accentColor: "#831843" })
            // the length is unknown until the player has loaded the file
            compare(findChild(audio, "audioLoading").visible, true)
            compare(findChild(audio, "audioControls").visible, false)
            tryVerify(function() { return audio.duration > 0 }, 10000)
            compare(findChild(audio, "audioLoading").visible, false)
            compare(findChild(audio, "audioControls").visible, true)
            // played from a copy fetched whole, never streamed: the exact length of the demo
            // file (a stream's length is an estimate that moves with the network's timing)
            compare(String(audio.player.source), String(audio.fetched.localUrl))
            verify(String(audio.player.source).indexOf("file:///") === 0, String(audio.player.source))
            compare(audio.duration, 6740)
            const length = MessageViews.mediaClock(audio.duration)
            compare(findChild(audio, "audioTime").text, "00:00 / " + length)

            // the speed menu: 1x, 1.5x, 2x
            const speed = findChild(audio, "audioSpeed")
            const menu = findChild(audio, "audioSpeedMenu")
            compare(speed.text, "1x")
            const expected = [["1.5x", 1.5], ["2x", 2.0], ["1x", 1.0]]
            for (let i = 0; i < expected.length; ++i) {
                mouseClick(speed)
                tryCompare(menu, "opened", true)
                let item = null
                for (let j = 0; j < menu.count; ++j)
                    if (menu.itemAt(j).text === expected[i][0])
                        item = menu.itemAt(j)
                verify(item, expected[i][0])
                mouseClick(item)
                compare(speed.text, expected[i][0])
                compare(audio.speed, expected[i][1])
                tryCompare(menu, "visible", false)
            }
            compare(menu.count, 3)

            // play, then pause
            const play = findChild(audio, "audioPlay")
            mouseClick(play)
            tryCompare(audio, "playing", true, 5000)
            tryVerify(function() { return audio.position > 0 }, 5000)
            mouseClick(play)
            tryCompare(audio, "playing", false, 5000)

            // seeking close to the end and playing on: the player stops at the start again
            const slider = findChild(audio, "audioSlider")
            mouseClick(slider, slider.leftPadding + slider.availableWidth * 0.85, slider.height / 2)
            verify(audio.position > audio.duration * 0.7, audio.position)
            compare(findChild(audio, "audioTime").text, MessageViews.mediaClock(audio.position) + " / " + length)
            mouseClick(play)
            tryCompare(audio, "playing", true, 5000)
            tryCompare(audio, "playing", false, 10000)
            tryCompare(audio, "position", 0, 5000)
            compare(findChild(audio, "audioTime").text, "00:00 / " + length)
            mouseClick(play)
            tryCompare(audio, "playing", true, 5000)
            verify(audio.position < 3000)
        }

        // Qt 6.4's GStreamer back-end learns an MP3's length only once it plays: the view fetches
        // the file, counts its frames and plays it from disk.
        function test_mp3Plays() {
            const audio = make(audioComponent, { url: media("audio-operador.mp3") })
            tryVerify(function() { return audio.duration > 0 }, 10000)
            compare(findChild(audio, "audioLoading").visible, false)
            compare(findChild(audio, "audioControls").visible, true)
            // the demo file lasts about 6 s
            verify(audio.duration > 4000 && audio.duration < 8000, audio.duration)
            compare(findChild(audio, "audioTime").text, "00:00 / " + MessageViews.mediaClock(audio.duration))
            const play = findChild(audio, "audioPlay")
            // a place chosen before it ever played is where it starts
            const slider = findChild(audio, "audioSlider")
            mouseClick(slider, slider.leftPadding + slider.availableWidth * 0.85, slider.height / 2)
            const chosen = audio.position
            verify(chosen > audio.duration * 0.7, chosen)
            let lowest = audio.duration
            const watch = function() { if (audio.playing && audio.position > 0) lowest = Math.min(lowest, audio.position) }
            audio.positionChanged.connect(watch)
            mouseClick(play)
            tryCompare(audio, "playing", true, 5000)
            // played to its end, it stands at the start again
            tryCompare(audio, "playing", false, 10000)
            audio.positionChanged.disconnect(watch)
            verify(lowest >= chosen, lowest + " < " + chosen)
            tryCompare(audio, "position", 0, 5000)
            mouseClick(play)
            tryCompare(audio, "playing", true, 5000)
            tryVerify(function() { return audio.position > 0 }, 5000)
            mouseClick(play)
            tryCompare(audio, "playing", false, 5000)
            // the quote of that recording learns its length the same way
            const quote = make(replyComponent, { message: message("audio", media("audio-operador.mp3")) })
            const length = findChild(quote, "audioDuration")
            tryCompare(length, "text", MessageViews.mediaClock(audio.duration), 10000)
        }

        // A list reuses its views: a view given another recording stops the one it had, shows
        // the loading dots again and opens the new address only after the same wait.
        function test_reusedMediaViewsWaitForTheirNewAddress() {
            const audio = make(audioComponent, { url: media("audio-cliente.ogg") })
            tryVerify(function() { return audio.duration > 0 }, 10000)
            audio.url = media("audio-operador.mp3")
            compare(String(audio.player.source), "")
            compare(audio.duration, 0)
            compare(findChild(audio, "audioLoading").visible, true)
            // an MP3 is played from the copy fetched of that address
            tryVerify(function() {
                return audio.fetched.url === media("audio-operador.mp3") && audio.fetched.status === MediaFile.Ready
                    && String(audio.player.source) === String(audio.fetched.localUrl)
            }, 10000)

            const video = make(videoComponent, { url: media("entrega.mp4") })
            tryVerify(function() { return video.player !== null && String(video.player.source) === media("entrega.mp4") })
            video.url = media("unboxing.webm")
            compare(String(video.player.source), "")
            tryVerify(function() { return String(video.player.source) === media("unboxing.webm") })
        }

        function test_audioFailure_data() {
            return [
                { tag: "missing file", url: "/media/demo/nao-existe.ogg" },
                { tag: "not a web address", url: "file:///dev/zero" },
            ]
        }

        function test_audioFailure(data) {
            const url = data.url.indexOf("/") === 0 ? Sandbox.baseUrl() + data.url : data.url
            const audio = make(audioComponent, { url: url, iconColor: "#1E3A8A" })
            tryCompare(audio, "failed", true, 10000)
            const icon = findChild(audio, "audioError")
            compare(icon.visible, true)
            compare(icon.color, Qt.color("#1E3A8A"))
            compare(findChild(audio, "audioLoading").visible, false)
            compare(findChild(audio, "audioControls").visible, false)
        }

        // ---- links

        function linkTitle(link) {
            const title = findChild(link, "linkPreviewTitle")
            return title !== null && title.visible ? title.text : ""
        }

        // A list reuses its views: a link view given another message shows that message's
        // page, and a page that answers after the view moved on is not shown.
        function test_aReusedLinkViewShowsItsNewPage() {
            const stamp = "?t=" + Date.now() // answers are kept for the life of the process
            const help = Sandbox.baseUrl() + "/demo/pages/central-ajuda" + stamp
            const returns = Sandbox.baseUrl() + "/demo/pages/politica-trocas" + stamp
            const tracking = Sandbox.baseUrl() + "/demo/pages/rastreio-pedido" + stamp
            const link = make(linkComponent, { text: "Veja " + help })
            tryCompare(link, "previewStatus", LinkPreviewData.Ready, 5000)
            compare(linkTitle(link), "Central de Ajuda Zarvi")

            link.text = "E também " + returns
            compare(findChild(link, "linkAddress").text, returns)
            tryCompare(link, "previewStatus", LinkPreviewData.Ready, 5000)
            compare(linkTitle(link), "Política de Trocas e Devoluções")

            // a slow page, left before it answers for one already known
            verify(Sandbox.delay("/demo/pages/rastreio-pedido", 1500))
            link.text = tracking
            compare(link.previewStatus, LinkPreviewData.Loading)
            compare(linkTitle(link), "")
            link.text = help
            compare(link.previewStatus, LinkPreviewData.Ready)
            compare(linkTitle(link), "Central de Ajuda Zarvi")
            // another view waiting for the slow page sees it answer; the first keeps its own
            const other = make(linkComponent, { text: tracking })
            tryCompare(other, "previewStatus", LinkPreviewData.Ready, 10000)
            compare(linkTitle(other), "Rastreie seu pedido")
            compare(link.previewStatus, LinkPreviewData.Ready)
            compare(linkTitle(link), "Central de Ajuda Zarvi")
        }

        // The quote of a link shows its words, or its address when it has none; never its JSON.
        function test_quoteOfALink_data() {
            return [
                { tag: "words and address", content: JSON.stringify({ message: "Veja a oferta", url: "http://a.test/p" }),
                  text: "Veja a oferta" },
                { tag: "emphasis becomes asterisks", content: JSON.stringify({ message: "<b>Oferta</b> do dia", url: "http://a.test/p" }),
                  text: "*Oferta* do dia" },
                { tag: "no words: the address", content: JSON.stringify({ message: "", url: "http://a.test/p" }),
                  text: "http://a.test/p" },
                { tag: "blank words: the address", content: JSON.stringify({ message: "  ", url: "http://a.test/p" }),
                  text: "http://a.test/p" },
                { tag: "words missing: the address", content: JSON.stringify({ url: "http://a.test/p" }),
                  text: "http://a.test/p" },
                { tag: "not JSON: as it is", content: "veja http://a.test/p", text: "veja http://a.test/p" },
            ]
        }

        function test_quoteOfALink(data) {
            const quote = make(replyComponent, { message: message("link", data.content, "4", "user") })
            compare(findChild(quote, "replyAuthor").text, "Você:")
            compare(findChild(quote, "replyText").text, data.text)
        }

        // ---- reactions

        // Pixels far from grey: colour the emoji font drew, not a black-and-white glyph.
        function colourfulPixels(item) {
            const picture = grabImage(item)
            let colourful = 0
            for (let y = 0; y < picture.height; ++y) {
                for (let x = 0; x < picture.width; ++x) {
                    const r = picture.red(x, y), g = picture.green(x, y), b = picture.blue(x, y)
                    if (Math.max(r, g, b) - Math.min(r, g, b) > 60)
                        ++colourful
                }
            }
            return colourful
        }

        function test_reactionEmojiInColour_data() {
            return [
                { tag: "thumbs up", emoji: "👍" },
                { tag: "red heart with its presentation selector", emoji: "❤️" },
                { tag: "bare heart", emoji: "❤" },
                { tag: "face with tears of joy", emoji: "😂" },
                { tag: "folded hands", emoji: "🙏" },
            ]
        }

        function test_reactionEmojiInColour(data) {
            const card = make(emojiComponent, {})
            card.label.text = data.emoji
            verify(card.label.implicitWidth > 0)
            waitForRendering(card)
            // a sizeable part of a 13-pixel emoji, where a monochrome glyph has none
            const colourful = colourfulPixels(card)
            verify(colourful >= 20, colourful)
        }

        // ---- video

        function test_video() {
            const video = make(videoComponent, { url: media("entrega.mp4") })
            // the player and its picture come a moment after the view, not with it
            compare(video.player, null)
            compare(findChild(video, "videoOutput"), null)
            tryVerify(function() { return video.player !== null && findChild(video, "videoOutput") !== null })
            // the window's width, at most 320, by nine sixteenths of it, at most 170
            compare(video.width, Math.min(root.Window.width, 320))
            compare(video.height, Math.min(root.Window.width * 9 / 16, 170))
            // opened and paused: nothing plays by itself
            compare(video.playing, false)
            compare(findChild(video, "videoBigPlay").visible, true)
            mouseClick(findChild(video, "videoPlay"))
            tryCompare(video, "playing", true, 5000)
            mouseClick(findChild(video, "videoPlay"))
            tryCompare(video, "playing", false, 5000)
            mouseClick(findChild(video, "videoFullScreenButton"))
            tryCompare(video, "fullScreen", true)
            const full = findChild(video, "videoFullScreen")
            mouseClick(findChild(full.contentItem, "videoFullScreenButton"))
            tryCompare(video, "fullScreen", false)
        }

        // A player streams by itself: it is handed only addresses on the public internet or
        // the server's own, never a file, another scheme or a machine of the operator's network.
        function test_videoAddressRefused_data() {
            return [
                { tag: "local file", url: "file:///etc/hostname" },
                { tag: "streaming scheme", url: "rtsp://127.0.0.1/live" },
                { tag: "private network", url: "http://10.0.0.1/v.mp4" },
                { tag: "this machine, not the server", url: "http://127.0.0.1:9/v.mp4" },
                { tag: "a name for this machine", url: "http://localhost:9/v.mp4" },
            ]
        }

        function test_videoAddressRefused(data) {
            const video = make(videoComponent, { url: data.url, playerDelayMs: 0 })
            tryVerify(function() { return video.player !== null })
            wait(300) // a name's lookup answers in this time
            compare(String(video.player.source), "")
        }

        // ---- document

        function test_documentTitle_data() {
            return [
                { tag: "title", title: "Manual do Fone Zarvi Pro.pdf", shown: "Manual do Fone Zarvi Pro.pdf" },
                { tag: "empty title", title: "", shown: "Documento sem título" },
            ]
        }

        function test_documentTitle(data) {
            const doc = make(documentComponent, { title: data.title, url: media("boleto-4821.pdf") })
            compare(findChild(doc, "documentTitle").text, data.shown)
            compare(findChild(doc, "documentOpen").text, "Abrir documento")
            compare(doc.width, 250)
        }

        function test_documentCannotOpen_data() {
            return [
                { tag: "empty", url: "" },
                { tag: "script", url: "javascript:alert(1)" },
                { tag: "local file", url: "file:///etc/hostname" },
                { tag: "no host", url: "http:boleto.pdf" },
            ]
        }

        function test_documentCannotOpen(data) {
            ignoreWarning("Não foi possível abrir o link.")
            const doc = make(documentComponent, { title: "boleto.pdf", url: data.url })
            mouseClick(findChild(doc, "documentOpen"))
            compare(bars.count, 1)
            compare(bars.signalArguments[0][0], "Não foi possível abrir o documento.")
            compare(bars.signalArguments[0][2], 4000)
        }

        // ---- sticker

        function test_sticker() {
            const sticker = make(stickerComponent, { url: media("figurinha-obrigado.png"), textColor: "#831843" })
            const picture = findChild(sticker, "stickerPicture")
            tryCompare(picture, "status", Image.Ready, 5000)
            compare(sticker.width, 300)
            compare(picture.width, 300)
            compare(findChild(sticker, "stickerAlt").visible, false)
            const lightbox = findChild(sticker, "stickerLightbox")
            mouseClick(sticker)
            tryCompare(lightbox, "opened", true)
            mouseClick(findChild(lightbox.contentItem, "lightboxArea"))
            tryCompare(lightbox, "visible", false)
        }

        function test_stickerUnavailable() {
            const sticker = make(stickerComponent, { url: media("nao-existe.png"), textColor: "#831843" })
            const alt = findChild(sticker, "stickerAlt")
            tryCompare(findChild(sticker, "stickerPicture"), "status", Image.Error, 5000)
            compare(alt.visible, true)
            compare(alt.text, "Mensagem")
            compare(alt.color, Qt.color("#831843"))
        }

        // ---- location

        function test_locationLink_data() {
            return [
                { tag: "negative decimals", lat: -23.5, lon: -46.6, query: "-23.5%2C-46.6" },
                { tag: "whole numbers keep .0", lat: 10, lon: -20, query: "10.0%2C-20.0" },
                { tag: "missing coordinates", lat: 0, lon: 0, query: "0.0%2C0.0" },
                { tag: "full precision", lat: -23.561414, lon: -46.655881, query: "-23.561414%2C-46.655881" },
            ]
        }

        function test_locationLink(data) {
            const place = make(locationComponent, { latitude: data.lat, longitude: data.lon, clientUrl: "Praça da Sé" })
            compare(place.mapUrl, Sandbox.baseUrl() + "/maps/search/?api=1&query=" + data.query)
            compare(findChild(place, "locationClientUrl").text, "Praça da Sé")
            compare(findChild(place, "locationOpen").text, "Abrir no mapa")
        }

        function test_locationPicture() {
            const first = make(locationComponent, { latitude: -23.5, longitude: -46.6 })
            const second = make(locationComponent, { latitude: -22.9, longitude: -43.1 })
            // one static map for every place; only the links differ
            compare(first.mapImageUrl, Sandbox.baseUrl()
                    + "/maps/api/staticmap?center=44.24236485%2C-119.8093025&zoom=3&size=900x900&language=en&sensor=false")
            compare(second.mapImageUrl, first.mapImageUrl)
            verify(second.mapUrl !== first.mapUrl)
            // 250 wide, the picture 0.6 of that, 55 more for the texts
            compare(first.width, 250)
            compare(findChild(first, "locationMap").height, 150)
            compare(first.height, 205)
            tryCompare(findChild(first, "locationPicture"), "status", RoundedImage.Ready, 5000)
            compare(findChild(first, "locationPin").visible, false)
            compare(findChild(first, "locationLoading").visible, false)

            // a picture that cannot be loaded leaves the red pin in its place
            const broken = make(locationComponent, { mapImageUrl: Sandbox.baseUrl() + "/maps/api/staticmap" })
            tryCompare(findChild(broken, "locationPicture"), "status", RoundedImage.Error, 5000)
            const pin = findChild(broken, "locationPin")
            compare(pin.visible, true)
            compare(pin.size, 150)
        }

        // ---- contacts

        function test_businessCard_data() {
            return [
                { tag: "mobile without plus", vcard: "BEGIN:VCARD\nVERSION:3.0\nFN:Maria Souza\r\nTEL;type=CELL:5511987654321\nEND:VCARD",
                  name: "Maria Souza", phone: "+55 11 98765-4321" },
                { tag: "tags removed", vcard: "<p>BEGIN:VCARD</p>\n<p>FN:<b>João</b></p>\n<p>TEL;waid=1:+1 202 555 0100</p>",
                  name: "João", phone: "+1 202 555 0100" },
                { tag: "no parameter on TEL", vcard: "BEGIN:VCARD\nFN:Ana\nTEL:+5511987654321\nEND:VCARD",
                  name: "Ana", phone: "Número não disponível" },
                { tag: "empty", vcard: "", name: "Nome não disponível", phone: "Número não disponível" },
            ]
        }

        function test_businessCard(data) {
            const card = make(contactComponent, { vcard: data.vcard })
            compare(findChild(card, "contactName").text, data.name)
            compare(findChild(card, "contactPhone").text, data.phone)
        }

        function test_copyPhone_data() {
            return [
                { tag: "business card", component: contactComponent,
                  properties: { vcard: "FN:Maria\nTEL;type=CELL:5511987654321" }, phone: "+55 11 98765-4321" },
                { tag: "address-book contact", component: systemContactComponent,
                  properties: { contact: Sandbox.contact({ id: 1, name: "Loja Centro", phone_number: "+55 11 3000-0000" }) }, phone: "+55 11 3000-0000" },
            ]
        }

        function test_copyPhone(data) {
            const card = make(data.component, data.properties)
            mouseClick(findChild(card, "contactPhone"))
            compare(bars.count, 1)
            compare(bars.signalArguments[0][0], "Número copiado com sucesso! " + data.phone)
            compare(bars.signalArguments[0][1], "#057A55")
            compare(bars.signalArguments[0][2], 2000)
            pasteTarget.text = ""
            pasteTarget.paste()
            compare(pasteTarget.text, data.phone)
        }

        function test_systemContactPlaceholder() {
            const card = make(systemContactComponent, { contactId: 987654321 })
            compare(findChild(card, "contactName").text, "Contato não encontrado")
            compare(findChild(card, "contactPhone").text, "Número não disponível")
        }

        // ---- deleted and edited marks

        function test_deletedMark() {
            const mark = make(deletedComponent, { iconColor: "#1E3A8A", textColor: "#831843" })
            const text = findChild(mark, "deletedText")
            compare(text.text, "Mensagem apagada.")
            compare(text.font.italic, true)
            compare(text.color, Qt.color("#831843"))
        }

        function test_editedText() {
            const edited = make(editedComponent, {
                formattedText: TextFormat.whatsAppParser("*oi* <img src=\"http://127.0.0.1:1/x.png\"> & _tchau_"),
                textColor: "#831843"
            })
            const html = edited.text
            verify(html.indexOf("<strong>oi</strong>") >= 0, html)
            verify(html.indexOf("<i>tchau</i>") >= 0, html)
            // the customer's tag is shown as text, never rendered
            verify(html.indexOf("<img") < 0, html)
            verify(html.indexOf("&lt;img") >= 0, html)
            compare(edited.color, Qt.color("#831843"))
            compare(edited.textFormat, Text.StyledText)
        }

        // ---- a text longer than a bubble shows

        function repeated(piece, length) {
            let t = piece
            while (t.length < length)
                t += t
            return t.substring(0, length)
        }

        function test_longText_data() {
            const MiB = 1048576
            return [
                { tag: "a megabyte of words", text: repeated("Olá *mundo* com _formatação_ e ~riscos~ ", MiB), long: true },
                { tag: "a megabyte in one word", text: repeated("a", MiB), long: true },
                { tag: "thousands of lines", text: repeated("linha\n", 30000), long: true },
                { tag: "emoji across the cut", text: repeated("😀", 9000), long: true },
                { tag: "a tag cut at the end", text: repeated("b", 3990) + "<img src=\"http://127.0.0.1:1/x.png\"> fim" + repeated(" c", 100), long: true },
                { tag: "short", text: "Bom dia *Maria*", long: false },
                { tag: "sixty lines", text: repeated("l\n", 120), long: false },
            ]
        }

        // Only the beginning is laid out, whatever its shape; "Ler mais" opens the whole, page
        // by page, and the pages together are the text.
        function test_longText(data) {
            const view = make(textComponent, { message: message("text", data.text) })
            const shown = findChild(view, "messageText")
            const more = findChild(view, "readMore")
            compare(more.visible, data.long)
            if (!data.long) {
                verify(shown.text.indexOf("Maria") >= 0 || shown.text.indexOf("l") >= 0)
                return
            }
            verify(view.shown.length <= 4000, view.shown.length)
            verify(view.height < 2000, view.height)
            const last = view.shown.charCodeAt(view.shown.length - 1)
            verify(last < 0xD800 || last > 0xDBFF, "half an emoji at the cut")
            verify(shown.text.indexOf("<img") < 0, "a tag cut in two")
            const pages = TextFormat.textPages(data.text)
            compare(pages.join(""), data.text)
            verify(pages.every(function(p) { return p.length <= 2000 }))

            view.y = Math.min(0, root.height - view.height - 10) // "Ler mais" in the window, as the list would scroll it
            mouseClick(more)
            let list = null
            tryVerify(function() {
                list = findChild(root.Overlay.overlay, "longTextPages")
                return list !== null && list.visible && list.count === pages.length
            })
            keyClick(Qt.Key_Escape)
            tryCompare(list, "visible", false)
        }
    }
}
