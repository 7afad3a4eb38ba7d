/*
 * Holds the push-messaging configuration copied from Settings and a flag set by initialize; the
 * background entry point only makes sure a NotificationController is registered.
 */
#include "controllers/push_messaging.h"

#include "app/service_registry.h"
#include "app/settings.h"
#include "controllers/notification_controller.h"

PushMessaging::Config PushMessaging::configFrom(const Settings &settings)
{
    return Config{settings.pushApiKey,       settings.pushAppId,      settings.pushSenderId,
                  settings.pushProjectId,    settings.pushAuthDomain, settings.pushStorageBucket,
                  settings.pushMeasurementId};
}

void PushMessaging::initialize(const Config &config)
{
    m_config = config;
    m_initialized = true;
}

void PushMessaging::handleBackgroundMessage(ServiceRegistry &registry, const QByteArray &message)
{
    // The message content is never read.
    Q_UNUSED(message)
    if (!registry.has<NotificationController>())
        registry.put(new NotificationController(registry));
}
