import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// The conversation's messages grouped by day, oldest at the top, opened at the newest. Each
// day starts with its separator and the separator of the day at the top stays pinned there
// while the list scrolls. The arrow keys move through the messages once the list has focus.
ListView {
    id: list

    property Session session
    // Within a day: by id (the wide layout's pane) or by time (the narrow page).
    property bool orderByTime: false

    objectName: "chatMessageList"

    FocusReveal { view: list }
    clip: true
    spacing: 0
    boundsBehavior: Flickable.StopAtBounds
    activeFocusOnTab: true
    keyNavigationEnabled: true
    highlightMoveDuration: 0
    highlightFollowsCurrentItem: true
    // Rows leaving the view are kept and given the next messages that come into it: making and
    // dropping a message's whole bubble for every row passed costs far more than rebinding it.
    reuseItems: true
    // Once the list has stood still for a moment it keeps more rows made beyond its edges: they
    // are what the next conversation's rows are made from (a row given another message costs
    // far less than a new one) and what a scroll shows first. While it moves or opens, only
    // the usual margin is laid out.
    cacheBuffer: resting ? 1200 : 320
    property bool resting: false
    onContentYChanged: {
        resting = false
        restTimer.restart()
    }
    Timer {
        id: restTimer
        interval: 400
        onTriggered: list.resting = true
    }
    // The emoji most reactions use and the operator's latest, drawn ahead while the list rests
    // at the size of the cards under the messages (ChatMessageItem): a card then shows at once,
    // where the first showing of an emoji costs milliseconds.
    onRestingChanged: if (resting) reactionEmoji.prepare(["👍", "❤️", "😂", "😮", "😢", "🙏"].concat(EmojiStore.recents.slice(0, 6)))
    EmojiLabel {
        id: reactionEmoji
        visible: false
        pixelSize: 13
    }
    Accessible.role: Accessible.List
    Accessible.name: "Mensagens"

    model: ChatMessagesModel {
        id: messages
        orderByTime: list.orderByTime
        // About a screen of rows: the view lays out these first, at the end, then the older
        // ones go in above without moving them.
        firstRows: 10
        // Another session: its rows are in, the view opens at the newest.
        onReplaced: list.openAtNewest()
        // A current row kept across a reset would have the view lay out the rows around that
        // position of the new list before it opens at the newest.
        onModelAboutToBeReset: list.currentIndex = -1
        // The view takes a new session's rows only after this signal: it opens at the newest
        // once it has them.
        onModelReset: {
            if (list.count === count)
                list.openAtNewest()
            else
                Qt.callLater(function() { if (list.openedCount !== list.count) list.openAtNewest() })
        }
    }

    section.property: "day"
    section.criteria: ViewSection.FullString
    section.labelPositioning: ViewSection.InlineLabels | ViewSection.CurrentLabelAtStart
    // The view sets a section label's text as a context property: a required property is
    // not refreshed when the view reuses the label for another day.
    section.delegate: ChatGroupSeparator {
        width: ListView.view ? ListView.view.width : 0
        day: section // qmllint disable unqualified
    }

    delegate: ChatMessageItem {
        width: ListView.view ? ListView.view.width : 0
        onQuoteTapped: function(position) { list.scrollToSessionRow(position) } // qmllint disable unqualified
    }

    highlight: Rectangle {
        color: "#141E1B4B"
        visible: list.activeFocus // qmllint disable unqualified
    }

    ScrollBar.vertical: ScrollBar {
        onPressedChanged: list.followEnd = !pressed && list.atYEnd
    }

    // At the end the list stays at the end while rows settle (pictures that load, previews that
    // arrive); once the operator scrolls away it stays where it was put.
    property bool followEnd: true
    onMovementStarted: followEnd = false
    onMovementEnded: followEnd = atYEnd
    onCurrentIndexChanged: if (activeFocus) followEnd = currentIndex === count - 1
    onContentHeightChanged: if (followEnd && !scroll.running) Qt.callLater(list.keepAtEnd)
    onHeightChanged: if (followEnd && !scroll.running) Qt.callLater(list.keepAtEnd)

    function keepAtEnd() {
        if (list.followEnd && !list.moving && !scroll.running)
            list.positionViewAtEnd()
    }

    NumberAnimation {
        id: scroll
        objectName: "scrollAnimation"
        target: list
        property: "contentY"
        duration: 500
        easing.type: Easing.InOutQuad
        property int row: -1
        onFinished: list.positionViewAtIndex(row, ListView.Contain)
    }

    // The row count the list was last opened at its newest with.
    property int openedCount: -1

    function openAtNewest() {
        scroll.stop()
        list.followEnd = true
        list.currentIndex = list.count - 1
        list.positionViewAtEnd()
        // A new session's older rows go in above the ones in sight; the view keeps them in place
        // but may estimate its new top differently: at the end again.
        messages.showAll()
        list.positionViewAtEnd()
        openedCount = list.count
        // Rows measured while the first ones were laid out can move the end: settle once more.
        Qt.callLater(function() { list.positionViewAtEnd() })
    }

    // Scrolls (over 500 ms) to the message at that position of the session's own list.
    function scrollToSessionRow(position) {
        const row = messages.rowOfSessionRow(position)
        if (row < 0)
            return
        scroll.stop()
        list.followEnd = false
        const from = list.contentY
        list.positionViewAtIndex(row, ListView.Center)
        const to = list.contentY
        list.contentY = from
        scroll.row = row
        scroll.from = from
        scroll.to = to
        scroll.start()
    }

    // Typing on the list goes to the composer: a printable key without Ctrl or Alt.
    Keys.onPressed: function(event) {
        if (event.text.length > 0 && event.text.charCodeAt(0) >= 32 && event.text !== "\u007f"
                && !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))) {
            Shell.requestTyping(event.text)
            event.accepted = true
        }
    }

    // Ctrl+R from the window: a reply to the message the keyboard is on, then on to the composer.
    Connections {
        target: Shell
        function onActionRequested(action) {
            if (action !== "reply" || !list.activeFocus || !list.currentItem)
                return
            const item = list.currentItem as ChatMessageItem
            if (!item || !item.message)
                return
            Chat.startReply(item.message)
            Shell.requestAction("composer")
        }
    }

    // A message was added: the controller asks for its row a moment later.
    Connections {
        target: Chat
        function onJumpToMessage(sessionRow) {
            if (Chat.session !== list.session)
                return
            const row = messages.rowOfSessionRow(sessionRow)
            if (row < 0)
                return
            if (row === list.count - 1) {
                list.followEnd = true
                list.positionViewAtEnd()
            } else
                list.positionViewAtIndex(row, ListView.Contain)
        }
    }

    // The usual margin first, so that the view lays out only the new session's rows in sight;
    // the rows it had made wait to be given the new messages.
    onSessionChanged: {
        resting = false
        restTimer.restart()
        messages.session = session
    }

    Component.onCompleted: {
        messages.session = list.session
        openAtNewest()
    }
}
