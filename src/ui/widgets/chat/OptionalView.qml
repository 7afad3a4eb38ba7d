import QtQuick
import Zarvi.Ui

// Places a part of the conversation that is built by its own file (a content view, the
// composer, the message menu) by its type name. When that file is not part of the build the
// place stays empty and quiet, so the conversation never fails over a missing part.
// `properties` is handed to the part when it is made and again whenever it changes.
Loader {
    id: view

    property string type
    property var properties: ({})
    // Shown instead while the part is not built in (nothing when null).
    property Component fallback: null
    readonly property string file: type === "" ? "" : App.screenFile(type)
    readonly property bool available: file !== ""

    function load() {
        if (view.available)
            view.setSource(view.file, view.properties)
        else
            view.sourceComponent = view.fallback
    }

    function apply() {
        if (!view.item)
            return
        for (const key in view.properties) {
            if (key in view.item && view.item[key] !== view.properties[key])
                view.item[key] = view.properties[key]
        }
    }

    property bool completed: false
    onFileChanged: if (completed) load()
    onPropertiesChanged: apply()
    Component.onCompleted: {
        completed = true
        load()
    }
}
