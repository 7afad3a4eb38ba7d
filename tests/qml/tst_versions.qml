import QtQuick
import QtQuick.Controls
import QtTest
import Zarvi.Ui

// The update dialog (no way out but updating) and the version details.
Item {
    id: root
    width: 1000
    height: 700

    Component {
        id: dialogComponent
        VersionDialog {}
    }

    SignalSpy { id: bars; target: Shell; signalName: "messageBarRequested" }
    SignalSpy { id: quits; target: Shell; signalName: "quitRequested" }

    TestCase {
        name: "Versions"
        when: windowShown

        function open(props) {
            const d = createTemporaryObject(dialogComponent, root, props)
            d.open()
            tryCompare(d, "opened", true)
            return d
        }

        function init() {
            bars.clear()
            quits.clear()
        }

        function test_updateCannotBeDismissed() {
            const d = open({ update: true, version: Sandbox.version({ name: "2.0.0", build: 13, release_notes: "Correções.", download_link: "ftp://127.0.0.1/x" }) })
            compare(findChild(d, "versionName").text, "2.0.0")
            compare(findChild(d, "releaseNotes").text, "Correções.")
            verify(!findChild(d, "versionBuild").visible)
            mouseClick(root, 5, 5) // outside
            keyClick(Qt.Key_Escape)
            verify(d.opened)
            // A link that is not a web address is not handed to the system.
            mouseClick(findChild(d, "updateButton"))
            compare(bars.count, 1)
            compare(bars.signalArguments[0][0], "Não foi possível abrir o link.")
            compare(quits.count, 0)
            verify(d.opened)
        }

        function test_detailsShowTheBuildAndCloseOutside() {
            const d = open({ update: false, version: Sandbox.version({ name: "1.0.12", build: 12, release_notes: "", download_link: "https://x" }) })
            compare(findChild(d, "versionBuild").text, "12")
            compare(findChild(d, "releaseNotes").text, "")
            verify(!findChild(d, "updateButton").visible)
            mouseClick(root, 5, 5)
            tryCompare(d, "opened", false)
        }
    }
}
