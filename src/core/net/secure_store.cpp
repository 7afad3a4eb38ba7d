#include "net/secure_store.h"

#include "app/zarvi_error.h"

#include <QCoro/QCoroSignal>
#include <QLoggingCategory>
#include <memory>
#include <qt6keychain/keychain.h>

Q_LOGGING_CATEGORY(lcStore, "zarvi.store")

namespace {

const QString kWriteFailed = QStringLiteral("Não foi possível salvar o acesso no cofre de senhas do sistema");
const QString kDeleteFailed = QStringLiteral("Não foi possível apagar o acesso do cofre de senhas do sistema");

template<typename JobT>
QCoro::Task<void> runJob(JobT *job)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service, QObject *parent)
    : SecureStore(parent), m_service(std::move(service))
{
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(const QString &key)
{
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
