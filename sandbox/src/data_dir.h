#pragma once

#include <QString>

// Where uploads land when no --data-dir is given. A fixed name in the shared temporary folder
// could be made first by another user, who would then read every upload and plant files the
// sandbox serves; so the default folder is the user's own and closed to everyone else.
namespace datadir {

// <temp>/zarvi-sandbox-<uid>
QString defaultPath();

// Makes the folder with mode 0700, or takes an existing one only when it is a folder (not a
// link) of this user that nobody else may write to, closing it to others' reading. False with
// the reason otherwise.
bool preparePrivate(const QString &path, QString *error);

} // namespace datadir
