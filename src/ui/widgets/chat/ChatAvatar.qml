import QtQuick
import Zarvi.Ui

// The customer's round picture in the header, 48 pixels: the loading indicator while it loads,
// the generic avatar when there is none or it cannot be loaded.
Item {
    id: avatar

    property string url

    implicitWidth: 48
    implicitHeight: 48
    width: 48
    height: 48
    Accessible.ignored: true

    RoundedImage {
        id: picture
        objectName: "avatarPicture"
        anchors.fill: parent
        radius: width / 2
        fillMode: RoundedImage.Cover
        source: avatar.url
        visible: status === RoundedImage.Ready
    }

    RoundedImage {
        objectName: "avatarFallback"
        anchors.fill: parent
        radius: width / 2
        fillMode: RoundedImage.Cover
        source: "qrc:/Zarvi/Ui/assets/images/avatar.jpg"
        visible: picture.status !== RoundedImage.Ready && picture.status !== RoundedImage.Loading
    }

    LoadingIndicator {
        anchors.fill: parent
        radius: width / 2
        visible: picture.status === RoundedImage.Loading
    }
}
