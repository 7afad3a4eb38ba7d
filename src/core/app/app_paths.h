#pragma once

#include <QString>
#include <QStringList>

class QLibrary;

// Where the client finds its parts and keeps its per-user files, the same from the build tree
// and from an installed package.
namespace AppPaths {

// Folders searched, in order, for a module loaded on demand: the program's own folder (the
// build tree), then <prefix>/lib/zarvi beside an installed <prefix>/bin.
QStringList moduleFolders();
// Loads the module called name (without prefix or suffix) from directory, or else from the
// first of moduleFolders() that has it; false with the library's error when none does.
bool loadModule(QLibrary &library, const QString &name, const QString &directory = QString());

// The per-user state folder (logs, the window's place): $XDG_STATE_HOME/zarvi, else
// ~/.local/state/zarvi; on Windows the local application data folder.
QString stateDir();

} // namespace AppPaths
