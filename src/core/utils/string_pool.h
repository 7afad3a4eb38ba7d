#pragma once

#include <QString>

// Returns text itself, or, when it is one of the few short values that nearly every message
// carries (sender and message kinds, status codes, "Agora"), a copy of a static literal with
// the same characters. Records keep the returned string, so thousands of messages share
// those values instead of each owning a heap copy.
QString internRecordString(const QString &text);
