pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// Wheels for a day, month, year, hour and minute, in Portuguese. Any moment from now up to
// the end of 2100 can be confirmed; the choice goes to the scheduling form.
Dialog {
    id: picker

    property int overlayId: -1
    // Where the wheels start; now when not given.
    property date initial: new Date()
    // The next whole minute: the wheels choose minutes, and a time that is already here has passed
    // by the moment it is saved.
    readonly property date minimum: {
        const next = new Date()
        next.setSeconds(0, 0)
        return new Date(next.getTime() + 60000)
    }
    readonly property date maximum: new Date(2100, 11, 31, 23, 59, 0, 0)
    readonly property var monthNames: ["janeiro", "fevereiro", "março", "abril", "maio", "junho", "julho",
                                       "agosto", "setembro", "outubro", "novembro", "dezembro"]
    readonly property int firstYear: picker.minimum.getFullYear()
    readonly property int year: picker.firstYear + yearWheel.currentIndex
    readonly property int month: monthWheel.currentIndex
    readonly property int daysInMonth: new Date(picker.year, picker.month + 1, 0).getDate()
    readonly property date chosen: new Date(picker.year, picker.month,
                                            Math.min(dayWheel.currentIndex + 1, picker.daysInMonth),
                                            hourWheel.currentIndex, minuteWheel.currentIndex, 0, 0)
    readonly property bool allowed: picker.chosen.getTime() >= picker.minimum.getTime()
                                    && picker.chosen.getTime() <= picker.maximum.getTime()

    objectName: "dateTimePicker"
    modal: true
    focus: true
    anchors.centerIn: parent
    width: Math.min(460, parent ? parent.width - 16 : 460)
    padding: 16
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle { radius: 12; color: "white" }

    onClosed: Navigator.closeOverlay(picker.overlayId)
    onOpened: dayWheel.forceActiveFocus()
    Component.onCompleted: picker.show(picker.initial < picker.minimum ? picker.minimum
                                       : picker.initial > picker.maximum ? picker.maximum : picker.initial)

    function show(moment) {
        yearWheel.currentIndex = moment.getFullYear() - picker.firstYear
        monthWheel.currentIndex = moment.getMonth()
        dayWheel.currentIndex = moment.getDate() - 1
        hourWheel.currentIndex = moment.getHours()
        minuteWheel.currentIndex = moment.getMinutes()
    }
    function confirm() {
        if (!picker.allowed)
            return
        Schedule.setScheduledDateTime(picker.chosen)
        picker.close()
    }

    // One wheel: its texts, or numbers from `first` written with two digits.
    component Wheel: Tumbler {
        id: wheel
        property string label
        property var texts: null
        property int first: 0
        // Entries from this index on are not choosable now (days a month lacks): shown faded.
        property int limit: count
        Layout.fillWidth: true
        Layout.preferredWidth: 56
        Layout.preferredHeight: 180
        visibleItemCount: 5
        wrap: false
        // Clicked or tabbed into, the arrow keys turn it.
        focusPolicy: Qt.StrongFocus
        Accessible.name: label
        Rectangle {
            anchors.fill: parent
            visible: wheel.activeFocus
            color: "transparent"
            border.color: Theme.navy
            radius: 6
        }
        delegate: Component {
            Label {
                required property int index
                readonly property int value: wheel.first + index
                textFormat: Text.PlainText
                text: wheel.texts ? wheel.texts[index] : value < 10 ? "0" + value : "" + value
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 16
                font.bold: index === wheel.currentIndex
                color: index === wheel.currentIndex ? Theme.navy : Theme.muted
                opacity: (index < wheel.limit ? 1.0 : 0.35) - Math.abs(Tumbler.displacement) / (wheel.visibleItemCount / 2) * 0.6
            }
        }
    }

    contentItem: ColumnLayout {
        spacing: 12
        Label {
            textFormat: Text.PlainText
            text: "Data e Hora"
            font.pixelSize: 18
            font.bold: true
            color: Theme.text
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 4
            Wheel {
                id: dayWheel
                objectName: "dayWheel"
                label: "Dia"
                // Always 31 rows: a count that changed with the month would send the wheel back to
                // the first day. A day the month lacks counts as its last.
                model: 31
                first: 1
                limit: picker.daysInMonth
            }
            Wheel {
                id: monthWheel
                objectName: "monthWheel"
                label: "Mês"
                Layout.preferredWidth: 120
                model: 12
                texts: picker.monthNames
            }
            Wheel {
                id: yearWheel
                objectName: "yearWheel"
                label: "Ano"
                model: 2100 - picker.firstYear + 1
                first: picker.firstYear
            }
            Wheel {
                id: hourWheel
                objectName: "hourWheel"
                label: "Hora"
                model: 24
            }
            Label { textFormat: Text.PlainText; text: ":"; font.pixelSize: 16; font.bold: true; color: Theme.navy }
            Wheel {
                id: minuteWheel
                objectName: "minuteWheel"
                label: "Minuto"
                model: 60
            }
        }
        Label {
            objectName: "pickerHint"
            Layout.fillWidth: true
            visible: !picker.allowed
            textFormat: Text.PlainText
            text: "Escolha um horário a partir de agora."
            color: Theme.danger
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Item { Layout.fillWidth: true }
            FilledButton {
                objectName: "pickerCancel"
                text: "Cancelar"
                fill: Theme.danger
                onClicked: picker.close()
            }
            FilledButton {
                objectName: "pickerConfirm"
                text: "Confirmar"
                fill: Theme.success
                enabled: picker.allowed
                onClicked: picker.confirm()
            }
        }
    }
}
