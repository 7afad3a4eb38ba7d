#pragma once

#include <QString>
#include <QStringList>

// Where the client finds its parts and keeps its per-user files, the same from the build tree
// and from an installed package.
namespace AppPaths {

// Folders searched, in order, for a module loaded on demand: the program's own folder (the
// build tree), then <prefix>/lib/zarvi beside an installed <prefix>/bin.
QStringList moduleFolders();

// The per-user state folder (logs, the window's place): $XDG_STATE_HOME/zarvi, else
// ~/.local/state/zarvi; on Windows the local application data folder.
QString stateDir();

} // namespace AppPaths
