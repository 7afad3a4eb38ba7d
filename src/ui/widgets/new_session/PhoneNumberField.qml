pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// An international phone number: a country picker (English names, searchable) and the national
// number, checked by the phone-number library's rules for that country as it is typed. The
// country's calling code lives in Account.countryCode, so a picked contact's code shows here
// too. The library is loaded when the first field is made, not at start-up.
ColumnLayout {
    id: field

    property alias label: fieldLabel.text
    property alias text: numberField.text
    property string region: "BR"
    readonly property bool invalid: PhoneValidation.loaded && numberField.text.trim() !== ""
                                    && !PhoneValidation.isValid(field.region, Account.countryCode, numberField.text)
    readonly property alias numberInput: numberField

    spacing: 4

    function pick(region, code) {
        field.region = region
        Account.countryCode = code
        picker.close()
        numberField.forceActiveFocus()
    }

    Component.onCompleted: {
        PhoneValidation.load()
        field.region = PhoneValidation.regionFor(Account.countryCode, field.region)
    }
    Connections {
        target: Account
        function onCountryCodeChanged() { field.region = PhoneValidation.regionFor(Account.countryCode, field.region) }
    }

    Label {
        id: fieldLabel
        textFormat: Text.PlainText
        color: Theme.text
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        Button {
            objectName: "countryButton"
            text: field.region + " +" + Account.countryCode
            Accessible.name: "País: " + text
            flat: true
            font.capitalization: Font.MixedCase
            onClicked: {
                searchField.text = ""
                picker.open()
                searchField.forceActiveFocus()
            }
        }
        TextField {
            id: numberField
            objectName: "phoneField"
            Layout.fillWidth: true
            placeholderText: fieldLabel.text
            inputMethodHints: Qt.ImhDialableCharactersOnly
            Accessible.name: fieldLabel.text
        }
    }
    Label {
        objectName: "phoneError"
        textFormat: Text.PlainText
        visible: field.invalid || PhoneValidation.loadError !== ""
        text: PhoneValidation.loadError !== "" ? PhoneValidation.loadError : "Invalid Mobile Number"
        color: Theme.danger
        font.pixelSize: 12
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }

    Popup {
        id: picker
        objectName: "countryPicker"
        modal: true
        width: Math.max(280, field.width)
        height: Math.min(360, Overlay.overlay ? Overlay.overlay.height - 32 : 360)
        padding: 8
        contentItem: ColumnLayout {
            spacing: 6
            TextField {
                id: searchField
                objectName: "countrySearch"
                Layout.fillWidth: true
                placeholderText: "Search country"
                Accessible.name: placeholderText
                // Enter takes the first country found; the arrows move through the list.
                onAccepted: {
                    if (countryList.count > 0) {
                        const country = countryList.model[Math.max(0, countryList.currentIndex)]
                        field.pick(country.region, country.code)
                    }
                }
                Keys.onDownPressed: countryList.incrementCurrentIndex()
                Keys.onUpPressed: countryList.decrementCurrentIndex()
            }
            ListView {
                id: countryList
                objectName: "countryList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                currentIndex: 0
                highlightMoveDuration: 0
                model: {
                    const query = searchField.text.trim().toLowerCase()
                    const digits = query.replace("+", "")
                    return PhoneValidation.countries.filter(function(country) {
                        return query === "" || country.name.toLowerCase().indexOf(query) >= 0
                            || (digits !== "" && country.code.indexOf(digits) === 0)
                    })
                }
                ScrollBar.vertical: ScrollBar {}
                delegate: ItemDelegate {
                    id: countryRow
                    required property var modelData
                    required property int index
                    width: ListView.view.width
                    highlighted: ListView.isCurrentItem
                    text: modelData.name + "  +" + modelData.code
                    font.capitalization: Font.MixedCase
                    Accessible.name: text
                    onClicked: field.pick(countryRow.modelData.region, countryRow.modelData.code)
                }
            }
        }
    }
}
