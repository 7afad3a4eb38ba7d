#include "controllers/notification_controller.h"

#include "app/settings.h"

#include <QCoro/QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStandardPaths>
#include <QTime>

Q_LOGGING_CATEGORY(lcNotifications, "zarvi.notifications")

const QString NotificationController::iconPath = QStringLiteral("/app/assets/zarvi_notification_icon.png");

NotificationController::NotificationController(ServiceRegistry &, QObject *parent)
    : QObject(parent), m_unseen(new ObservableMap(this)), m_unseenHolding(new ObservableMap(this)),
      m_notifier(std::make_unique<FreedesktopNotifier>()), m_nam(new QNetworkAccessManager(this))
{
    m_nam->setCookieJar(nullptr);
    connect(m_unseen, &ObservableMap::changed, this, &NotificationController::sessionsWithUnseenMessagesCountChanged);
}

void NotificationController::incrementNotification(qint64 sessionId)
{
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
}

namespace {

void logIconFailure(const QString &what)
{
    qCDebug(lcNotifications).noquote() << "notification dropped:" << what;
}

QCoro::Task<void> fetchIconAndShow(QPointer<NotificationController> self, QNetworkAccessManager *nam, QUrl url,
                                   QString dir, std::function<void(const QString &)> show)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    QNetworkReply *reply = nam->get(request);
    co_await qCoro(reply).waitForFinished();
    reply->deleteLater();
    // The answer itself is not judged: whatever body came is written as the icon.
    if (reply->error() != QNetworkReply::NoError && !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        logIconFailure(reply->errorString());
        co_return;
    }
    const QByteArray bytes = reply->readAll();
    if (!self)
        co_return;
    if (!QDir().mkpath(dir)) {
        logIconFailure(QStringLiteral("no support directory ") + dir);
        co_return;
    }
    const QString file = QDir(dir).filePath(QString::number(QTime::currentTime().msec()) + QStringLiteral(".png"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size()) {
        logIconFailure(QStringLiteral("cannot write ") + file);
        co_return;
    }
    out.close();
    show(file);
}

} // namespace

void NotificationController::showNotification(const QString &text, const QString &title)
{
    Q_EMIT notificationRequested(title, text);
    if (!m_desktopEnabled)
        return;
    const QString base = m_assetUrl.isEmpty() ? Settings::current().assetUrl : m_assetUrl;
    const QString dir = m_supportDir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                               : m_supportDir;
    QPointer<NotificationController> self(this);
    fetchIconAndShow(self, m_nam, QUrl(base + iconPath), dir, [self, title, text](const QString &file) {
        if (!self)
            return;
        if (self->m_notifier)
            self->m_notifier->show(title, text, file);
        Q_EMIT self->notificationShown(title, text, file);
    });
}
