#pragma once

#include "app/desktop_notifier.h"
#include "app/observable.h"
#include "app/service_registry.h"

#include <QObject>
#include <memory>

class QNetworkAccessManager;

// Counts of messages the operator has not seen, per session, for the panel's badges, and the
// desktop notifications of realtime events. A session without an entry counts 0; counts only
// grow by one or go back to 0, and survive a logout.
class NotificationController : public QObject, public Service
{
    Q_OBJECT
    Q_PROPERTY(ObservableMap *unseenMessages READ unseenMessages CONSTANT)
    Q_PROPERTY(ObservableMap *unseenHoldingMessages READ unseenHoldingMessages CONSTANT)
    Q_PROPERTY(int sessionsWithUnseenMessagesCount READ sessionsWithUnseenMessagesCount NOTIFY
                   sessionsWithUnseenMessagesCountChanged)
    // Every unseen message of the active sessions: the window title and the launcher badge.
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY sessionsWithUnseenMessagesCountChanged)
    // Whether the window has the keyboard (set by the window): a notification about the open
    // conversation is shown only when it has not.
    Q_PROPERTY(bool windowActive READ windowActive WRITE setWindowActive NOTIFY windowActiveChanged)

public:
    static const QString iconPath; // Routes::notificationIcon, on the asset URL

    // assetUrl is the static asset server holding the icon (the asset_url setting when empty).
    explicit NotificationController(ServiceRegistry &registry, QObject *parent = nullptr);
    ~NotificationController() override;

    void setNotifier(std::unique_ptr<DesktopNotifier> notifier);
    void setAssetUrl(const QString &url) { m_assetUrl = url; }
    // Where icons are written; the application's data directory unless set.
    void setSupportDirectory(const QString &dir) { m_supportDir = dir; }
    // Off: showNotification only emits notificationRequested; no icon is fetched and nothing
    // reaches the desktop. On unless switched off (benchmarks and headless runs switch it off).
    void setDesktopNotificationsEnabled(bool enabled) { m_desktopEnabled = enabled; }
    bool desktopNotificationsEnabled() const { return m_desktopEnabled; }

    ObservableMap *unseenMessages() const { return m_unseen; }
    ObservableMap *unseenHoldingMessages() const { return m_unseenHolding; }

    Q_INVOKABLE void incrementNotification(qint64 sessionId);
    Q_INVOKABLE void markSessionAsSeen(qint64 sessionId);
    Q_INVOKABLE void incrementHoldingNotification(qint64 sessionId);
    Q_INVOKABLE void markHoldingSessionAsSeen(qint64 sessionId);
    // Sessions of unseenMessages whose count is above 0.
    int sessionsWithUnseenMessagesCount() const;
    int unreadCount() const;
    bool windowActive() const { return m_windowActive; }
    void setWindowActive(bool active);
    // Whether a notification about that session is worth showing: not when it is the open
    // conversation (openId) in a window the operator is looking at.
    bool worthNotifying(qint64 sessionId, qint64 openId) const { return sessionId != openId || !m_windowActive; }

    // Downloads the icon (no credentials), writes it as "<millisecond>.png" in the support
    // directory and shows the notification. Nobody waits; a failed download or write shows
    // nothing and reports nothing.
    // target is what a click on it opens: "session:<id>" (an active session), "waiting:<id>"
    // (a waiting session), "queue:<id>" (the queue of a new waiting session); empty for none.
    Q_INVOKABLE void showNotification(const QString &text, const QString &title = QString(),
                                      const QString &target = QString());
    // What a click on a notification does (the notifier calls it; tests may too).
    Q_INVOKABLE void activate(const QString &target);

Q_SIGNALS:
    void sessionsWithUnseenMessagesCountChanged();
    // Every showNotification call, before the icon is fetched.
    void notificationRequested(const QString &title, const QString &text, const QString &target);
    // A notification was clicked: the window comes forward and opens the target.
    void notificationActivated(const QString &target);
    void windowActiveChanged();
    // The notification went to the desktop with this icon file.
    void notificationShown(const QString &title, const QString &text, const QString &iconFile);

private:
    ObservableMap *m_unseen;
    ObservableMap *m_unseenHolding;
    std::unique_ptr<DesktopNotifier> m_notifier;
    QNetworkAccessManager *m_nam;
    QString m_assetUrl;
    QString m_supportDir;
    bool m_desktopEnabled = true;
    bool m_windowActive = false;
    std::unique_ptr<class LauncherBadge> m_badge;
};
