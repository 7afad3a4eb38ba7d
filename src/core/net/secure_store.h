#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

// The one place the client keeps secrets (the access token under "token"). Reads answer
// "nothing" when the platform store is missing or locked; writes and deletes that cannot be
// carried out throw ZarviError so the screen that asked can say so. Nothing is ever written
// to any other place.
class SecureStore : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~SecureStore() override = default;

    virtual QCoro::Task<std::optional<QString>> read(const QString &key) = 0;
    virtual QCoro::Task<void> write(const QString &key, const QString &value) = 0;
    virtual QCoro::Task<void> remove(const QString &key) = 0;
    // Deletes every entry the client ever writes.
    virtual QCoro::Task<void> clear() = 0;

    // Keys the client uses; the platform stores offer no listing, so clear() walks these.
    static QStringList knownKeys() { return {QStringLiteral("token")}; }
};

// The platform store through qtkeychain (Secret Service on Linux, Credential Manager on
// Windows), with the library's plaintext fallback switched off.
class KeychainSecureStore : public SecureStore
{
    Q_OBJECT
public:
    explicit KeychainSecureStore(QString service = QStringLiteral("Zarvi"), QObject *parent = nullptr);

    QCoro::Task<std::optional<QString>> read(const QString &key) override;
    QCoro::Task<void> write(const QString &key, const QString &value) override;
    QCoro::Task<void> remove(const QString &key) override;
    QCoro::Task<void> clear() override;

private:
    QString m_service;
};

// For unit tests only: a map in memory, with a switch that makes writes fail like a missing
// platform store.
class MemorySecureStore : public SecureStore
{
    Q_OBJECT
public:
    using SecureStore::SecureStore;

    QCoro::Task<std::optional<QString>> read(const QString &key) override;
    QCoro::Task<void> write(const QString &key, const QString &value) override;
    QCoro::Task<void> remove(const QString &key) override;
    QCoro::Task<void> clear() override;

    void setAvailable(bool available) { m_available = available; }
    const QHash<QString, QString> &entries() const { return m_entries; }

private:
    QHash<QString, QString> m_entries;
    bool m_available = true;
};
