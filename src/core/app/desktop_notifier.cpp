/*
 * Shows desktop notifications through the freedesktop notification service on the session bus and
 * routes clicks back to the activation handler. `show()` asks the service once, asynchronously,
 * whether it reads body markup, and queues notifications until that answer comes. `notify()` then
 * sends each notification and, when it has a target, maps the id the service returns to that
 * target. `ActionInvoked` and `NotificationClosed` arrive on `FreedesktopSignals`, which calls
 * `invoked()` and `closed()` to look up or forget those ids. The state the reply handlers touch
 * sits behind shared pointers that the handlers capture.
 */
#include "app/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
// Bound on remembered ids: once `m_order` holds more than this, the oldest ids are dropped from
// both containers.
constexpr int kRememberedTargets = 100;

} // namespace

const QString FreedesktopNotifier::soundName = QStringLiteral("message-new-instant");

// `m_signals` exists even without a bus; it is also the context of every reply handler, so those
// handlers stop being called once it is destroyed with the notifier.
FreedesktopNotifier::FreedesktopNotifier() : m_signals(std::make_unique<FreedesktopSignals>(this))
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Any sender may emit these on the bus: only ids this client was given count.
    bus.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), m_signals.get(),
                SLOT(actionInvoked(uint, QString)));
    bus.connect(kService, kPath, kService, QStringLiteral("NotificationClosed"), m_signals.get(),
                SLOT(notificationClosed(uint, uint)));
}

FreedesktopNotifier::~FreedesktopNotifier()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Disconnects the same pairs connected in the constructor, before `m_signals` is destroyed.
    bus.disconnect(kService, kPath, kService, QStringLiteral("ActionInvoked"), m_signals.get(),
                   SLOT(actionInvoked(uint, QString)));
    bus.disconnect(kService, kPath, kService, QStringLiteral("NotificationClosed"), m_signals.get(),
                   SLOT(notificationClosed(uint, uint)));
}

void FreedesktopNotifier::invoked(uint id, const QString &action)
{
    // Only the "default" key, the click action that `notify()` registers, opens a target.
    if (action != QLatin1String("default"))
        return;
    // Ids not in `m_targets`, such as other clients', forgotten ones or ones sent without a
    // target, give an empty string and do nothing.
    const QString target = m_targets->value(id);
    if (!target.isEmpty())
        activated(target);
}

void FreedesktopNotifier::closed(uint id)
{
    // Both containers drop the id so `m_order` keeps matching `m_targets`.
    m_targets->remove(id);
    m_order->removeOne(id);
}

QString FreedesktopNotifier::bodyFor(const QString &body, bool serviceReadsMarkup)
{
    // `toHtmlEscaped` turns "a < b & c" into "a &lt; b &amp; c".
    return serviceReadsMarkup ? body.toHtmlEscaped() : body;
}

void FreedesktopNotifier::show(const QString &title, const QString &body, const QString &iconPath,
                               const QString &target)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    const Pending notification{title, body, iconPath, target};
    // Once the answer is known, every notification goes straight out with it.
    if (*m_markup == Markup::Yes || *m_markup == Markup::No) {
        notify(notification, *m_markup == Markup::Yes);
        return;
    }
    // Until the service says whether it reads markup, nothing is sent: a body sent raw to one
    // that does would render a customer's tags.
    m_waiting->append(notification);
    // A question is already on its way, so the notification only waits in `m_waiting`.
    if (*m_markup == Markup::Asking)
        return;
    *m_markup = Markup::Asking;
    const QDBusMessage ask =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("GetCapabilities"));
    // Waits up to 5000 ms for the capability answer; a timeout arrives as an error reply.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, m_signals.get(),
                     [this, markup = m_markup, waiting = m_waiting](QDBusPendingCallWatcher *call) {
                         call->deleteLater();
                         const QDBusPendingReply<QStringList> reply = *call;
                         // The queued notifications are dropped, not shown, and `Unknown` makes
                         // the next `show()` ask again.
                         if (reply.isError()) {
                             // No service answers: ask again next time rather than guess.
                             *markup = Markup::Unknown;
                             waiting->clear();
                             return;
                         }
                         *markup = reply.value().contains(QStringLiteral("body-markup")) ? Markup::Yes : Markup::No;
                         // Takes the whole queue and leaves it empty before sending, so the loop
                         // never walks the list that `show()` appends to.
                         const QList<Pending> ready = std::exchange(*waiting, {});
                         for (const Pending &each : ready)
                             notify(each, *markup == Markup::Yes);
                     });
}

void FreedesktopNotifier::notify(const Pending &notification, bool markup)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("image-path"), notification.iconPath);
    hints.insert(QStringLiteral("category"), QStringLiteral("im.received"));
    hints.insert(QStringLiteral("sound-name"), soundName);
    // A click on the notification is its default action; one that opens nothing has none.
    const QStringList actions =
        notification.target.isEmpty() ? QStringList() : QStringList{QStringLiteral("default"), QStringLiteral("Abrir")};
    // Notify's arguments in order: replaces_id 0 asks for a new notification, actions are
    // key/label pairs, and expire_timeout -1 leaves the duration to the service.
    call << QStringLiteral("Zarvi") << quint32(0) << notification.iconPath << notification.title
         << bodyFor(notification.body, markup) << actions << hints << qint32(-1);
    if (notification.target.isEmpty()) {
        QDBusConnection::sessionBus().send(call); // nothing to open: the id is of no use
        return;
    }
    // Waits for the reply only because it carries the id the service assigned, which a later
    // `ActionInvoked` names.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, m_signals.get(),
                     [targets = m_targets, order = m_order, target = notification.target](QDBusPendingCallWatcher *w) {
                         w->deleteLater();
                         const QDBusPendingReply<uint> reply = *w;
                         if (reply.isError())
                             return;
                         targets->insert(reply.value(), target);
                         order->append(reply.value());
                         // For example, the 101st id makes the size 101, so the first id appended
                         // is forgotten and the size is back to 100.
                         while (order->size() > kRememberedTargets)
                             targets->remove(order->takeFirst());
                     });
}
