#include "net/secure_store.h"

#include "app/log_categories.h"
#include "app/zarvi_error.h"

#include <QCoro/QCoroSignal>
#include <memory>
#include <qt6keychain/keychain.h>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#endif

namespace {

const QString kWriteFailed = QStringLiteral("Não foi possível salvar o acesso no cofre de senhas do sistema");
const QString kDeleteFailed = QStringLiteral("Não foi possível apagar o acesso do cofre de senhas do sistema");

template <typename JobT>
QCoro::Task<void> runJob(JobT *job)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
using SecretAttributes = QMap<QString, QString>;

// Whether qtkeychain keeps its entries in the Secret Service here: it prefers KWallet on KDE
// desktops (its own detection, followed closely enough to be on the safe side) and can be
// forced to a backend.
bool keychainUsesSecretService()
{
    const QByteArray forced = qgetenv("QTKEYCHAIN_BACKEND");
    if (!forced.isEmpty())
        return forced == "libsecret" || forced == "gnome";
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
    if (desktop == "KDE")
        return false;
    if (desktop == "GNOME" || desktop == "Unity" || desktop == "XFCE")
        return true;
    const QByteArray session = qgetenv("DESKTOP_SESSION");
    if (session == "kde" || session == "kde4")
        return false;
    if (session == "gnome" || session.contains("xfce") || session == "xubuntu"
        || qEnvironmentVariableIsSet("GNOME_DESKTOP_SESSION_ID"))
        return true;
    return !qEnvironmentVariableIsSet("KDE_FULL_SESSION");
}

QList<QDBusObjectPath> objectPaths(const QVariant &argument)
{
    return qdbus_cast<QList<QDBusObjectPath>>(argument.value<QDBusArgument>());
}

// Whether the Secret Service holds an entry for the key, asked with one D-Bus call the way
// qtkeychain looks it up (attributes "user" = key, "server" = service). Nothing when that
// cannot be told: no session bus, no Secret Service, or a keychain kept elsewhere.
// Loading libsecret and opening an encrypted session costs tens of milliseconds, which the
// common start-up without a stored token then never pays.
QCoro::Task<std::optional<bool>> secretServiceHasEntry(const QString &service, const QString &key)
{
    if (!keychainUsesSecretService())
        co_return std::nullopt;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return std::nullopt;
    static const QMetaType attributesType = qDBusRegisterMetaType<SecretAttributes>();
    Q_UNUSED(attributesType);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    SecretAttributes attributes;
    attributes.insert(QStringLiteral("user"), key);
    attributes.insert(QStringLiteral("server"), service);
    call << QVariant::fromValue(attributes);
    QDBusPendingCallWatcher watcher(bus.asyncCall(call));
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    const QDBusMessage reply = watcher.reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        co_return std::nullopt;
    // Unlocked and locked entries; a locked one still has to be unlocked by qtkeychain.
    co_return !objectPaths(reply.arguments().at(0)).isEmpty() || !objectPaths(reply.arguments().at(1)).isEmpty();
}
#else
QCoro::Task<std::optional<bool>> secretServiceHasEntry(const QString &, const QString &)
{
    co_return std::nullopt;
}
#endif

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service, QObject *parent)
    : SecureStore(parent), m_service(std::move(service))
{
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(const QString &key)
{
    if (co_await secretServiceHasEntry(m_service, key) == std::optional<bool>(false))
        co_return std::nullopt;
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(m_service);
    job->setKey(key);
    co_await runJob(job.get());
    if (job->error() == QKeychain::NoError)
        co_return job->textData();
    if (job->error() != QKeychain::EntryNotFound)
        qCWarning(lcStore) << "secure store unavailable for reading:" << job->errorString();
    co_return std::nullopt;
}

QCoro::Task<void> KeychainSecureStore::write(const QString &key, const QString &value)
{
    auto job = std::make_unique<QKeychain::WritePasswordJob>(m_service);
    job->setKey(key);
    job->setTextData(value);
    co_await runJob(job.get());
    if (job->error() != QKeychain::NoError) {
        qCWarning(lcStore) << "secure store refused a write:" << job->errorString();
        throw ZarviError(kWriteFailed + QStringLiteral(": ") + job->errorString());
    }
}

QCoro::Task<void> KeychainSecureStore::remove(const QString &key)
{
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(m_service);
    job->setKey(key);
    co_await runJob(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        qCWarning(lcStore) << "secure store refused a delete:" << job->errorString();
        throw ZarviError(kDeleteFailed + QStringLiteral(": ") + job->errorString());
    }
}

QCoro::Task<void> KeychainSecureStore::clear()
{
    for (const QString &key : knownKeys())
        co_await remove(key);
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(const QString &key)
{
    if (!m_available || !m_entries.contains(key))
        co_return std::nullopt;
    co_return m_entries.value(key);
}

QCoro::Task<void> MemorySecureStore::write(const QString &key, const QString &value)
{
    if (!m_available)
        throw ZarviError(kWriteFailed);
    m_entries.insert(key, value);
    co_return;
}

QCoro::Task<void> MemorySecureStore::remove(const QString &key)
{
    if (!m_available)
        throw ZarviError(kDeleteFailed);
    m_entries.remove(key);
    co_return;
}

QCoro::Task<void> MemorySecureStore::clear()
{
    if (!m_available)
        throw ZarviError(kDeleteFailed);
    m_entries.clear();
    co_return;
}
