#pragma once

#include <QString>

struct Settings;
class ServiceRegistry;

// The push-messaging layer: initialised with the deployment's client configuration and then
// left alone. The desk subscribes to no push message; realtime events arrive over the
// WebSocket instead.
class PushMessaging
{
public:
    struct Config
    {
        QString apiKey;
        QString appId;
        QString senderId;
        QString projectId;
        QString authDomain;
        QString storageBucket;
        QString measurementId;
    };

    static Config configFrom(const Settings &settings);

    void initialize(const Config &config);
    bool isInitialized() const { return m_initialized; }
    const Config &config() const { return m_config; }
    // Topics subscribed: none, ever.
    int subscriptionCount() const { return 0; }

    // The background entry point: makes sure a NotificationController is registered and
    // ignores the message.
    static void handleBackgroundMessage(ServiceRegistry &registry, const QByteArray &message);

private:
    Config m_config;
    bool m_initialized = false;
};
