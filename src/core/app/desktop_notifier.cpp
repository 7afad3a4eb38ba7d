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

} // namespace

QString FreedesktopNotifier::bodyFor(const QString &body, bool serviceReadsMarkup)
{
    return serviceReadsMarkup ? body.toHtmlEscaped() : body;
}

void FreedesktopNotifier::show(const QString &title, const QString &body, const QString &iconPath)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    const Pending notification{title, body, iconPath};
    if (*m_markup == Markup::Yes || *m_markup == Markup::No) {
        notify(notification, *m_markup == Markup::Yes);
        return;
    }
    // Until the service says whether it reads markup, nothing is sent: a body sent raw to one
    // that does would render a customer's tags.
    m_waiting->append(notification);
    if (*m_markup == Markup::Asking)
        return;
    *m_markup = Markup::Asking;
    const QDBusMessage ask =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [markup = m_markup, waiting = m_waiting](QDBusPendingCallWatcher *call) {
                         call->deleteLater();
                         const QDBusPendingReply<QStringList> reply = *call;
                         if (reply.isError()) {
                             // No service answers: ask again next time rather than guess.
                             *markup = Markup::Unknown;
                             waiting->clear();
                             return;
                         }
                         *markup = reply.value().contains(QStringLiteral("body-markup")) ? Markup::Yes : Markup::No;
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
    call << QStringLiteral("Zarvi") << quint32(0) << notification.iconPath << notification.title
         << bodyFor(notification.body, markup) << QStringList() << hints << qint32(-1);
    QDBusConnection::sessionBus().send(call); // the id it answers is of no use: notifications are never replaced
}
