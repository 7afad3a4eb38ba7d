#pragma once

#include "app/service_registry.h"
#include "models/version_model.h"
#include "providers/versions_provider.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariant>
#include <optional>

// The version check: asks the server for the latest published build of this client's
// platform and compares build numbers only. The same build names the running version; a newer
// one asks for the update dialog; an older one changes nothing.
class VersionsController : public QObject, public Service
{
    Q_OBJECT
    Q_PROPERTY(QString versionName READ versionName NOTIFY versionNameChanged)
    // The server's record of this very build (a VersionModel), or null until it is known.
    Q_PROPERTY(QVariant latestVersion READ latestVersionVariant NOTIFY latestVersionChanged)
    Q_PROPERTY(bool hasLatestVersion READ hasLatestVersion NOTIFY latestVersionChanged)

public:
    static const QString unknownVersionName; // "v?.?.?"
    // Told by the update dialog when the download link cannot be opened.
    static const QString openLinkFailedMessage; // "Não foi possível abrir o link."

    // Looks up ApiClient now.
    explicit VersionsController(ServiceRegistry &registry, QObject *parent = nullptr);

    // Completes when the check is done and never fails: a status other than 200, a failed
    // request or a body that is not a version record ends it with nothing changed.
    QCoro::Task<void> checkForUpdate();
    // The dashboard's form: starts a check without waiting.
    Q_INVOKABLE void startCheck();

    QString versionName() const { return m_versionName; }
    std::optional<VersionModel> latestVersion() const { return m_latestVersion; }
    QVariant latestVersionVariant() const;
    bool hasLatestVersion() const { return m_latestVersion.has_value(); }

    VersionsProvider &provider() { return m_provider; }

Q_SIGNALS:
    void versionNameChanged();
    void latestVersionChanged();
    // A newer build is published: the update dialog opens with it (once per check that finds it).
    void updateAvailable(const VersionModel &version);

private:
    void apply(const VersionModel &published);

    VersionsProvider m_provider;
    QString m_versionName = unknownVersionName;
    std::optional<VersionModel> m_latestVersion;
};
