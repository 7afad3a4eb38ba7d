#pragma once

#include <QString>
#include <string_view>

// Returns text itself, or, when it is one of the few short values that nearly every message
// carries (sender and message kinds, status codes, "Agora"), a copy of a static literal with
// the same characters. Records keep the returned string, so thousands of messages share
// those values instead of each owning a heap copy.
QString internRecordString(const QString &text);
// The same from UTF-8 bytes: one of those values costs no conversion and no allocation.
QString internRecordString(std::string_view utf8);
