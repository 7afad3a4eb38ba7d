import QtQuick
import QtTest
import Zarvi.Ui

// Desktop notifications that act: a click brings the window forward and opens what it was
// about; the window title carries the unread count. The notification daemon is a stand-in on
// the tests' private session bus.
Item {
    id: root

    JourneyCase {
        name: "NotificationJourneys"

        // The channels whose events these journeys make: the operator's own and its queues'.
        function waitSubscribed() {
            for (const channel of ["private-user.7", "private-company.3", "private-department.1",
                                   "private-department.2", "private-department.3"])
                tryVerify(function() { return Sandbox.listeners(channel) > 0 }, 10000, "subscribed to " + channel)
        }

        function waitNotification(body) {
            let found = null
            tryVerify(function() {
                const all = Sandbox.desktopNotifications()
                found = all.filter(function(n) { return n.body.indexOf(body) >= 0 })[0] || null
                return found !== null
            }, 10000, "a desktop notification saying " + body)
            return found
        }

        function test_aClickOpensItsConversation_data() {
            return [ { tag: "wide", width: 1280 }, { tag: "narrow", width: 700 } ]
        }

        function test_aClickOpensItsConversation(data) {
            if (!Sandbox.fakeNotificationDaemon())
                skip("no private session bus here (scripts/test runs one)")
            openWindow(data.width)
            logIn("operador@zarvi.dev")
            compare(window.title, "Zarvi")
            openTab("waitingTab")
            waitSubscribed()

            verify(Sandbox.costumerWrites(103, "alguém aí?"))
            verify(Sandbox.costumerWrites(103, "preciso de ajuda"))
            const shown = waitNotification("preciso de ajuda")
            compare(shown.summary, "Ana Costa")
            compare(shown.sound, "message-new-instant")
            compare(shown.actions, ["default", "Abrir"])
            tryCompare(window, "title", "(2) Zarvi")

            Sandbox.clickNotification(shown.id)
            // The active tab, with Ana's conversation open (its own page on the narrow layout).
            conversationOf("Ana Costa")
            compare(Account.selectedTab, 1)
            waitShown("preciso de ajuda", true)
            if (data.width < 800)
                tryVerify(function() { return page().objectName === "chatPage" }, 5000, "the conversation's page")
            tryCompare(window, "title", "Zarvi")
        }

        // A new waiting session's notification shows its queue; on the narrow layout the
        // conversation's page gives way to the panel.
        function test_aNewWaitingSessionShowsItsQueue() {
            if (!Sandbox.fakeNotificationDaemon())
                skip("no private session bus here (scripts/test runs one)")
            openWindow(700)
            logIn("operador@zarvi.dev")
            openTab("activeTab")
            tap(row("Maria Oliveira"))
            conversationOf("Maria Oliveira")
            tryVerify(function() { return page().objectName === "chatPage" }, 5000, "the conversation's page")
            waitSubscribed()

            // The simulated desk's second happening is a new waiting session.
            verify(Sandbox.simulate(2, 7))
            const shown = waitNotification("Novo atendimento em espera!")
            Sandbox.clickNotification(shown.id)
            tryCompare(Account, "selectedTab", 0)
            tryVerify(function() { return page().objectName !== "chatPage" }, 5000, "the panel")
            waitNamed("sessionsPanel")
        }
    }
}
