import Zarvi.Ui

// Every scheduled message of the company, opened from the sessions panel.
ScheduledMessagesList {
    objectName: "scheduledMessagesDialog"
}
