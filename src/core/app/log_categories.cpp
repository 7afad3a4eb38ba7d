/*
 * Defines every logging category the header declares and the two plain logging functions that
 * coroutines use. `logFailure` checks the category before building any text, then hands the line
 * to `logLine`, which picks the matching qC macro for the level.
 */
#include "app/log_categories.h"

#include "app/zarvi_error.h"

Q_LOGGING_CATEGORY(lcAccount, "zarvi.account")
Q_LOGGING_CATEGORY(lcActiveSessions, "zarvi.active_sessions")
Q_LOGGING_CATEGORY(lcApi, "zarvi.net")
Q_LOGGING_CATEGORY(lcChat, "zarvi.chat")
Q_LOGGING_CATEGORY(lcDeleteMessage, "zarvi.delete_message")
Q_LOGGING_CATEGORY(lcEditMessage, "zarvi.edit_message")
Q_LOGGING_CATEGORY(lcEvents, "zarvi.events")
Q_LOGGING_CATEGORY(lcFixSession, "zarvi.fix_session")
Q_LOGGING_CATEGORY(lcHoldingSessions, "zarvi.holding_sessions")
Q_LOGGING_CATEGORY(lcImages, "zarvi.images")
Q_LOGGING_CATEGORY(lcLogin, "zarvi.login")
Q_LOGGING_CATEGORY(lcMedia, "zarvi.media")
Q_LOGGING_CATEGORY(lcNotifications, "zarvi.notifications")
Q_LOGGING_CATEGORY(lcReactions, "zarvi.reactions")
Q_LOGGING_CATEGORY(lcRecorder, "zarvi.media.recorder")
Q_LOGGING_CATEGORY(lcRealtime, "zarvi.realtime")
Q_LOGGING_CATEGORY(lcSchedule, "zarvi.schedule")
Q_LOGGING_CATEGORY(lcStore, "zarvi.store")
Q_LOGGING_CATEGORY(lcSuggestions, "zarvi.suggestions")
Q_LOGGING_CATEGORY(lcTags, "zarvi.tags")
Q_LOGGING_CATEGORY(lcShell, "zarvi.shell")
Q_LOGGING_CATEGORY(lcUi, "zarvi.ui")
Q_LOGGING_CATEGORY(lcUiMediaFile, "zarvi.media.file")
Q_LOGGING_CATEGORY(lcUiPreview, "zarvi.ui.preview")

void logLine(const QLoggingCategory &category, const QString &line, QtMsgType level)
{
    switch (level) {
    case QtDebugMsg: qCDebug(category).noquote() << line; break;
    case QtInfoMsg: qCInfo(category).noquote() << line; break;
    // A fatal level is written as critical, so nothing here ends the program.
    case QtCriticalMsg:
    case QtFatalMsg: qCCritical(category).noquote() << line; break;
    case QtWarningMsg: qCWarning(category).noquote() << line; break;
    }
}

void logFailure(const QLoggingCategory &category, const QString &prefix, const std::exception &error, QtMsgType level)
{
    // A fatal level is checked as critical, the level it is written at; a disabled category skips
    // the cast and the text building.
    if (!category.isEnabled(level == QtFatalMsg ? QtCriticalMsg : level))
        return;
    const auto *zarvi = dynamic_cast<const ZarviError *>(&error);
    // A `ZarviError` supplies its own message; any other exception's `what()` is read as UTF-8.
    logLine(category, prefix + (zarvi ? zarvi->message() : QString::fromUtf8(error.what())), level);
}
