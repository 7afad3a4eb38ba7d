import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zarvi.Ui

// A location message: the map picture (the same for every place), the place's link text and
// "Abrir no mapa"; the picture and the link open the place's search on the maps site.
Rectangle {
    id: location

    property real latitude: 0
    property real longitude: 0
    property string clientUrl
    // The picture shown above the link; the static map of the maps_url setting.
    property string mapImageUrl: Links.staticMapUrl

    readonly property string mapUrl: Links.mapSearchUrl(latitude, longitude)
    readonly property real pictureWidth: Math.min(Window.width > 0 ? Window.width : 250, 250)

    function openMap() {
        if (!Links.openWebLink(mapUrl))
            Shell.showMessageBar("Link inválido ou não pode ser aberto", "", 4000)
    }

    objectName: "locationMessage"
    width: pictureWidth
    height: map.height + 55
    radius: 12
    color: "transparent"

    Item {
        id: map
        objectName: "locationMap"
        width: location.pictureWidth
        height: location.pictureWidth * 0.6

        RoundedImage {
            id: picture
            objectName: "locationPicture"
            anchors.fill: parent
            radius: 8
            fillMode: RoundedImage.Cover
            source: location.mapImageUrl
        }

        // The loading indicator of the conversation, in the picture's place.
        Rectangle {
            objectName: "locationLoading"
            anchors.fill: parent
            radius: 8
            color: "#F3F4F6"
            visible: picture.status === RoundedImage.Loading
            BusyIndicator {
                anchors.centerIn: parent
                running: parent.visible
                Material.accent: Theme.navy
            }
        }

        Icon {
            objectName: "locationPin"
            anchors.centerIn: parent
            visible: picture.status === RoundedImage.Error || picture.status === RoundedImage.Null
            name: "location"
            color: "#F44336"
            size: 150
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: location.openMap()
        }
    }

    Label {
        id: link
        objectName: "locationClientUrl"
        anchors.top: map.bottom
        anchors.topMargin: 8
        width: parent.width
        text: location.clientUrl
        textFormat: Text.PlainText
        color: Qt.rgba(0, 0, 0, 0.87)
        font.pixelSize: 14
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    Label {
        objectName: "locationOpen"
        textFormat: Text.PlainText
        anchors.top: link.bottom
        anchors.topMargin: 4
        text: "Abrir no mapa"
        color: "#2196F3"
        font.underline: true
        Accessible.role: Accessible.Link
        Accessible.name: text
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: location.openMap()
        }
    }
}
