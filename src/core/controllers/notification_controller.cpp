/*
 * Keeps per-session unseen-message counts for active and holding sessions and shows desktop
 * notifications. Each count change in the active map re-emits
 * sessionsWithUnseenMessagesCountChanged, which also pushes unreadCount to the launcher badge; the
 * holding map feeds neither. showNotification always emits notificationRequested, then, if desktop
 * notifications are on, downloads the icon through a bounded fetch, writes it to the support
 * directory and hands it to the notifier. A click on a shown notification comes back through the
 * activation handler into activate, which emits notificationActivated.
 */
#include "controllers/notification_controller.h"

#include "app/launcher_badge.h"
#include "app/log_categories.h"
#include "app/settings.h"
#include "net/bounded_fetch.h"
#include "net/routes.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QStandardPaths>
#include <QTime>

const QString NotificationController::iconPath = Routes::notificationIcon;

NotificationController::NotificationController(ServiceRegistry &, QObject *parent)
    : QObject(parent), m_unseen(new ObservableMap(this)), m_unseenHolding(new ObservableMap(this)),
      m_nam(new QNetworkAccessManager(this)), m_badge(std::make_unique<LauncherBadge>())
{
    setNotifier(std::make_unique<FreedesktopNotifier>());
    // Leaves the manager with no cookie jar, so the icon request carries no cookies.
    m_nam->setCookieJar(nullptr);
    connect(m_unseen, &ObservableMap::changed, this, &NotificationController::sessionsWithUnseenMessagesCountChanged);
    // Every change of the active map, including a reset to 0, recomputes the badge from
    // unreadCount.
    connect(this, &NotificationController::sessionsWithUnseenMessagesCountChanged, this,
            [this] { m_badge->setCount(unreadCount()); });
}

int NotificationController::unreadCount() const
{
    int n = 0;
    // Adds all positive counts; e.g. {1:3, 2:0, 3:2} gives 5, while
    // sessionsWithUnseenMessagesCount gives 2 for the same map.
    for (const int count : m_unseen->values())
        n += count > 0 ? count : 0;
    return n;
}

void NotificationController::setWindowActive(bool active)
{
    if (m_windowActive == active)
        return;
    m_windowActive = active;
    Q_EMIT windowActiveChanged();
}

void NotificationController::activate(const QString &target)
{
    // An empty target means the notification opens nothing, so no signal is sent.
    if (!target.isEmpty())
        Q_EMIT notificationActivated(target);
}

void NotificationController::incrementNotification(qint64 sessionId)
{
    // Adds 1 to the session's entry; a session without one starts from 0.
    m_unseen->add(sessionId, 1);
}

void NotificationController::markSessionAsSeen(qint64 sessionId)
{
    m_unseen->set(sessionId, 0);
}

void NotificationController::incrementHoldingNotification(qint64 sessionId)
{
    m_unseenHolding->add(sessionId, 1);
}

void NotificationController::markHoldingSessionAsSeen(qint64 sessionId)
{
    m_unseenHolding->set(sessionId, 0);
}

int NotificationController::sessionsWithUnseenMessagesCount() const
{
    int n = 0;
    for (const int count : m_unseen->values())
        n += count > 0 ? 1 : 0;
    return n;
}

NotificationController::~NotificationController() = default;

void NotificationController::setNotifier(std::unique_ptr<DesktopNotifier> notifier)
{
    m_notifier = std::move(notifier);
    if (m_notifier) {
        // The handler may be called after the controller is gone; the QPointer turns such a click
        // into a no-op. A null notifier gets no handler, and showNotification then skips the
        // desktop but still emits notificationShown.
        QPointer<NotificationController> self(this);
        m_notifier->setActivationHandler([self](const QString &target) {
            if (self)
                self->activate(target);
        });
    }
}

namespace {

// Icon download limits: 1 MiB of body, 15 s in all and 10 s without progress.
constexpr qint64 kIconBytes = 1024 * 1024;
constexpr int kIconDeadlineMs = 15000;
constexpr int kIconStallMs = 10000;

// The icon is the deployment's own, but its download is bounded like any other: a server
// that never ends its answer must not hold the notification or fill the memory.
void fetchIconAndShow(QPointer<NotificationController> self, QNetworkAccessManager *nam, const QUrl &url,
                      const QString &dir, std::function<void(const QString &)> show)
{
    auto *icon = new BoundedFetch(nam, url, {kIconBytes, kIconDeadlineMs, kIconStallMs, FetchLimits::Fail, 3},
                                  AddressPolicy::publicOrServer().trusting(url), nam);
    // The callback's context is the manager, a child of the controller, so it is dropped with it;
    // self is checked separately for the show step.
    QObject::connect(icon, &BoundedFetch::finished, nam, [self, icon, dir, show = std::move(show)] {
        icon->deleteLater();
        // The answer itself is not judged: whatever body came is written as the icon.
        if (!icon->answered()) {
            logLine(lcNotifications(), QStringLiteral("notification dropped: ") + icon->errorString(), QtDebugMsg);
            return;
        }
        const QByteArray bytes = icon->takeBody();
        // The body is taken first so the fetch object holds no data while waiting for deleteLater.
        if (!self)
            return;
        if (!QDir().mkpath(dir)) {
            logLine(lcNotifications(), QStringLiteral("notification dropped: no support directory ") + dir, QtDebugMsg);
            return;
        }
        // Named after the millisecond within the current second (0–999); e.g. 12:00:03.250 gives
        // "250.png", and Truncate replaces an older file of that name.
        const QString file = QDir(dir).filePath(QString::number(QTime::currentTime().msec()) + QStringLiteral(".png"));
        QFile out(file);
        // A short write counts as failure, so a partial icon is never shown.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size()) {
            logLine(lcNotifications(), QStringLiteral("notification dropped: cannot write ") + file, QtDebugMsg);
            return;
        }
        out.close();
        show(file);
    });
    icon->start();
}

} // namespace

void NotificationController::showNotification(const QString &text, const QString &title, const QString &target)
{
    // Sent before the enabled check, so listeners see every request even with desktop
    // notifications off.
    Q_EMIT notificationRequested(title, text, target);
    if (!m_desktopEnabled)
        return;
    // The URL is a plain concatenation of the base and iconPath, so any separator must already be
    // in one of them.
    const QString base = m_assetUrl.isEmpty() ? Settings::current().assetUrl : m_assetUrl;
    const QString dir =
        m_supportDir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : m_supportDir;
    QPointer<NotificationController> self(this);
    fetchIconAndShow(self, m_nam, QUrl(base + iconPath), dir, [self, title, text, target](const QString &file) {
        if (!self)
            return;
        if (self->m_notifier)
            self->m_notifier->show(title, text, file, target);
        Q_EMIT self->notificationShown(title, text, file);
    });
}
