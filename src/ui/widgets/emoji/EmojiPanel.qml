pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// The emoji panel both emoji buttons open: a centred dialog with the category bar, the grid
// (ten emoji a row) and the bottom bar (search, skin tone and, when wanted, backspace). It
// opens on the recent emoji; a tap outside or Escape closes it. Each pick is remembered
// among the recent emoji and announced by picked(); what it does is the opener's business.
Popup {
    id: panel

    signal picked(string emoji)
    signal backspace()
    // The composer's panel edits a text; the reaction panel has nothing to delete from.
    property bool showBackspace: false

    readonly property color surface: "#EEF1F8"
    readonly property color idle: "#7C8194"
    readonly property int columns: 10
    // The navigator's entry for this panel, so one step back closes it like any dialog.
    property int overlayId: -1

    objectName: "emojiPanel"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(500, parent ? parent.width - 24 : 500)
    height: parent ? parent.height / 2 : 400
    modal: true
    focus: true
    padding: 8
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Overlay.modal: Rectangle { color: "#66000000" }

    background: Rectangle {
        radius: 20
        color: "white"
    }

    EmojiModel {
        id: emojiModel
        skinTone: EmojiStore.skinTone
        searchText: searchField.text
    }

    function choose(emoji) {
        EmojiStore.addRecent(emoji)
        panel.picked(emoji)
    }

    function showCategory(index) {
        searchField.text = ""
        emojiModel.category = index
        grid.positionViewAtBeginning()
    }

    onAboutToShow: {
        showCategory(0)
        grid.currentIndex = 0
        grid.forceActiveFocus()
        if (overlayId < 0)
            overlayId = Navigator.openOverlay(Navigator.Dialog, "emojiPanel", {})
    }
    onClosed: {
        if (overlayId >= 0) {
            const id = overlayId
            overlayId = -1
            Navigator.closeOverlay(id)
        }
    }

    Connections {
        target: Navigator
        function onOverlayClosed(id) {
            if (id === panel.overlayId) {
                panel.overlayId = -1
                panel.close()
            }
        }
    }

    contentItem: Rectangle {
        color: panel.surface
        radius: 14
        clip: true
        Accessible.role: Accessible.Dialog
        Accessible.name: "Emojis"

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            // Categories: the recent emoji, then Unicode's groups in their order.
            Row {
                id: categoryBar
                objectName: "categoryBar"
                Layout.fillWidth: true
                Layout.preferredHeight: 44
                Accessible.role: Accessible.PageTabList

                Repeater {
                    model: emojiModel.categories

                    AbstractButton {
                        id: tab
                        required property int index
                        required property var modelData
                        readonly property bool selected: !emojiModel.searching && emojiModel.category === index

                        objectName: "categoryTab"
                        width: categoryBar.width / emojiModel.categories.length
                        height: categoryBar.height
                        activeFocusOnTab: true
                        text: modelData.name
                        Accessible.role: Accessible.PageTab
                        Accessible.name: modelData.name
                        Accessible.selected: selected
                        ToolTip.text: modelData.name
                        ToolTip.visible: hovered
                        ToolTip.delay: 600

                        contentItem: Item {
                            EmojiIcon {
                                anchors.centerIn: parent
                                name: tab.modelData.icon
                                size: 22
                                color: tab.selected || tab.visualFocus ? Theme.navy : panel.idle
                            }
                        }
                        background: Rectangle {
                            color: tab.hovered || tab.visualFocus ? "#141E1B4B" : "transparent"
                            Rectangle {
                                anchors.bottom: parent.bottom
                                width: parent.width
                                height: 2
                                color: Theme.navy
                                visible: tab.selected
                            }
                        }
                        onClicked: panel.showCategory(index)
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: "#D9DDEA"
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                GridView {
                    id: grid
                    objectName: "emojiGrid"
                    anchors.fill: parent
                    anchors.margins: 4
                    model: emojiModel
                    clip: true
                    cellWidth: Math.floor(width / panel.columns)
                    cellHeight: cellWidth
                    boundsBehavior: Flickable.StopAtBounds
                    activeFocusOnTab: true
                    keyNavigationEnabled: true
                    reuseItems: true
                    // Tab leaves for the search from whichever cell holds the focus: the view
                    // may hand the current cell to another instance as it lays out, and the
                    // focus chain walked from the old one led back into the grid.
                    KeyNavigation.tab: searchField
                    Accessible.role: Accessible.List
                    Accessible.name: emojiModel.searching ? "Resultados da pesquisa" : emojiModel.categories[emojiModel.category].name
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                    // Up to 28 px, less when ten to a row do not leave room for it.
                    readonly property real emojiSize: Math.min(28, cellWidth * 0.66)

                    delegate: AbstractButton {
                        id: cell
                        required property int index
                        required property string emoji
                        required property string glyphs
                        required property string name
                        required property bool hasTones
                        readonly property bool current: grid.activeFocus && grid.currentIndex === index

                        objectName: "emojiCell"
                        width: grid.cellWidth
                        height: grid.cellHeight
                        focusPolicy: Qt.NoFocus
                        text: name
                        Accessible.role: Accessible.Button
                        Accessible.name: name
                        ToolTip.text: name
                        ToolTip.visible: hovered
                        ToolTip.delay: 800

                        background: Rectangle {
                            anchors.fill: parent
                            anchors.margins: 2
                            radius: 8
                            color: cell.pressed ? "#331E1B4B" : cell.hovered || cell.current ? "#1A1E1B4B" : "transparent"
                            border.width: cell.current ? 2 : 0
                            border.color: Theme.navy
                        }
                        contentItem: Item {
                            Text {
                                textFormat: Text.PlainText
                                anchors.centerIn: parent
                                text: cell.glyphs
                                // The colour font by name: the default fallback would take the
                                // black-and-white faces and hearts from the text font.
                                font.family: "Noto Color Emoji"
                                font.pixelSize: grid.emojiSize
                            }
                            // The mark of an emoji that follows the chosen skin tone.
                            EmojiIcon {
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                anchors.margins: 3
                                visible: cell.hasTones
                                name: "corner"
                                size: 7
                                color: "#B4B9C8"
                            }
                        }
                        onClicked: {
                            grid.currentIndex = index
                            panel.choose(emoji)
                        }
                    }

                    function pickCurrent() {
                        const row = emojiModel.get(currentIndex)
                        if (row.emoji)
                            panel.choose(row.emoji)
                    }
                    Keys.onReturnPressed: pickCurrent()
                    Keys.onEnterPressed: pickCurrent()
                    Keys.onSpacePressed: pickCurrent()
                    // Typing over the grid searches.
                    Keys.onPressed: function(event) {
                        const code = event.text.length > 0 ? event.text.charCodeAt(0) : 0
                        const printable = code > 0x20 && code !== 0x7f
                        if (printable && !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier))) {
                            searchField.forceActiveFocus()
                            searchField.insert(searchField.cursorPosition, event.text)
                            event.accepted = true
                        }
                    }
                }

                Label {
                    objectName: "emptyText"
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    visible: emojiModel.count === 0
                    text: emojiModel.searching ? "Nenhum emoji encontrado" : "No Recents"
                    color: panel.idle
                    font.pixelSize: 18
                }
            }

            // Search, skin tone, backspace.
            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 52
                Layout.leftMargin: 8
                Layout.rightMargin: 6
                spacing: 4

                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 38
                    radius: 19
                    color: "white"
                    border.width: 1
                    border.color: searchField.activeFocus ? Theme.navy : "#D9DDEA"

                    EmojiIcon {
                        id: searchIcon
                        anchors.left: parent.left
                        anchors.leftMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        name: "search"
                        size: 20
                        color: searchField.activeFocus ? Theme.navy : panel.idle
                    }

                    TextField {
                        id: searchField
                        objectName: "emojiSearch"
                        anchors.left: searchIcon.right
                        anchors.right: clearSearch.left
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.leftMargin: 4
                        placeholderText: "Pesquisar"
                        placeholderTextColor: panel.idle
                        color: Theme.text
                        font.pixelSize: 15
                        background: null
                        topPadding: 0
                        bottomPadding: 0
                        leftPadding: 2
                        verticalAlignment: TextInput.AlignVCenter
                        Accessible.name: "Pesquisar"
                        Keys.onDownPressed: grid.forceActiveFocus()
                        onAccepted: {
                            if (emojiModel.count > 0)
                                panel.choose(emojiModel.get(0).emoji)
                        }
                    }

                    AbstractButton {
                        id: clearSearch
                        objectName: "clearSearch"
                        anchors.right: parent.right
                        anchors.rightMargin: 6
                        anchors.verticalCenter: parent.verticalCenter
                        width: visible ? 26 : 0
                        height: 26
                        visible: searchField.text.length > 0
                        activeFocusOnTab: visible
                        readonly property string tip: "Limpar pesquisa"
                        Accessible.name: tip
                        ToolTip.text: tip
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        contentItem: Item {
                            EmojiIcon { anchors.centerIn: parent; name: "close"; size: 16; color: panel.idle }
                        }
                        background: Rectangle {
                            radius: 13
                            color: clearSearch.hovered || clearSearch.visualFocus ? "#141E1B4B" : "transparent"
                        }
                        onClicked: {
                            searchField.text = ""
                            searchField.forceActiveFocus()
                        }
                    }
                }

                EmojiToneButton {
                    objectName: "toneButton"
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
                }

                AbstractButton {
                    id: backspaceButton
                    objectName: "backspaceButton"
                    visible: panel.showBackspace
                    Layout.preferredWidth: 44
                    Layout.preferredHeight: 40
                    activeFocusOnTab: true
                    autoRepeat: true
                    readonly property string tip: "Apagar"
                    Accessible.name: tip
                    ToolTip.text: tip
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    contentItem: Item {
                        EmojiIcon { anchors.centerIn: parent; name: "backspace"; size: 24; color: Theme.navy }
                    }
                    background: Rectangle {
                        radius: 20
                        color: backspaceButton.pressed ? "#331E1B4B" : backspaceButton.hovered || backspaceButton.visualFocus ? "#141E1B4B" : "transparent"
                    }
                    onClicked: panel.backspace()
                }
            }
        }
    }
}
