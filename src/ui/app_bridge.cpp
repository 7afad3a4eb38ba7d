#include "app_bridge.h"

#include "app/navigator.h"
#include "app/service_registry.h"
#include "app/settings.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/chat_controller.h"
#include "controllers/controllers_setup.h"
#include "controllers/holding_sessions_controller.h"
#include "controllers/login_attempt.h"
#include "controllers/notification_controller.h"
#include "controllers/pusher_controller.h"
#include "controllers/user_controller.h"
#include "controllers/versions_controller.h"

#include <QDesktopServices>
#include <QLoggingCategory>
#include <QUrl>

Q_LOGGING_CATEGORY(lcUi, "zarvi.ui")

UiApp::UiApp(ServiceRegistry &registry, QObject *parent) : QObject(parent), m_registry(registry)
{
    // Main-page controllers come and go with the page.
    connect(navigator(), &Navigator::currentRouteChanged, this, &UiApp::mainPageChanged);
}

UiApp *UiApp::create(QQmlEngine *, QJSEngine *)
{
    return new UiApp(ServiceRegistry::instance());
}

Navigator *UiApp::navigator() const { return m_registry.find<Navigator>(); }
UserController *UiApp::user() const { return m_registry.find<UserController>(); }
ActiveSessionsController *UiApp::active() const { return m_registry.find<ActiveSessionsController>(); }
HoldingSessionsController *UiApp::holding() const { return m_registry.find<HoldingSessionsController>(); }
ChatController *UiApp::chat() const { return m_registry.find<ChatController>(); }
NotificationController *UiApp::notifications() const { return m_registry.find<NotificationController>(); }

PusherController *UiApp::pusher() const
{
    return m_registry.has<PusherController>() ? m_registry.find<PusherController>() : nullptr;
}

VersionsController *UiApp::versions() const
{
    return m_registry.has<VersionsController>() ? m_registry.find<VersionsController>() : nullptr;
}

QString UiApp::serverUrl() const
{
    return Settings::current().serverUrl;
}

LoginAttempt *UiApp::newLoginAttempt()
{
    auto *attempt = new LoginAttempt(m_registry);
    QQmlEngine::setObjectOwnership(attempt, QQmlEngine::JavaScriptOwnership);
    return attempt;
}

void UiApp::makeMainPage()
{
    registerMainPageControllers(m_registry);
    Q_EMIT mainPageChanged();
}

void UiApp::buildMainPage()
{
    user()->startRefresh();
    if (PusherController *p = pusher())
        p->start();
    if (VersionsController *v = versions())
        v->startCheck();
    if (!active()->sessionsLoaded())
        active()->loadActiveSessions(false);
}

bool UiApp::openUrl(const QString &url)
{
    if (QDesktopServices::openUrl(QUrl(url)))
        return true;
    qCWarning(lcUi).noquote() << "Não foi possível abrir o link.";
    return false;
}

void UiApp::showMessageBar(const QString &text, const QString &color, int durationMs)
{
    Q_EMIT messageBarRequested(text, color, durationMs);
}

bool UiApp::openDownloadLink(const QString &url)
{
    const QUrl link(url, QUrl::StrictMode);
    if (!link.isValid() || (link.scheme() != QLatin1String("https") && link.scheme() != QLatin1String("http"))) {
        qCWarning(lcUi).noquote() << "Não foi possível abrir o link.";
        return false;
    }
    return openUrl(link.toString());
}

void UiApp::quit()
{
    Q_EMIT quitRequested();
}
