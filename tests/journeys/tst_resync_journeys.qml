import QtQuick
import QtTest
import Zarvi.Ui

// Events sent while the realtime connection is down are lost by the protocol: after each
// reconnection the client fetches the lists and the open conversation again and merges them
// into the screen, keeping what the operator was doing.
Item {
    id: root

    JourneyCase {
        id: journey
        name: "ResyncJourneys"

        SignalSpy { id: resyncs; signalName: "resynced" }

        function idsOf(list) {
            let out = []
            for (let i = 0; i < list.count; ++i)
                out.push(list.get(i).id)
            return out
        }

        function sorted(ids) { return ids.slice().sort(function(a, b) { return a - b }) }

        function clientWaiting() {
            let out = []
            for (let d = 0; d < WaitingSessions.departments.count; ++d)
                out = out.concat(idsOf(WaitingSessions.departments.get(d).sessions))
            return out
        }

        function serverActive() {
            return Sandbox.getAs("operador@zarvi.dev", "/app/operator/active-sessions").map(function(s) { return s.id })
        }

        function serverWaiting() {
            let out = []
            const departments = Sandbox.getAs("operador@zarvi.dev", "/app/operator/holding-sessions")
            for (const d of departments)
                out = out.concat(d.sessions.map(function(s) { return s.id }))
            return out
        }

        function clientMessages() {
            return idsOf(Chat.session.messages).filter(function(id) { return id > 0 })
        }

        function serverMessages() {
            return Sandbox.sessionJson(101).messages.map(function(m) { return m.id })
        }

        function noDuplicates(ids, what) {
            compare(new Set(ids).size, ids.length, what + " without duplicates: " + JSON.stringify(ids))
        }

        function test_dropsLoseNothing() {
            openWindow(1280)
            logIn("operador@zarvi.dev")
            openTab("activeTab")
            tap(row("Maria Oliveira"))
            conversationOf("Maria Oliveira")
            replyTo("Perfeito, ")
            tap(waitNamed("messageField"))
            type("meio escrito")
            tryVerify(function() { return MainPage.realtime && MainPage.realtime.isConnected }, 10000, "connected")
            resyncs.target = MainPage.realtime
            verify(!named("reconnectingBar").visible, "no reconnecting state while connected")

            for (let round = 1; round <= 3; ++round) {
                verify(Sandbox.stopRealtime())
                waitNamed("reconnectingBar")
                waitShown("Reconectando…")
                const before = resyncs.count
                // What happens meanwhile reaches nobody live.
                verify(Sandbox.costumerWrites(101, "enquanto caiu " + round))
                verify(Sandbox.simulate(4, 100 + round))
                verify(Sandbox.startRealtime())
                tryVerify(function() { return resyncs.count > before }, 20000, "resync " + round)
                tryVerify(function() { return !named("reconnectingBar").visible }, 5000, "the reconnecting state goes")

                compare(sorted(idsOf(ActiveSessions.sessions)), sorted(serverActive()), "active list, round " + round)
                noDuplicates(idsOf(ActiveSessions.sessions), "active list")
                compare(sorted(clientWaiting()), sorted(serverWaiting()), "queues, round " + round)
                noDuplicates(clientWaiting(), "queues")
                compare(Chat.session.id, 101)
                compare(sorted(clientMessages()), sorted(serverMessages()), "conversation, round " + round)
                noDuplicates(clientMessages(), "conversation")
                waitShown("enquanto caiu " + round, true)
            }
            // The operator's work in progress is as it was.
            compare(named("messageField").text, "meio escrito")
            verify(named("replySlot").visible)
            conversationOf("Maria Oliveira")
        }

        // A machine that slept (or a network that came back) may hold a connection that is
        // dead without knowing it: it is made again, and the resync follows.
        function test_aWakeReconnectsAndResyncs() {
            openWindow(1280)
            logIn("operador@zarvi.dev")
            openTab("activeTab")
            tryVerify(function() { return MainPage.realtime && MainPage.realtime.isConnected }, 10000, "connected")
            resyncs.target = MainPage.realtime
            resyncs.clear()
            const before = requestsTo("/app/operator/active-sessions").length
            MainPage.realtime.reconnectNow()
            tryCompare(resyncs, "count", 1, 20000)
            compare(requestsTo("/app/operator/active-sessions").length, before + 1)
            verify(MainPage.realtime.isConnected)
        }
    }
}
