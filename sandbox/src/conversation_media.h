#pragma once

#include "http_types.h"

#include <QString>

class Sandbox;

// Uploaded files: stored under the data directory with a name the sandbox makes, so nothing the
// client sends ever becomes part of a path, and served back under /media/.
namespace media {

// "image", "audio" or "document". Returns the stored name; throws a Refusal (500) when it
// cannot be stored.
QString store(const QString &dataDir, const QString &kind, const MultipartPart &file);
QString url(const Sandbox &sandbox, const QString &storedName);
// True only for names store() can make.
bool isStoredName(const QString &name);
// A plain file name with a known extension, as the demo files under <dataDir>/demo/ have.
bool isDemoName(const QString &name);
QByteArray contentType(const QString &storedName);
// The client's file name reduced to a title for display: its last segment, without control characters.
QString title(const QString &clientFileName);

} // namespace media
