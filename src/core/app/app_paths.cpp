/*
 * Finds where modules loaded on demand and per-user state live, for both a build tree and an
 * installed layout. `loadModule` searches `moduleFolders()` in order unless a directory is given,
 * and `stateDir` picks the platform's state folder.
 */
#include "app/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QStandardPaths>

namespace AppPaths {

QStringList moduleFolders()
{
    const QString own = QCoreApplication::applicationDirPath();
    // `cleanPath` folds the "..", so a program in /usr/bin gets /usr/lib/zarvi as its second
    // folder.
    return {own, QDir::cleanPath(own + QStringLiteral("/../lib/zarvi"))};
}

bool loadModule(QLibrary &library, const QString &name, const QString &directory)
{
    // A given directory replaces the search list rather than being tried before it.
    const QStringList folders = directory.isEmpty() ? moduleFolders() : QStringList{directory};
    for (const QString &folder : folders) {
        library.setFileName(QDir(folder).filePath(name));
        // A failed load leaves that attempt's error on the library, so after the loop the error
        // reported is the last folder's.
        if (library.load())
            return true;
    }
    return false;
}

QString stateDir()
{
#ifdef Q_OS_WIN
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
#else
    // Qt 6.4 has no state location yet; this is the XDG base directory rule.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative value counts as unset and falls back to the home folder.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/zarvi");
#endif
}

} // namespace AppPaths
