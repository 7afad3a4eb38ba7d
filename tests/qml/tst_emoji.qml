import QtQuick
import QtQuick.Controls
import QtTest
import Zarvi.Ui

// The emoji panel, the composer's emoji button and the add-reaction button: the catalogue
// the build makes, search, recent emoji, skin tones, editing the composer's text, and a
// reaction sent to the sandbox. Recent emoji are kept in a temporary store here.
Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: composerComponent
        Item {
            property alias field: area
            property alias button: picker
            anchors.fill: parent
            TextArea { id: area; width: 400; height: 120 }
            EmojiPickerSend { id: picker; x: 420; textField: area }
        }
    }

    Component {
        id: reactionComponent
        AddReactionsWidget {}
    }

    Component {
        id: modelComponent
        EmojiModel {}
    }

    TestCase {
        name: "Emoji"
        when: windowShown

        function initTestCase() {
            verify(EmojiStore.useTemporaryStore())
        }

        function cleanupTestCase() {
            EmojiStore.skinTone = 0
            EmojiStore.useDefaultStore()
        }

        function init() {
            EmojiStore.clearRecents()
            EmojiStore.skinTone = 0
        }

        // Every item of that name under the item, in tree order.
        function all(item, objectName) {
            const found = []
            const walk = function(node) {
                for (let i = 0; i < node.children.length; ++i) {
                    const child = node.children[i]
                    if (child.objectName === objectName)
                        found.push(child)
                    walk(child)
                }
            }
            walk(item)
            return found
        }

        function openComposerPanel(composer) {
            mouseClick(composer.button)
            const panel = composer.button.panel
            verify(panel)
            tryVerify(function() { return panel.opened })
            return panel
        }

        function grid(panel) { return findChild(panel.contentItem, "emojiGrid") }

        function showCategory(panel, name) {
            const tab = all(panel.contentItem, "categoryTab").filter(function(t) { return t.Accessible.name === name })[0]
            verify(tab, name)
            mouseClick(tab)
            compare(grid(panel).model.category, tab.index, "the category " + name + " shows")
        }

        // The grid's cell showing that emoji, scrolled into view.
        function cell(panel, emoji) {
            const view = grid(panel)
            const row = view.model.indexOf(emoji)
            verify(row >= 0, emoji + " is shown")
            view.positionViewAtIndex(row, GridView.Contain)
            view.forceLayout()
            const item = view.itemAtIndex(row)
            verify(item)
            return item
        }

        function search(panel, text) {
            findChild(panel.contentItem, "emojiSearch").text = text
        }

        function test_catalogue() {
            const model = createTemporaryObject(modelComponent, root)
            verify(model.catalogueSize > 1500)
            compare(model.categories.map(function(c) { return c.name }),
                    ["Recentes", "Smileys e emoções", "Pessoas e corpo", "Animais e natureza", "Comidas e bebidas",
                     "Viagens e lugares", "Atividades", "Objetos", "Símbolos", "Bandeiras"])
            let total = 0
            for (let c = 1; c < model.categories.length; ++c) {
                model.category = c
                verify(model.count > 50, model.categories[c].name)
                total += model.count
            }
            compare(total, model.catalogueSize)
            // Unicode's order within a category; CLDR's Portuguese names
            model.category = 1
            compare(model.get(0).emoji, "😀")
            compare(model.get(0).name, "rosto risonho")
            model.category = 9
            compare(model.get(0).name, "bandeira quadriculada")
            compare(model.get(model.indexOf("🇧🇷")).name, "bandeira: Brasil")
            // a joined sequence is picked fully qualified and drawn without U+FE0F, which would
            // split it into its parts
            model.searchText = "coração em chamas"
            compare(model.get(0).emoji, "\u2764\uFE0F\u200D\u{1F525}")
            compare(model.get(0).glyphs, "\u2764\u200D\u{1F525}")
        }

        function test_search_data() {
            return [
                { tag: "a word of the name", query: "coração", found: "❤️", name: "coração vermelho" },
                { tag: "without accents, any case", query: "CORACAO", found: "❤️", name: "coração vermelho" },
                { tag: "a keyword", query: "dedão", found: "👍", name: "polegar para cima" },
                { tag: "two words", query: "bandeira brasil", found: "🇧🇷", name: "bandeira: Brasil" },
                { tag: "nothing", query: "xyzzy", found: "", name: "" }
            ]
        }

        function test_search(data) {
            const model = createTemporaryObject(modelComponent, root)
            model.searchText = data.query
            verify(model.searching)
            if (!data.found) {
                compare(model.count, 0)
                return
            }
            const row = model.indexOf(data.found)
            verify(row >= 0)
            compare(model.get(row).name, data.name)
            // blank again: the category is back
            model.searchText = "  "
            verify(!model.searching)
        }

        function test_exactNameComesFirst() {
            const model = createTemporaryObject(modelComponent, root)
            model.searchText = "coração vermelho"
            compare(model.get(0).emoji, "❤️")
        }

        function test_recentsKeepTheLast28MostRecentFirst() {
            const model = createTemporaryObject(modelComponent, root)
            compare(model.count, 0)
            model.category = 1
            const picks = []
            for (let i = 0; i < 30; ++i)
                picks.push(model.get(i).emoji)
            for (let i = 0; i < picks.length; ++i)
                verify(EmojiStore.addRecent(picks[i]))
            const expected = picks.slice(2).reverse()
            compare(EmojiStore.recents, expected)
            // picked again: moved to the front, not listed twice
            verify(EmojiStore.addRecent(picks[10]))
            compare(EmojiStore.recents.length, 28)
            compare(EmojiStore.recents[0], picks[10])
            compare(EmojiStore.recents.filter(function(e) { return e === picks[10] }).length, 1)
            // what the next run reads
            const saved = EmojiStore.recents
            EmojiStore.reload()
            compare(EmojiStore.recents, saved)
            model.category = 0
            compare(model.count, 28)
            compare(model.get(0).emoji, picks[10])
            compare(model.get(0).name, EmojiStore.nameOf(picks[10]))
            // only the catalogue's emoji
            verify(!EmojiStore.addRecent("abc"))
            compare(EmojiStore.recents, saved)
        }

        function test_panelOpensOnRecents() {
            const composer = createTemporaryObject(composerComponent, root)
            let panel = openComposerPanel(composer)
            const empty = findChild(panel.contentItem, "emptyText")
            compare(grid(panel).count, 0)
            verify(empty.visible)
            compare(empty.text, "No Recents")
            showCategory(panel, "Animais e natureza")
            mouseClick(cell(panel, "🐶"))
            showCategory(panel, "Smileys e emoções")
            mouseClick(cell(panel, "😀"))
            // picking keeps the composer's panel open
            verify(panel.opened)
            keyClick(Qt.Key_Escape)
            tryVerify(function() { return composer.button.panel === null })
            panel = openComposerPanel(composer)
            verify(!findChild(panel.contentItem, "emptyText").visible)
            compare(grid(panel).model.category, 0)
            compare(grid(panel).count, 2)
            compare(grid(panel).model.get(0).emoji, "😀")
            compare(grid(panel).model.get(1).emoji, "🐶")
            // a tap outside closes it
            mouseClick(root, 5, 5)
            tryVerify(function() { return composer.button.panel === null })
        }

        function test_skinTone() {
            const composer = createTemporaryObject(composerComponent, root)
            const panel = openComposerPanel(composer)
            const toneButton = findChild(panel.contentItem, "toneButton")
            mouseClick(toneButton)
            const choice = findChild(findChild(toneButton, "toneChoices").contentItem, "toneChoice3")
            verify(choice)
            compare(choice.Accessible.name, "pele morena")
            mouseClick(choice)
            compare(EmojiStore.skinTone, 3)
            showCategory(panel, "Pessoas e corpo")
            const hand = cell(panel, "👋🏽")
            compare(hand.Accessible.name, "mão acenando: pele morena")
            verify(hand.hasTones)
            mouseClick(hand)
            compare(composer.field.text, "👋🏽")
            // an emoji without tones stays as it is
            showCategory(panel, "Smileys e emoções")
            const face = cell(panel, "😀")
            verify(!face.hasTones)
            mouseClick(face)
            compare(composer.field.text, "👋🏽😀")
            compare(EmojiStore.recents, ["😀", "👋🏽"])
        }

        function test_insertion_data() {
            return [
                { tag: "at the caret", text: "ab", focused: true, from: 1, to: 1, expected: "a😀b", caret: 3 },
                { tag: "over the selection", text: "olá mundo", focused: true, from: 4, to: 9, expected: "olá 😀", caret: 6 },
                { tag: "never had the caret: at the end", text: "ab", focused: false, from: 0, to: 0, expected: "ab😀", caret: 4 }
            ]
        }

        function test_insertion(data) {
            const composer = createTemporaryObject(composerComponent, root)
            const field = composer.field
            field.text = data.text
            if (data.focused)
                field.forceActiveFocus()
            field.select(data.from, data.to)
            // the program's edits are told apart from the operator's typing
            let typed = 0
            field.textChanged.connect(function() { if (!composer.button.editing) ++typed })
            const panel = openComposerPanel(composer)
            showCategory(panel, "Smileys e emoções")
            mouseClick(cell(panel, "😀"))
            compare(field.text, data.expected)
            compare(field.cursorPosition, data.caret)
            compare(typed, 0)
            verify(panel.opened)
        }

        function test_backspace_data() {
            return [
                { tag: "emoji with a tone", text: "a👋🏽", from: 5, to: 5, expected: "a", caret: 1 },
                { tag: "joined emoji", text: "x🧑‍🤝‍🧑", from: 9, to: 9, expected: "x", caret: 1 },
                { tag: "flag", text: "🇧🇷🇵🇹", from: 8, to: 8, expected: "🇧🇷", caret: 4 },
                { tag: "emoji presentation", text: "ok❤️", from: 4, to: 4, expected: "ok", caret: 2 },
                { tag: "accent mark", text: "cafe\u0301", from: 5, to: 5, expected: "caf", caret: 3 },
                { tag: "before the caret", text: "a😀b", from: 3, to: 3, expected: "ab", caret: 1 },
                { tag: "the selection", text: "abc", from: 0, to: 2, expected: "c", caret: 0 },
                { tag: "nothing before the caret", text: "ab", from: 0, to: 0, expected: "ab", caret: 0 }
            ]
        }

        function test_backspace(data) {
            const composer = createTemporaryObject(composerComponent, root)
            const field = composer.field
            field.text = data.text
            field.forceActiveFocus()
            field.select(data.from, data.to)
            const panel = openComposerPanel(composer)
            const backspace = findChild(panel.contentItem, "backspaceButton")
            verify(backspace.visible)
            compare(backspace.Accessible.name, "Apagar")
            mouseClick(backspace)
            compare(field.text, data.expected)
            compare(field.cursorPosition, data.caret)
        }

        function test_keyboardAndNames() {
            const composer = createTemporaryObject(composerComponent, root)
            compare(composer.button.Accessible.name, "Emojis")
            const panel = openComposerPanel(composer)
            compare(Sandbox.unnamedControls(panel.contentItem), [])
            const tabs = all(panel.contentItem, "categoryTab")
            compare(tabs.map(function(t) { return t.Accessible.name }), grid(panel).model.categories.map(function(c) { return c.name }))
            showCategory(panel, "Smileys e emoções")
            compare(cell(panel, "😀").Accessible.name, "rosto risonho")
            // the grid takes the keys: arrows move, Enter picks, letters search
            const view = grid(panel)
            view.forceActiveFocus()
            view.currentIndex = 0
            keyClick(Qt.Key_Right)
            compare(view.currentIndex, 1)
            keyClick(Qt.Key_Return)
            compare(composer.field.text, view.model.get(1).emoji)
            // Tab goes round the panel's stops (ten tabs, grid, search, tone, backspace, and the
            // search's clear button while it shows) and back to the grid, never to the composer.
            let stops = 0
            do {
                keyClick(Qt.Key_Tab)
                ++stops
                verify(panel.contentItem.Window.activeFocusItem !== composer.field, "stop " + stops)
            } while (!view.activeFocus && stops < 20)
            verify(view.activeFocus)
            verify(stops >= 14, "only " + stops + " stops")
            keyClick("c")
            const searchField = findChild(panel.contentItem, "emojiSearch")
            verify(searchField.activeFocus)
            compare(searchField.text, "c")
            keyClick(Qt.Key_Escape)
            tryVerify(function() { return composer.button.panel === null })
        }

        function test_addReaction() {
            verify(Sandbox.reset())
            verify(Sandbox.signIn("operador@zarvi.dev"))
            Account.startRefresh()
            tryVerify(function() { return Account.user && Account.user.email === "operador@zarvi.dev" && !Account.isLoading }, 5000)
            Chat.loadChat(101)
            tryVerify(function() { return Chat.session && Chat.session.id === 101 && Chat.chatLoaded }, 5000)
            const messages = Chat.session.messages
            verify(messages.count > 0)
            const message = messages.get(messages.count - 1)
            const before = message.reactions.count

            const widget = createTemporaryObject(reactionComponent, root, { "message": message, "x": 600, "y": 700 })
            compare(widget.Accessible.name, "Adicionar reação")
            mouseClick(widget)
            const panel = widget.panel
            verify(panel)
            tryVerify(function() { return panel.opened })
            verify(!findChild(panel.contentItem, "backspaceButton").visible)
            search(panel, "polegar para cima")
            mouseClick(cell(panel, "👍"))
            // the panel does not wait for the server
            tryVerify(function() { return widget.panel === null })
            tryCompare(message.reactions, "count", before + 1, 5000)
            const reaction = message.reactions.get(before)
            compare(reaction.reaction, "👍")
            compare(reaction.userId, Account.user.id)
            compare(reaction.chatMessageId, message.id)
            compare(EmojiStore.recents, ["👍"])

            Chat.resetChat()
            verify(Sandbox.reset())
        }
    }
}
