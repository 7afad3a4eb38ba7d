import QtQuick
import QtTest
import Zarvi.Ui

// The window's page stack: pages are made at its size, only the top one shows and has the
// focus, and a step back shows the one below again.
Item {
    id: root
    width: 640
    height: 480

    Component {
        id: pageComponent
        FocusScope {
            property string name
            property real widthWhenMade: -1
            Component.onCompleted: widthWhenMade = width
        }
    }

    Component {
        id: stackComponent
        PageStack { width: 300; height: 200; focus: true }
    }

    TestCase {
        name: "PageStack"
        when: windowShown

        function test_pushPopClear() {
            const stack = createTemporaryObject(stackComponent, root)
            stack.forceActiveFocus()
            const first = stack.push(pageComponent, { "name": "first" })
            compare(first.widthWhenMade, 300)
            const second = stack.push(pageComponent, { "name": "second" })
            compare(stack.depth, 2)
            compare(stack.currentItem.name, "second")
            verify(!first.visible)
            verify(second.visible && second.activeFocus)

            stack.width = 500 // pages follow the stack
            compare(second.width, 500)

            stack.pop()
            compare(stack.depth, 1)
            compare(stack.currentItem, first)
            verify(first.visible && first.activeFocus)
            compare(first.width, 500)

            stack.clear()
            compare(stack.depth, 0)
            compare(stack.currentItem, null)
        }
    }
}
