#include "app/single_instance.h"

#include "app/log_categories.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {

constexpr QByteArrayView kActivate = "activate\n";
constexpr QByteArrayView kDone = "ok\n";

QString socketNameFor(const QString &folder)
{
#ifdef Q_OS_WIN
    // Pipe names are global: tell users (and folders) apart by a digest of the folder.
    return QStringLiteral("zarvi-")
        + QString::fromLatin1(
               QCryptographicHash::hash(QDir::cleanPath(folder).toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
#else
    return QDir(folder).filePath(QStringLiteral("zarvi.socket"));
#endif
}

} // namespace

SingleInstance::SingleInstance(const QString &folder, QObject *parent)
    : QObject(parent), m_socketName(socketNameFor(folder)), m_lock(QDir(folder).filePath(QStringLiteral("zarvi.lock")))
{
    QDir().mkpath(folder);
    // Only a dead owner makes a lock stale, never its age: a client runs for days.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultFolder()
{
#ifdef Q_OS_WIN
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
#else
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
#endif
}

SingleInstance::Outcome SingleInstance::claim(int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        // tryLock removes a lock whose process is gone (a crash) before taking it.
        if (m_lock.tryLock(0))
            return listen() ? Outcome::First : Outcome::NotAnswering;
        if (askRunning(static_cast<int>(qMax<qint64>(deadline.remainingTime(), 1))))
            return Outcome::Forwarded;
        if (deadline.hasExpired())
            return Outcome::NotAnswering;
        // The owner may be starting (lock taken, not listening yet) or just gone.
        QThread::msleep(100);
    }
}

bool SingleInstance::listen()
{
    // A socket file left by a crashed run is ours to remove: we hold the lock now.
    QLocalServer::removeServer(m_socketName);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketName)) {
        qCWarning(lcShell) << "single instance: cannot listen:" << m_server->errorString();
        return false;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (!peer->canReadLine())
                    return;
                // Anything else is not one of our starts: hang up without acting.
                if (peer->readLine(64) == kActivate) {
                    peer->write(kDone.data(), kDone.size());
                    peer->flush();
                    Q_EMIT activationRequested();
                }
                peer->disconnectFromServer();
            });
        }
    });
    return true;
}

bool SingleInstance::askRunning(int waitMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketName);
    const QDeadlineTimer deadline(waitMs);
    if (!socket.waitForConnected(static_cast<int>(qMin<qint64>(deadline.remainingTime(), 1000))))
        return false;
    socket.write(kActivate.data(), kActivate.size());
    if (!socket.waitForBytesWritten(static_cast<int>(qMax<qint64>(deadline.remainingTime(), 1))))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(static_cast<int>(qMax<qint64>(deadline.remainingTime(), 1))))
            return false;
    }
    return socket.readLine(64) == kDone;
}
