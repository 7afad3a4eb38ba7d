/*
 * Forwards controller notices and QML requests to the window as signals. For each controller the
 * registry holds, the constructor connects its notices to showMessageBar, green for success and
 * red for failures, and every bar request leaves as messageBarRequested. formatDateTime hands a
 * local ISO moment to the shared formatter. logout starts the user controller's logout without
 * waiting for it.
 */
#include "shell.h"

#include "qml_controllers.h"

#include "app/log_categories.h"
#include "controllers/chat_controller.h"
#include "controllers/holding_sessions_controller.h"
#include "controllers/run_detached.h"
#include "controllers/tags_controller.h"
#include "controllers/user_controller.h"
#include "utils/helpers.h"

#include <QLoggingCategory>

Shell::Shell(QObject *parent) : QObject(parent)
{
    screens::installHooks();
    ServiceRegistry &registry = ServiceRegistry::instance();
    if (registry.has<HoldingSessionsController>()) {
        auto *holding = registry.find<HoldingSessionsController>();
        connect(holding, &HoldingSessionsController::sessionStarted, this,
                [this](qint64, const QString &message) { showMessageBar(message, QStringLiteral("#057A55"), 500); });
        connect(holding, &HoldingSessionsController::takenByOther, this, [this](qint64, const QString &message) {
            showMessageBar(message, QStringLiteral("#E02424"), 0, QStringLiteral("Erro"));
        });
    }
    // A recording's upload ends after its recorder may have left the screen.
    if (registry.has<ChatController>()) {
        connect(registry.find<ChatController>(), &ChatController::recordedAudioFailed, this,
                [this](const QString &message, qint64) { showMessageBar(message, QStringLiteral("#E02424")); });
    }
    // Shown over the login page the operator was taken to.
    if (registry.has<UserController>()) {
        connect(registry.find<UserController>(), &UserController::sessionRevoked, this,
                [this](const QString &message) { showMessageBar(message, QStringLiteral("#E02424")); });
    }
    // A tag's answer may come after its dialog has closed.
    if (registry.has<TagsController>()) {
        auto *tags = registry.find<TagsController>();
        connect(tags, &TagsController::tagNotice, this, [this](const QString &text, bool added) {
            // An added tag shows green and anything else red, both for the tags controller's
            // notice time.
            showMessageBar(text, added ? QStringLiteral("#057A55") : QStringLiteral("#E02424"),
                           TagsController::kNoticeMs);
        });
        connect(tags, &TagsController::tagToggleFailed, this, [this](const QString &message) {
            showMessageBar(message, QStringLiteral("#E02424"), 0, QStringLiteral("Erro"));
        });
    }
}

void Shell::showMessageBar(const QString &text, const QString &color, int durationMs, const QString &title)
{
    Q_EMIT messageBarRequested(text, color, durationMs, title);
}

QString Shell::formatDateTime(const QDateTime &at)
{
    if (!at.isValid())
        return QString();
    // The moment is made local before it is written as ISO text, so the formatter receives the
    // local clock time.
    return Helpers::formatDateTime(at.toLocalTime().toString(Qt::ISODate));
}

void Shell::quit()
{
    Q_EMIT quitRequested();
}

void Shell::logout()
{
    // The user controller is looked up without a has check, so it must be registered before logout
    // is called.
    auto *user = ServiceRegistry::instance().find<UserController>();
    // The logout runs detached, and a failure is logged under the UI category with this prefix
    // instead of reaching the caller.
    runDetached(user, user->logout(false), FailureLog(lcUi(), QStringLiteral("logout failed: ")));
}
