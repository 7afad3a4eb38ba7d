import QtQuick
import QtQuick.Dialogs
import Zarvi.Ui

// The platform's file dialog for FilePicker's picks; closing it without a choice is a cancel.
Item {
    id: host

    function show(multiple, nameFilters) {
        dialog.fileMode = multiple ? FileDialog.OpenFiles : FileDialog.OpenFile
        dialog.nameFilters = nameFilters
        dialog.open()
    }

    FileDialog {
        id: dialog
        title: "Selecionar arquivo"
        onAccepted: FilePicker.deliver(dialog.fileMode === FileDialog.OpenFiles ? dialog.selectedFiles : [dialog.selectedFile])
        onRejected: FilePicker.deliver([])
    }
}
