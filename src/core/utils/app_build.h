#pragma once

#include <QString>

// What this client says about itself to the version check: the platform it reports and the
// build number it compares with the published one.
namespace AppBuild {

// The platform reported to the server: "windows".
QString platform();

// The build number a platform's client carries; 0 for a platform the table does not know.
qint64 buildNumberFor(const QString &platform);

// buildNumberFor(platform()): 12.
qint64 ownBuildNumber();

// Where a published build stands against this client's. Only build numbers are compared;
// version names never are.
enum class Published { Older, Same, Newer };
Published compareBuild(qint64 ownBuild, qint64 publishedBuild);

} // namespace AppBuild
