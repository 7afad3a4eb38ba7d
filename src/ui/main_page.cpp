/*
 * Resolves the main page's controllers from ServiceRegistry instead of holding them. make()
 * registers them and signals the change. build() then starts the user refresh, realtime events,
 * the version check and the session load. The realtime and versions lookups return null when no
 * such controller is registered, so callers check before use.
 */
#include "main_page.h"

#include "qml_controllers.h"

#include "controllers/controllers_setup.h"

namespace {
template <typename T>
T *pageBound()
{
    ServiceRegistry &registry = ServiceRegistry::instance();
    // Missing controllers give null; found ones are marked C++-owned so QML never deletes them.
    if (!registry.has<T>())
        return nullptr;
    T *object = registry.find<T>();
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return object;
}
} // namespace

MainPage::MainPage(QObject *parent) : QObject(parent)
{
    screens::installHooks();
    // The controllers come and go with the page.
    connect(screens::registered<Navigator>(), &Navigator::currentRouteChanged, this, &MainPage::controllersChanged);
}

PusherController *MainPage::realtime() const
{
    return pageBound<PusherController>();
}

VersionsController *MainPage::versions() const
{
    return pageBound<VersionsController>();
}

bool MainPage::make()
{
    registerMainPageControllers(ServiceRegistry::instance());
    Q_EMIT controllersChanged();
    return true;
}

void MainPage::build()
{
    ServiceRegistry &registry = ServiceRegistry::instance();
    // Dereferenced without a check, so make() must have registered these controllers first.
    registry.find<UserController>()->startRefresh();
    if (PusherController *p = realtime())
        p->start();
    if (VersionsController *v = versions())
        v->startCheck();
    auto *active = registry.find<ActiveSessionsController>();
    // Sessions already loaded are not fetched again when build() runs again.
    if (!active->sessionsLoaded())
        active->loadActiveSessions(false);
}

void MainPage::followOperatorChannels()
{
    // Does nothing when no realtime controller is registered.
    if (PusherController *p = realtime())
        p->activeSessionsEvents();
}
