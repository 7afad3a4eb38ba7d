import QtQuick
import Zarvi.Ui

// The login card: e-mail, password, "Entrar" and the password-recovery link. A new page (and
// a new attempt) every time the route is shown.
// Only plain Qt Quick items, drawn like the Material controls of the other screens: this is
// the first screen, and it shows without loading Qt Quick Controls.
FocusScope {
    id: page

    property var routeArguments: ({})
    readonly property LoginAttempt attempt: LoginAttempt {}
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

    Rectangle {
        anchors.fill: parent
        color: Theme.page
    }

    Connections {
        target: page.attempt
        function onStarted() { Shell.showMessageBar("Carregando...") }
        function onMessageChanged() {
            if (page.attempt.message.length > 0)
                Shell.showMessageBar(page.attempt.message)
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 64
        clip: true

        Column {
            id: column
            width: Math.min(400, page.width - 32)
            x: (page.width - width) / 2
            y: Math.max(32, (page.height - implicitHeight) / 2)
            spacing: 20

            Image {
                objectName: "logo"
                x: (column.width - width) / 2
                width: 200
                height: 200 * sourceSize.height / Math.max(1, sourceSize.width)
                source: "image://assets/zarvi_logo.png"
                fillMode: Image.PreserveAspectFit
                Accessible.role: Accessible.Graphic
                Accessible.name: "Zarvi"
            }

            Rectangle {
                width: column.width
                height: form.implicitHeight + 48
                radius: 12
                color: Theme.card
                border.width: 1
                border.color: "#E5E7EB"

                Column {
                    id: form
                    x: 24
                    y: 24
                    width: parent.width - 48
                    spacing: 20

                    InputWidget {
                        id: email
                        objectName: "emailField"
                        width: form.width
                        label: "E-mail"
                        errorText: page.submittedOnce ? page.attempt.fieldError(text) : ""
                        field.focus: true
                        field.KeyNavigation.tab: password.field
                        onSubmitted: password.field.forceActiveFocus()
                    }

                    InputWidget {
                        id: password
                        objectName: "passwordField"
                        width: form.width
                        label: "Senha"
                        obscureText: true
                        errorText: page.submittedOnce ? page.attempt.fieldError(text) : ""
                        field.KeyNavigation.tab: enter
                        onSubmitted: page.submit()
                    }

                    PlainButton {
                        id: enter
                        objectName: "enterButton"
                        width: form.width
                        height: 48
                        text: "Entrar"
                        KeyNavigation.tab: forgot
                        onClicked: page.submit()
                    }

                    PlainButton {
                        id: forgot
                        objectName: "forgotButton"
                        width: form.width
                        height: 48
                        flat: true
                        text: "Esqueci minha senha"
                        KeyNavigation.tab: email.field
                        onClicked: Links.openUrl(Links.serverUrl + "/forgot-password")
                    }
                }
            }
        }
    }
}
