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
} // namespace Logging
