import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zarvi.Ui

// The login card: e-mail, password, "Entrar" and the password-recovery link. A new page (and
// a new attempt) every time the route is shown.
Page {
    id: page

    property var routeArguments: ({})
    property var attempt: App.newLoginAttempt()
    property bool submittedOnce: false
    objectName: "loginPage"

    function validate() {
        submittedOnce = true
        return email.errorText === "" && password.errorText === ""
    }

    function submit() {
        if (!validate())
            return
        page.attempt.start(email.text, password.text)
    }

    background: Rectangle { color: Theme.page }

    Connections {
        target: page.attempt
        function onStarted() { App.showMessageBar("Carregando...") }
        function onMessageChanged() {
            if (page.attempt.message.length > 0)
                App.showMessageBar(page.attempt.message)
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 64
        clip: true

        ColumnLayout {
            id: column
            width: Math.min(400, page.width - 32)
            x: (page.width - width) / 2
            y: Math.max(32, (page.height - implicitHeight) / 2)
            spacing: 20

            Image {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 200
                Layout.preferredHeight: 200 * sourceSize.height / Math.max(1, sourceSize.width)
                source: "../assets/images/zarvi_logo.png"
                fillMode: Image.PreserveAspectFit
                Accessible.role: Accessible.Graphic
                Accessible.name: "Zarvi"
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: form.implicitHeight + 48
                radius: 12
                color: Theme.card
                border.width: 1
                border.color: "#E5E7EB"

                ColumnLayout {
                    id: form
                    anchors.fill: parent
                    anchors.margins: 24
                    spacing: 20

                    InputWidget {
                        id: email
                        objectName: "emailField"
                        Layout.fillWidth: true
                        label: "E-mail"
                        errorText: page.submittedOnce ? page.attempt.fieldError(text) : ""
                        field.focus: true
                        field.KeyNavigation.tab: password.field
                        onSubmitted: password.field.forceActiveFocus()
                    }

                    InputWidget {
                        id: password
                        objectName: "passwordField"
                        Layout.fillWidth: true
                        label: "Senha"
                        obscureText: true
                        errorText: page.submittedOnce ? page.attempt.fieldError(text) : ""
                        field.KeyNavigation.tab: enter
                        onSubmitted: page.submit()
                    }

                    FilledButton {
                        id: enter
                        objectName: "enterButton"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 48
                        text: "Entrar"
                        KeyNavigation.tab: forgot
                        onClicked: page.submit()
                    }

                    TextButton {
                        id: forgot
                        objectName: "forgotButton"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 48
                        text: "Esqueci minha senha"
                        KeyNavigation.tab: email.field
                        onClicked: App.openUrl(App.serverUrl + "/forgot-password")
                    }
                }
            }
        }
    }
}
