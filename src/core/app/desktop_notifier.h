#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// Shows one desktop notification. Linux uses the freedesktop notification service over the
// session bus; a Windows build gives the window's tray-icon toast behind the same interface.
class DesktopNotifier
{
public:
    using Activated = std::function<void(const QString &target)>;
    virtual ~DesktopNotifier() = default;
    // Fire and forget: a missing notification service shows nothing and reports nothing.
    // Title and body are plain text, whatever characters they hold. target names what a click
    // on it opens (empty: nothing); the click reaches the activation handler with it.
    virtual void show(const QString &title, const QString &body, const QString &iconPath,
                      const QString &target = QString()) = 0;
    void setActivationHandler(Activated handler) { m_activated = std::move(handler); }

protected:
    void activated(const QString &target) const
    {
        if (m_activated && !target.isEmpty())
            m_activated(target);
    }

private:
    Activated m_activated;
};

class FreedesktopSignals;

// org.freedesktop.Notifications.Notify with the application name "Zarvi", the default action
// (a click on the notification) and the desktop's own message sound; ActionInvoked for one of
// ours calls the activation handler.
class FreedesktopNotifier : public DesktopNotifier
{
public:
    FreedesktopNotifier();
    ~FreedesktopNotifier() override;
    void show(const QString &title, const QString &body, const QString &iconPath,
              const QString &target = QString()) override;

    // A service that reads the body as markup gets it escaped; one that does not, gets it as it
    // is (escaping there would show "&amp;" for "&"). Exposed for tests.
    static QString bodyFor(const QString &body, bool serviceReadsMarkup);
    // The freedesktop sound name every notification carries.
    static const QString soundName; // "message-new-instant"

private:
    friend class FreedesktopSignals;
    struct Pending
    {
        QString title, body, iconPath, target;
    };
    void notify(const Pending &notification, bool markup);
    void invoked(uint id, const QString &action);
    void closed(uint id);

    enum class Markup { Unknown, Asking, Yes, No };
    // Shared with the answer's handler, which may outlive a call; the service is asked once.
    std::shared_ptr<Markup> m_markup = std::make_shared<Markup>(Markup::Unknown);
    std::shared_ptr<QList<Pending>> m_waiting = std::make_shared<QList<Pending>>();
    // What each shown notification opens, by the id the service gave it; the oldest are
    // forgotten beyond a hundred.
    std::shared_ptr<QHash<uint, QString>> m_targets = std::make_shared<QHash<uint, QString>>();
    std::shared_ptr<QList<uint>> m_order = std::make_shared<QList<uint>>();
    std::unique_ptr<FreedesktopSignals> m_signals;
};

// The D-Bus signals' receiver (QtDBus delivers signals to slots only).
class FreedesktopSignals : public QObject
{
    Q_OBJECT
public:
    explicit FreedesktopSignals(FreedesktopNotifier *notifier) : m_notifier(notifier) {}
public Q_SLOTS:
    void actionInvoked(uint id, const QString &action) { m_notifier->invoked(id, action); }
    void notificationClosed(uint id, uint reason)
    {
        Q_UNUSED(reason)
        m_notifier->closed(id);
    }

private:
    FreedesktopNotifier *m_notifier;
};
