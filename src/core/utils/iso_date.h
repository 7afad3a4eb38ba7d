#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <string_view>

// ISO 8601 date-times as the server writes them: a date, optionally "T" or a space and a time
// with optional fractional seconds (any number of digits; kept to milliseconds), optionally
// "Z" or an offset (+hh, +hhmm, +hh:mm). Without a zone the text is local time.
// The result is always converted to local time; nullopt for anything else.
std::optional<QDateTime> parseIsoDateTime(const QString &text);
// The same text as UTF-8 bytes.
std::optional<QDateTime> parseIsoDateTime(std::string_view utf8);

// The same text kept in the zone it names: a "Z" or an offset gives UTC, no zone gives local
// time. For records that are written back as they were read (scheduled messages, templates).
std::optional<QDateTime> parseIsoDateTimeKeepZone(const QString &text);
std::optional<QDateTime> parseIsoDateTimeKeepZone(std::string_view utf8);

// Local date-time written as year-month-day "T" hh:mm:ss.zzz with no zone.
QString toIsoLocalString(const QDateTime &dt);

// A UTC date-time as year-month-day "T" hh:mm:ss.zzz "Z"; any other as toIsoLocalString.
QString toIsoString(const QDateTime &dt);
