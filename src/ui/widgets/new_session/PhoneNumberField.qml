pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// An international phone number: a country picker (English names, searchable) and the
// national number, checked by the phone-number library as it is typed. The country's calling
// code is kept in Account.countryCode, so a picked contact's code shows here too.
ColumnLayout {
    id: field

    property alias label: numberField.placeholderText
    property alias text: numberField.text
    property string region: "BR"
    readonly property bool invalid: PhoneValidation.loaded && numberField.text.trim() !== ""
                                    && !PhoneValidation.isValid(field.region, Account.countryCode, numberField.text)

    spacing: 4

    function regionFor(code) {
        if (code === "55")
            return "BR"
        if (code === "1")
            return "US"
        const countries = PhoneValidation.countries
        for (let i = 0; i < countries.length; ++i) {
            if (countries[i].code === code)
                return countries[i].region
        }
        return field.region
    }
    function pick(region, code) {
        field.region = region
        Account.countryCode = code
        picker.close()
    }

    Component.onCompleted: {
        PhoneValidation.load()
        field.region = field.regionFor(Account.countryCode)
    }
    Connections {
        target: Account
        function onCountryCodeChanged() {
            if (field.regionFor(Account.countryCode) !== field.region)
                field.region = field.regionFor(Account.countryCode)
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        Button {
            objectName: "countryButton"
            text: field.region + " +" + Account.countryCode
            Accessible.name: "País: " + text
            flat: true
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
            inputMethodHints: Qt.ImhDialableCharactersOnly
            Accessible.name: placeholderText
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
        height: 360
        padding: 8
        contentItem: ColumnLayout {
            spacing: 6
            TextField {
                id: searchField
                objectName: "countrySearch"
                Layout.fillWidth: true
                placeholderText: "Search country"
                Accessible.name: placeholderText
            }
            ListView {
                objectName: "countryList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: PhoneValidation.countries.filter(function(c) {
                    const q = searchField.text.trim().toLowerCase()
                    return q === "" || c.name.toLowerCase().indexOf(q) >= 0 || c.code.indexOf(q.replace("+", "")) === 0
                })
                delegate: ItemDelegate {
                    id: countryRow
                    required property var modelData
                    width: ListView.view.width
                    text: modelData.name + "  +" + modelData.code
                    Accessible.name: text
                    onClicked: field.pick(countryRow.modelData.region, countryRow.modelData.code)
                }
            }
        }
    }
}
