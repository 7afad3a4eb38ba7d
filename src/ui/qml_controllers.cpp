/*
 * Defines installHooks and the creators of the objects QML makes, each of which calls installHooks
 * first.
 */
#include "qml_controllers.h"

#include "link_preview.h"
#include "qml_records.h"
#include "rounded_image.h"

void screens::installHooks()
{
    // Set again on each call, always to the same function: list items handed to QML stay owned by
    // C++, so QML's collector never deletes them.
    ObservableListBase::keepCppOwned = [](QObject *object) {
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    };
    // Pictures and link previews seen by an operator who signed out are not kept for the next.
    static bool watchingSignOut = false;
    ServiceRegistry &registry = ServiceRegistry::instance();
    // The flag makes the connection once per process, and only once UserController is registered;
    // a call made before that connects on a later call.
    if (!watchingSignOut && registry.has<UserController>()) {
        watchingSignOut = true;
        QObject::connect(registry.find<UserController>(), &UserController::signedOut, [] {
            RoundedImage::clearCache();
            LinkPreviewData::clearCache();
        });
    }
}

SessionOpening *SessionOpeningSingleton::create(QQmlEngine *, QJSEngine *)
{
    screens::installHooks();
    return new SessionOpening(ServiceRegistry::instance());
}

LoginAttemptItem::LoginAttemptItem(QObject *parent) : LoginAttempt(ServiceRegistry::instance(), parent)
{
    screens::installHooks();
}

SessionSearchItem::SessionSearchItem(QObject *parent) : SessionSearch(ServiceRegistry::instance(), parent)
{
    screens::installHooks();
}
