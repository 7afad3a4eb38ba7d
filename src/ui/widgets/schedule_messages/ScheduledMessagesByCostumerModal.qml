import QtQuick
import Zarvi.Ui

// The scheduled messages of the open conversation's customer, read when the dialog opens.
ScheduledMessagesList {
    objectName: "scheduledByCostumerDialog"
    costumerToken: Chat.session && Chat.session.costumer ? Chat.session.costumer.token : ""
    costumerName: Chat.session && Chat.session.costumer ? Chat.session.costumer.name : ""
    // Fixed at opening: the customer is the one whose conversation was open then.
    Component.onCompleted: {
        costumerToken = costumerToken
        costumerName = costumerName
    }
}
