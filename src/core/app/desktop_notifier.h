#pragma once

#include <QList>
#include <QString>
#include <memory>

// Shows one desktop notification. Linux uses the freedesktop notification service over the
// session bus; a Windows build gives the window's tray-icon toast behind the same interface.
class DesktopNotifier
{
public:
    virtual ~DesktopNotifier() = default;
    // Fire and forget: a missing notification service shows nothing and reports nothing.
    // Title and body are plain text, whatever characters they hold.
    virtual void show(const QString &title, const QString &body, const QString &iconPath) = 0;
};

// org.freedesktop.Notifications.Notify with the application name "Zarvi".
class FreedesktopNotifier : public DesktopNotifier
{
public:
    void show(const QString &title, const QString &body, const QString &iconPath) override;

    // A service that reads the body as markup gets it escaped; one that does not, gets it as it
    // is (escaping there would show "&amp;" for "&"). Exposed for tests.
    static QString bodyFor(const QString &body, bool serviceReadsMarkup);

private:
    struct Pending
    {
        QString title, body, iconPath;
    };
    static void notify(const Pending &notification, bool markup);

    enum class Markup { Unknown, Asking, Yes, No };
    // Shared with the answer's handler, which may outlive a call; the service is asked once.
    std::shared_ptr<Markup> m_markup = std::make_shared<Markup>(Markup::Unknown);
    std::shared_ptr<QList<Pending>> m_waiting = std::make_shared<QList<Pending>>();
};
