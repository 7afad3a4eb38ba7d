pragma Singleton
import QtQuick
import Zarvi.Ui

// Copies a message's text and tells the operator how it went, briefly.
QtObject {
    function copyMessage(text) {
        if (Links.copyToClipboard(text))
            Shell.showMessageBar("Mensagem copiada!", "#057A55", 400)
        else
            Shell.showMessageBar("Falha ao copiar a mensagem.", Theme.danger, 400)
    }
}
