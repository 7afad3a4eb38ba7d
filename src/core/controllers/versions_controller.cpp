/*
 * Asks the server for the latest published version and compares its build number with this app's
 * own. When the builds match, the published name becomes the menu's version name and the record is
 * kept for display. A newer published build is announced through updateAvailable, and an older one
 * is ignored. Failures are swallowed, so the name stays at its unknown value.
 */
#include "controllers/versions_controller.h"

#include <QPointer>

#include "utils/app_build.h"

const QString VersionsController::unknownVersionName = QStringLiteral("v?.?.?");
const QString VersionsController::openLinkFailedMessage = QStringLiteral("Não foi possível abrir o link.");

namespace {

bool sameRecord(const VersionModel &a, const VersionModel &b)
{
    // Compares all four fields, so an unchanged record emits nothing.
    return a.name == b.name && a.build == b.build && a.releaseNotes == b.releaseNotes
        && a.downloadLink == b.downloadLink;
}

} // namespace

VersionsController::VersionsController(ServiceRegistry &registry, QObject *parent)
    : QObject(parent), m_provider(*registry.find<ApiClient>())
{
}

QCoro::Task<void> VersionsController::checkForUpdate()
{
    // The controller leaves with the main page, possibly while the request runs.
    QPointer<VersionsController> self(this);
    try {
        const std::optional<VersionModel> published = co_await m_provider.getLatestVersion();
        // The request may outlive the controller, so self is checked before apply. An empty
        // optional means no version was returned.
        if (!self || !published)
            co_return;
        apply(*published);
    } catch (const std::exception &) {
        // The check is silent: the menu keeps the unknown version name.
    }
}

void VersionsController::startCheck()
{
    // The task starts at once and is not kept; checkForUpdate catches its own exceptions.
    checkForUpdate();
}

void VersionsController::apply(const VersionModel &published)
{
    // The switch picks the case from how the published build compares with this app's own build.
    switch (AppBuild::compareBuild(AppBuild::ownBuildNumber(), published.build)) {
    case AppBuild::Published::Same:
        if (m_versionName != published.name) {
            m_versionName = published.name;
            Q_EMIT versionNameChanged();
        }
        if (!m_latestVersion || !sameRecord(*m_latestVersion, published)) {
            m_latestVersion = published;
            Q_EMIT latestVersionChanged();
        }
        break;
    case AppBuild::Published::Newer: Q_EMIT updateAvailable(published); break;
    case AppBuild::Published::Older: break;
    }
}

QVariant VersionsController::latestVersionVariant() const
{
    // An empty QVariant stands for no matching record yet.
    return m_latestVersion ? QVariant::fromValue(*m_latestVersion) : QVariant();
}
