#pragma once

// A stand-in for the desktop's notification daemon: owns org.freedesktop.Notifications on the
// session bus (the private one scripts/test starts) and keeps every Notify call.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// Answers Notify like a notification daemon and keeps what it was given.
class FakeNotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call
    {
        QString appName, icon, summary, body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
        uint id = 0;
    };
    QList<Call> calls;
    // What the daemon says it can do; "body-markup" makes it read the body as markup.
    QStringList capabilities{QStringLiteral("body"), QStringLiteral("body-markup")};
    int capabilityQuestions = 0;

public Q_SLOTS:
    QStringList GetCapabilities()
    {
        ++capabilityQuestions;
        return capabilities;
    }

    uint Notify(const QString &appName, uint replacesId, const QString &icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout)
    {
        Q_UNUSED(replacesId)
        const uint id = uint(calls.size()) + 1000;
        calls.append({appName, icon, summary, body, actions, hints, timeout, id});
        return id;
    }

public:
    // What the daemon sends when the person clicks a notification (action "default") or one of
    // its buttons.
    static void invoke(uint id, const QString &action = QStringLiteral("default"))
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("ActionInvoked"));
        signal << id << action;
        QDBusConnection::sessionBus().send(signal);
    }
};

// Registers the service for the lifetime of the object; ok() is false when the bus or the
// name is not available.
class FakeNotificationBus
{
public:
    explicit FakeNotificationBus(FakeNotificationService *service) : m_bus(QDBusConnection::sessionBus())
    {
        m_ok = m_bus.isConnected()
            && m_bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), service,
                                    QDBusConnection::ExportAllSlots)
            && m_bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    ~FakeNotificationBus()
    {
        m_bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }
    FakeNotificationBus(const FakeNotificationBus &) = delete;
    FakeNotificationBus &operator=(const FakeNotificationBus &) = delete;
    bool ok() const { return m_ok; }

private:
    QDBusConnection m_bus;
    bool m_ok = false;
};
