pragma Singleton
import QtQuick
import Zarvi.Ui

// Copies a message's text and tells the operator how it went, briefly.
QtObject {
    function copyMessage(text) {
        if (App.copyToClipboard(text))
            App.showMessageBar("Mensagem copiada!", "#057A55", 400)
        else
            App.showMessageBar("Falha ao copiar a mensagem.", Theme.danger, 400)
    }
}
