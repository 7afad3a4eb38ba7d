#pragma once

#include <QString>

// One message handler for every diagnostic line. It removes secrets before anything is
// printed: bearer tokens, authorization headers, channel auth signatures, and any value
// registered with addSecret (the stored token once it is known).
namespace Logging {
void install();
QString redact(const QString &line);
void addSecret(const QString &secret);
void clearSecrets();

// Also writes every line, redacted like the console's, to <folder>/zarvi.log, readable by its
// owner only. At maxBytes the file moves to zarvi.log.1 (.1 to .2, and so on), keeping that
// many old files. Returns false, with the console still logging, when the file cannot be made.
bool installFile(const QString &folder, qint64 maxBytes = 2 * 1024 * 1024, int oldFiles = 3);
// The file being written, or an empty text.
QString filePath();
// Stops writing the file (tests).
void closeFile();
} // namespace Logging
