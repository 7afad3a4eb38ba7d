#pragma once

#include <QLoggingCategory>
#include <QString>
#include <exception>

// Every logging category of the application (core and screens), declared here and defined once in log_categories.cpp.
// Their names are what filter rules, the tests and the docs name (QT_LOGGING_RULES="zarvi.realtime.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcAccount)         // zarvi.account
Q_DECLARE_LOGGING_CATEGORY(lcActiveSessions)  // zarvi.active_sessions
Q_DECLARE_LOGGING_CATEGORY(lcApi)             // zarvi.net: the REST client
Q_DECLARE_LOGGING_CATEGORY(lcChat)            // zarvi.chat
Q_DECLARE_LOGGING_CATEGORY(lcDeleteMessage)   // zarvi.delete_message
Q_DECLARE_LOGGING_CATEGORY(lcEditMessage)     // zarvi.edit_message
Q_DECLARE_LOGGING_CATEGORY(lcEvents)          // zarvi.events
Q_DECLARE_LOGGING_CATEGORY(lcFixSession)      // zarvi.fix_session
Q_DECLARE_LOGGING_CATEGORY(lcHoldingSessions) // zarvi.holding_sessions
Q_DECLARE_LOGGING_CATEGORY(lcImages)          // zarvi.images
Q_DECLARE_LOGGING_CATEGORY(lcLogin)           // zarvi.login
Q_DECLARE_LOGGING_CATEGORY(lcMedia)           // zarvi.media: the camera and the media module
Q_DECLARE_LOGGING_CATEGORY(lcNotifications)   // zarvi.notifications
Q_DECLARE_LOGGING_CATEGORY(lcReactions)       // zarvi.reactions
Q_DECLARE_LOGGING_CATEGORY(lcRecorder)        // zarvi.media.recorder: voice recordings from the composer
Q_DECLARE_LOGGING_CATEGORY(lcRealtime)        // zarvi.realtime: the protocol client and its controller
Q_DECLARE_LOGGING_CATEGORY(lcSchedule)        // zarvi.schedule
Q_DECLARE_LOGGING_CATEGORY(lcStore)           // zarvi.store
Q_DECLARE_LOGGING_CATEGORY(lcSuggestions)     // zarvi.suggestions
Q_DECLARE_LOGGING_CATEGORY(lcTags)            // zarvi.tags
Q_DECLARE_LOGGING_CATEGORY(lcShell)           // zarvi.shell: the program itself: instance, window, log file
Q_DECLARE_LOGGING_CATEGORY(lcUi)              // zarvi.ui: the screens and links
Q_DECLARE_LOGGING_CATEGORY(lcUiMediaFile)     // zarvi.media.file: recordings fetched for the player
Q_DECLARE_LOGGING_CATEGORY(lcUiPreview)       // zarvi.ui.preview: link previews

// One line, unquoted. Coroutines log through these plain functions: gcc 12 rejects the
// function-name array that the qCWarning macros record when they appear inside a coroutine.
void logLine(const QLoggingCategory &category, const QString &line, QtMsgType level = QtWarningMsg);
// A failure: prefix followed by the error's text (a ZarviError's message, otherwise what()).
void logFailure(const QLoggingCategory &category, const QString &prefix, const std::exception &error,
                QtMsgType level = QtWarningMsg);
