import Zarvi.Ui

// Schedules a message for a number typed or a contact picked, or edits one (record set).
ScheduleMessageForm {
    objectName: "scheduleNewMessageDialog"
    forSession: false
}
