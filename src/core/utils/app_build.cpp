/*
 * Tells the version check which platform this client reports and which build number it carries,
 * using a fixed table keyed by platform name, and compares two build numbers.
 */
#include "utils/app_build.h"

#include <array>
#include <utility>

namespace AppBuild {

QString platform()
{
    return QStringLiteral("windows");
}

qint64 buildNumberFor(const QString &name)
{
    static constexpr std::array<std::pair<const char *, qint64>, 6> table{
        {{"web", 1}, {"ios", 18}, {"windows", 12}, {"linux", 1}, {"mac", 1}, {"android", 54}}};
    for (const auto &[key, build] : table)
        if (name == QLatin1String(key))
            return build;
    return 0;
}

qint64 ownBuildNumber()
{
    return buildNumberFor(platform());
}

Published compareBuild(qint64 ownBuild, qint64 publishedBuild)
{
    // Newer means the published number is higher, e.g. own 12 against published 13.
    if (ownBuild == publishedBuild)
        return Published::Same;
    return ownBuild < publishedBuild ? Published::Newer : Published::Older;
}

} // namespace AppBuild
