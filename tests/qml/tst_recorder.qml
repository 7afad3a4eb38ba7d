import QtQuick
import QtQuick.Controls
import QtTest
import Zarvi.Ui

// The composer's voice recorder with the fake microphone (Sandbox.recorderWill): the buttons
// and the clock, cancel, a confirmed recording reaching the sandbox, recordings that hold no
// audio, a microphone that cannot start, the conversation changing while recording, a failed
// upload, and the recorder leaving the screen.
Item {
    id: root
    width: 900
    height: 700

    Component {
        id: inputBar
        InputBarWidget { width: root.width; anchors.bottom: parent.bottom }
    }

    SignalSpy { id: bars; target: Shell; signalName: "messageBarRequested" }

    TestCase {
        name: "Recorder"
        when: windowShown

        property var bar: null
        readonly property int tone: 16276 // bytes of tests/data/media/voice.aac

        function init() {
            verify(Sandbox.reset())
            Sandbox.forgetOperator()
            Sandbox.recorderWill("audio")
            Chat.desktopLayout = true
            Chat.resetChat()
            verify(Sandbox.signIn("operador@zarvi.dev"))
            Account.startRefresh()
            ActiveSessions.loadActiveSessions(true)
            tryVerify(function() { return ActiveSessions.sessionsLoaded && !Account.isLoading }, 5000)
            bars.clear()
        }

        function cleanup() {
            Chat.onTextChanged("")
            Chat.resetChat()
            tryVerify(function() { return Sandbox.recordingsRunning() === 0 }) // no recording outlives its test
        }

        function openSession(id) {
            Chat.loadChat(id)
            tryVerify(function() { return !Chat.isLoading && Chat.session && Chat.session.id === id }, 5000)
            if (!bar)
                bar = createTemporaryObject(inputBar, root)
            verify(bar)
        }

        function activeSession(id) {
            for (let i = 0; i < ActiveSessions.sessions.count; ++i)
                if (ActiveSessions.sessions.get(i).id === id)
                    return ActiveSessions.sessions.get(i)
            return null
        }
        function recorder() { return findChild(bar, "audioRecorder") }
        function button(name) { return findChild(bar, name) }

        function click(item) {
            verify(item, "no such item")
            tryVerify(function() { return item.visible && item.enabled && item.width > 0 })
            for (let p = item; p; p = p.parent)
                if (isPolishScheduled(p))
                    waitForItemPolished(p)
            mouseClick(item)
        }

        function startRecording() {
            click(button("recordButton"))
            tryVerify(function() { return recorder().recorder.recording })
            compare(button("recordingRow").visible, true)
            compare(button("recordButton").visible, false)
            compare(Sandbox.recordingsRunning(), 1)
        }

        function uploads() {
            return Sandbox.requests().filter(function(r) { return r.method === "POST" && r.path === "/app/attach/audio" })
        }
        function part(request, name) {
            const found = request.parts.filter(function(p) { return p.name === name })
            return found.length ? found[0] : null
        }
        // The pause before a send is 600 ms: past it, a send not made is one that will not be.
        function waitPastThePause() { wait(900) }

        function test_idleShowsTheMicrophoneOnlyWhileTheFieldIsEmpty() {
            openSession(101)
            const mic = button("recordButton")
            verify(mic)
            compare(mic.visible, true)
            compare(mic.iconSize, 32)
            compare(mic.Accessible.name, "Gravar áudio")
            compare(Sandbox.unnamedControls(bar), [])
            compare(button("sendButton").visible, false)
            const field = findChild(bar, "messageField")
            field.forceActiveFocus()
            keyClick("a")
            tryVerify(function() { return recorder() === null })
            compare(button("sendButton").visible, true)
            keyClick(Qt.Key_Backspace)
            tryVerify(function() { return recorder() !== null })
            compare(recorder().recorder.recording, false)
        }

        function test_recordingShowsTheClockAndNamedButtons() {
            openSession(101)
            startRecording()
            const time = button("recordingTime")
            compare(time.text, "00:00")
            compare(Qt.colorEqual(time.color, Theme.danger), true)
            tryCompare(time, "text", "00:01", 2500)
            tryCompare(time, "text", "00:02", 2500)
            compare(button("cancelRecordingButton").Accessible.name, "Cancelar gravação")
            compare(button("confirmRecordingButton").Accessible.name, "Enviar gravação")
            compare(Sandbox.unnamedControls(bar), [])
        }

        function test_cancelSendsNothingKeepsTheFileAndStartsAgainAtZero() {
            openSession(101)
            const before = Chat.session.messages.count
            startRecording()
            tryCompare(button("recordingTime"), "text", "00:01", 2500)
            click(button("cancelRecordingButton"))
            tryVerify(function() { return !recorder().recorder.recording && !recorder().recorder.busy })
            compare(Sandbox.recordingsRunning(), 0)
            compare(Sandbox.fileSize(Sandbox.lastRecording()), tone) // stays on the disk
            waitPastThePause()
            compare(uploads().length, 0)
            compare(Chat.session.messages.count, before)
            compare(bars.count, 0)
            startRecording()
            compare(button("recordingTime").text, "00:00")
        }

        function test_confirmSendsTheRecordingToItsSession() {
            openSession(101)
            const before = Chat.session.messages.count
            startRecording()
            const path = Sandbox.lastRecording()
            verify(/\/audio_\d{13}\.aac$/.test(path), path)
            click(button("confirmRecordingButton"))
            tryVerify(function() { return !recorder().recorder.recording })
            compare(uploads().length, 0) // not before the pause
            tryVerify(function() { return uploads().length === 1 }, 5000)
            const sent = uploads()[0]
            compare(part(sent, "session").value, "101")
            compare(part(sent, "file").size, tone)
            tryCompare(Chat.session.messages, "count", before + 1, 5000)
            const echo = Chat.session.messages.get(before)
            compare(echo.type, "audio")
            compare(echo.chatSessionId, 101)
            compare(bars.count, 0)
            compare(Sandbox.fileSize(path), tone) // the file is left on the disk
        }

        function test_aRecordingWithoutAudioIsNotSent_data() {
            return [
                { tag: "no file", outcome: "none", lines: ["Erro: O arquivo de áudio não foi criado."] },
                { tag: "empty file", outcome: "empty", lines: ["Erro: O arquivo de áudio está vazio."] },
                { tag: "header only", outcome: "headerOnly", lines: ["Erro: O arquivo de áudio não foi criado."] }
            ]
        }

        function test_aRecordingWithoutAudioIsNotSent(data) {
            openSession(101)
            const before = Chat.session.messages.count
            Sandbox.recorderWill(data.outcome)
            for (const line of data.lines)
                ignoreWarning(line)
            startRecording()
            click(button("confirmRecordingButton"))
            tryCompare(bars, "count", 1, 3000)
            compare(bars.signalArguments[0][0], "Não foi possível gravar o áudio.")
            compare(String(bars.signalArguments[0][1]).toUpperCase(), "#E02424")
            compare(recorder().recorder.recording, false)
            compare(button("recordButton").visible, true)
            waitPastThePause()
            compare(uploads().length, 0)
            compare(Chat.session.messages.count, before)
        }

        function test_aMicrophoneThatCannotStartSaysWhy() {
            openSession(101)
            Sandbox.recorderWill("cannotStart")
            ignoreWarning("Erro ao iniciar a gravação: Connection refused")
            click(button("recordButton"))
            tryCompare(bars, "count", 1, 3000)
            compare(bars.signalArguments[0][0], "Não foi possível iniciar a gravação: Connection refused")
            compare(String(bars.signalArguments[0][1]).toUpperCase(), "#E02424")
            compare(recorder().recorder.recording, false)
            compare(recorder().recorder.busy, false)
            compare(button("recordButton").visible, true)
            compare(button("recordButton").enabled, true)
            compare(Sandbox.recordingsRunning(), 0)
            // The next press tries again.
            Sandbox.recorderWill("audio")
            startRecording()
        }

        function test_openingAnotherConversationDiscardsTheRecording() {
            openSession(101)
            startRecording()
            Chat.loadChat(102)
            tryVerify(function() { return !Chat.isLoading && Chat.session.id === 102 }, 5000)
            tryVerify(function() { return Sandbox.recordingsRunning() === 0 })
            tryVerify(function() { return recorder() && !recorder().recorder.recording && !recorder().recorder.busy })
            waitPastThePause()
            compare(uploads().length, 0)
            compare(bars.count, 0)
        }

        function test_aConfirmedRecordingGoesToItsSessionAfterTheOperatorMovedOn() {
            openSession(101)
            startRecording()
            click(button("confirmRecordingButton"))
            tryVerify(function() { return !recorder().recorder.recording })
            Chat.loadChat(102) // inside the pause
            tryVerify(function() { return !Chat.isLoading && Chat.session.id === 102 }, 5000)
            const shown = Chat.session.messages.count
            tryVerify(function() { return uploads().length === 1 }, 5000)
            compare(part(uploads()[0], "session").value, "101")
            const listed = activeSession(101)
            verify(listed)
            tryVerify(function() {
                const last = listed.messages.count > 0 ? listed.messages.get(listed.messages.count - 1) : null
                return last !== null && last.type === "audio"
            }, 5000)
            compare(Chat.session.messages.count, shown) // nothing in the conversation on screen
        }

        function test_aFailedUploadIsShown() {
            openSession(101)
            const before = Chat.session.messages.count
            verify(Sandbox.fault("/app/attach/audio", 500))
            ignoreWarning(new RegExp("^voice note send failed in session 101"))
            startRecording()
            click(button("confirmRecordingButton"))
            tryCompare(bars, "count", 1, 5000)
            verify(String(bars.signalArguments[0][0]).indexOf("Erro ao enviar áudio: ") === 0, bars.signalArguments[0][0])
            compare(String(bars.signalArguments[0][1]).toUpperCase(), "#E02424")
            // The recording is not lost: a failed bubble holds it, and its retry sends it.
            compare(Chat.session.messages.count, before + 1)
            const failed = Chat.session.messages.get(before)
            compare(failed.status, "-1")
            verify(Chat.sendErrors[failed.token] !== undefined)
            verify(Chat.retrySend(failed))
            tryVerify(function() {
                const last = Chat.session.messages.get(Chat.session.messages.count - 1)
                return last.type === "audio" && last.id > 0
            }, 5000)
            compare(Chat.session.messages.count, before + 1)
            compare(uploads().length, 2)
        }

        function test_leavingTheScreenEndsTheRecording_data() {
            return [
                { tag: "the operator types" },
                { tag: "the conversation is closed" }
            ]
        }

        function test_leavingTheScreenEndsTheRecording(data) {
            openSession(101)
            startRecording()
            const voice = recorder().recorder
            let ticks = 0
            voice.elapsedChanged.connect(function() { ++ticks })
            if (data.tag === "the operator types") {
                findChild(bar, "messageField").forceActiveFocus()
                keyClick("a")
            } else {
                Chat.closeConversation()
            }
            tryVerify(function() { return recorder() === null })
            tryVerify(function() { return Sandbox.recordingsRunning() === 0 })
            const seen = ticks
            waitPastThePause()
            wait(600) // past a tick that would have come
            compare(ticks, seen)
            compare(uploads().length, 0)
        }
    }
}
