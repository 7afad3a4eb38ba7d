import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zarvi.Ui

// The outcome of a suggestion request: the text that was sent, then the suggestion (or why
// there is none, or that it is on its way), with "cancelar" and, while a suggestion is held,
// "confirmar", which puts it into the composer with the caret at its end.
Popup {
    id: modal

    property int overlayId: -1
    // The composer's text field.
    property TextArea textField
    readonly property bool loading: Suggestion.isLoading
    readonly property string suggestion: Suggestion.suggestion

    objectName: "suggestionMessageModal"
    modal: true
    focus: true
    anchors.centerIn: parent
    width: Math.min(500, parent ? parent.width - 32 : 500)
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    function confirm() {
        const text = modal.suggestion
        if (modal.textField && text !== "") {
            // The program's fill, not the operator's typing.
            const marks = "programEdit" in modal.textField
            if (marks)
                modal.textField.programEdit = true
            modal.textField.text = text
            if (marks)
                modal.textField.programEdit = false
            modal.textField.cursorPosition = text.length
            modal.textField.forceActiveFocus()
        }
        modal.close()
    }

    background: Item {
        // A soft shadow under the card.
        Rectangle {
            anchors.fill: parent
            anchors.margins: -2
            anchors.topMargin: 0
            anchors.bottomMargin: -5
            radius: 14
            color: "#14000000"
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: -1
            anchors.bottomMargin: -2
            radius: 13
            color: "#14000000"
        }
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: "white"
        }
    }

    contentItem: ColumnLayout {
        spacing: 10

        Label {
            textFormat: Text.PlainText
            Layout.topMargin: 20
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            text: "Mensagem original ❌"
            font.pixelSize: 16
            font.bold: true
            color: Theme.text
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            implicitHeight: sentLabel.implicitHeight + 20
            radius: 8
            color: "#FFCDD2"
            Label {
                id: sentLabel
                objectName: "sentText"
                textFormat: Text.PlainText
                anchors.fill: parent
                anchors.margins: 10
                text: Suggestion.sentText
                wrapMode: Text.Wrap
                color: Theme.text
            }
        }

        Label {
            objectName: "suggestionTitle"
            textFormat: Text.PlainText
            visible: !modal.loading && Suggestion.hasSuggestion
            Layout.topMargin: 6
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            text: "Sugestão de resposta ✅"
            font.pixelSize: 16
            font.bold: true
            color: Theme.text
        }
        Rectangle {
            visible: !modal.loading && Suggestion.hasSuggestion
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            implicitHeight: suggestionLabel.implicitHeight + 20
            radius: 8
            color: "#C8E6C9"
            Label {
                id: suggestionLabel
                objectName: "suggestionText"
                textFormat: Text.PlainText
                anchors.fill: parent
                anchors.margins: 10
                text: Suggestion.hasSuggestion ? modal.suggestion : ""
                wrapMode: Text.Wrap
                color: Theme.text
            }
        }
        Button {
            id: retryButton
            objectName: "retryButton"
            visible: !modal.loading && Suggestion.hasSuggestion
            Layout.leftMargin: 20
            text: "nova tentativa"
            font.capitalization: Font.MixedCase
            topInset: 0
            bottomInset: 0
            Accessible.name: text
            contentItem: RowLayout {
                spacing: 6
                Icon { name: "refresh"; color: "#374151"; size: 18 }
                Label { text: retryButton.text; textFormat: Text.PlainText; color: "#374151"; font.pixelSize: 14 }
            }
            background: Rectangle {
                implicitHeight: 36
                radius: 6
                color: retryButton.down ? "#D1D5DB" : retryButton.hovered ? "#E5E7EB" : "#EEEEEE"
                border.width: retryButton.visualFocus ? 2 : 0
                border.color: Theme.indigo
            }
            onClicked: Suggestion.retry()
        }

        Rectangle {
            objectName: "notUnderstoodBox"
            visible: modal.suggestion === "error"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            implicitHeight: notUnderstood.implicitHeight + 20
            radius: 8
            color: "#FFE082"
            Label {
                id: notUnderstood
                objectName: "notUnderstoodText"
                textFormat: Text.PlainText
                anchors.fill: parent
                anchors.margins: 10
                text: "Não foi possível entender sua mensagem.\nPor favor, tente digitá-la novamente."
                wrapMode: Text.Wrap
                color: Theme.text
            }
        }
        Rectangle {
            objectName: "apiErrorBox"
            visible: modal.suggestion === "error_api"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            implicitHeight: apiError.implicitHeight + 20
            radius: 8
            color: "#FFE082"
            Label {
                id: apiError
                objectName: "apiErrorText"
                textFormat: Text.PlainText
                anchors.fill: parent
                anchors.margins: 10
                text: "Chave API inválida, cadastre uma chave API válida"
                wrapMode: Text.Wrap
                color: Theme.text
            }
        }

        RowLayout {
            objectName: "loadingRow"
            visible: modal.loading
            Layout.leftMargin: 20
            spacing: 8
            BusyIndicator {
                Layout.preferredWidth: 28
                Layout.preferredHeight: 28
                running: modal.loading
                Material.accent: Theme.navy
            }
            Label {
                textFormat: Text.PlainText
                text: "carregando..."
                color: Theme.muted
                font.bold: true
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 6
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 20
            spacing: 12
            Item { Layout.fillWidth: true }
            FilledButton {
                objectName: "cancelButton"
                text: "cancelar"
                fill: Theme.danger
                onClicked: modal.close()
            }
            FilledButton {
                objectName: "confirmButton"
                visible: Suggestion.hasSuggestion
                text: "confirmar"
                fill: Theme.success
                onClicked: modal.confirm()
            }
        }
    }

    onOpened: forceActiveFocus()
    onClosed: Navigator.closeOverlay(overlayId)
}
