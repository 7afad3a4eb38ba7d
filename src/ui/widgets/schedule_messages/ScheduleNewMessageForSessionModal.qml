import Zarvi.Ui

// Schedules a message for the open conversation's customer, or edits one (record set).
ScheduleMessageForm {
    objectName: "scheduleForSessionDialog"
    forSession: true
}
