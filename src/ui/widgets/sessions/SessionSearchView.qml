pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// What the search dialog and the search page share: the query field and the results under it.
// The field hands every change to the search, which debounces it; picking a result (click, or
// Enter on the keyboard's current one) reports its row.
ColumnLayout {
    id: view

    property SessionSearch search: null
    property color statusColor: "#0288D1"
    property alias field: queryField.field
    readonly property alias list: list
    // Where Tab leaves the view on either side (a page's header sits outside its content).
    property Item tabBefore: null
    property Item tabAfter: null
    signal picked(int row)

    spacing: 8

    SessionSearchField {
        id: queryField
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.topMargin: 8
        field.onTextChanged: if (view.search) view.search.query = queryField.text
        tabNext: list
        tabPrevious: view.tabBefore
    }

    ListView {
        id: list
        objectName: "searchResults"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        model: SessionRows {
            sessions: view.search ? view.search.results : null
            mode: SessionRows.Search
        }
        boundsBehavior: Flickable.StopAtBounds
        currentIndex: -1
        activeFocusOnTab: true
        KeyNavigation.tab: view.tabAfter
        KeyNavigation.backtab: queryField.field
        keyNavigationEnabled: true
        Accessible.role: Accessible.List
        Accessible.name: "Resultados"
        ScrollBar.vertical: ScrollBar {}

        onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
        onCountChanged: if (currentIndex >= count) currentIndex = count - 1
        Keys.onReturnPressed: pickCurrent()
        Keys.onEnterPressed: pickCurrent()
        Keys.onSpacePressed: pickCurrent()
        function pickCurrent() { if (currentIndex >= 0) view.picked(currentIndex) }

        delegate: SearchResultItem {
            required property int index
            width: ListView.view.width
            statusColor: view.statusColor
            current: ListView.isCurrentItem && list.activeFocus
            onClicked: view.picked(index)
        }

        Label {
            objectName: "noResults"
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            y: 24
            visible: list.count === 0
            text: "Nenhuma sessão encontrada."
            color: Theme.muted
        }
    }
}
