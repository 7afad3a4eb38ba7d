#include "utils/iso_date.h"

#include <QTimeZone>

#include <string_view>

namespace {

// The text as UTF-16 (from a QString) or as UTF-8 bytes (straight from a JSON document): a
// date-time is ASCII, so any other character fails it either way.
template <typename Char>
using Text = std::basic_string_view<Char>;

// Reads exactly n ASCII digits at pos; -1 when they are not there.
template <typename Char>
int digits(Text<Char> text, size_t pos, int n)
{
    if (pos + size_t(n) > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < n; ++i) {
        const Char c = text[pos + size_t(i)];
        if (c < Char('0') || c > Char('9'))
            return -1;
        value = value * 10 + int(c - Char('0'));
    }
    return value;
}

// Written out by hand: it runs for every date of every record, and a regular expression
// here was a fifth of the cost of decoding a large answer.
template <typename Char>
std::optional<QDateTime> parse(Text<Char> text, bool toLocal)
{
    const int year = digits(text, 0, 4);
    if (year < 0 || text.size() < 10 || text[4] != Char('-') || text[7] != Char('-'))
        return std::nullopt;
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    const QDate date(year, month, day);
    if (month < 0 || day < 0 || !date.isValid())
        return std::nullopt;

    size_t pos = 10;
    int hour = 0, minute = 0, second = 0, ms = 0;
    if (pos < text.size() && (text[pos] == Char('T') || text[pos] == Char(' '))) {
        hour = digits(text, pos + 1, 2);
        if (hour < 0 || pos + 3 >= text.size() || text[pos + 3] != Char(':'))
            return std::nullopt;
        minute = digits(text, pos + 4, 2);
        if (minute < 0)
            return std::nullopt;
        pos += 6;
        if (pos < text.size() && text[pos] == Char(':')) {
            second = digits(text, pos + 1, 2);
            if (second < 0)
                return std::nullopt;
            pos += 3;
            if (pos < text.size() && (text[pos] == Char('.') || text[pos] == Char(','))) {
                ++pos;
                int n = 0;
                while (pos < text.size() && text[pos] >= Char('0') && text[pos] <= Char('9')) {
                    if (n < 3)
                        ms = ms * 10 + int(text[pos] - Char('0'));
                    ++n;
                    ++pos;
                }
                if (n == 0)
                    return std::nullopt;
                for (int k = n; k < 3; ++k)
                    ms *= 10;
            }
        }
    }
    const QTime time(hour, minute, second, ms);
    if (!time.isValid())
        return std::nullopt;

    if (pos == text.size()) {
        const QDateTime local(date, time, Qt::LocalTime);
        if (local.isValid())
            return local;
        // A wall-clock time skipped by a daylight-saving jump: Qt gives an invalid value. Read
        // it with the offset in force the day before, which lands just after the jump.
        const QDateTime dayBefore(date.addDays(-1), time, Qt::LocalTime);
        if (!dayBefore.isValid())
            return std::nullopt;
        return QDateTime(date, time, Qt::OffsetFromUTC, dayBefore.offsetFromUtc()).toLocalTime();
    }

    int offsetSeconds = 0;
    const Char zone = text[pos];
    if (zone == Char('Z') || zone == Char('z')) {
        if (pos + 1 != text.size())
            return std::nullopt;
    } else if (zone == Char('+') || zone == Char('-')) {
        // +hh, +hhmm or +hh:mm
        const Text<Char> rest = text.substr(pos + 1);
        int hours = digits(rest, 0, 2);
        int minutes = 0;
        if (rest.size() == 2) {
        } else if (rest.size() == 4) {
            minutes = digits(rest, 2, 2);
        } else if (rest.size() == 5 && rest[2] == Char(':')) {
            minutes = digits(rest, 3, 2);
        } else {
            return std::nullopt;
        }
        if (hours < 0 || minutes < 0 || hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (zone == Char('-') ? -1 : 1) * (hours * 3600 + minutes * 60);
    } else {
        return std::nullopt;
    }
    // The instant in milliseconds since the epoch, then local (or UTC) time straight from it:
    // what converting a QDateTime made at that offset does, without making that one first.
    constexpr qint64 kEpochJulianDay = 2440588; // 1970-01-01
    constexpr qint64 kMsPerDay = 86400000;
    const qint64 sinceEpoch =
        (date.toJulianDay() - kEpochJulianDay) * kMsPerDay + time.msecsSinceStartOfDay() - qint64(offsetSeconds) * 1000;
    return QDateTime::fromMSecsSinceEpoch(sinceEpoch, toLocal ? Qt::LocalTime : Qt::UTC);
}

std::u16string_view utf16(const QString &text)
{
    return {reinterpret_cast<const char16_t *>(text.utf16()), static_cast<size_t>(text.size())};
}

} // namespace

std::optional<QDateTime> parseIsoDateTime(const QString &text)
{
    return parse(utf16(text), true);
}

std::optional<QDateTime> parseIsoDateTime(std::string_view utf8)
{
    return parse(utf8, true);
}

std::optional<QDateTime> parseIsoDateTimeKeepZone(const QString &text)
{
    return parse(utf16(text), false);
}

std::optional<QDateTime> parseIsoDateTimeKeepZone(std::string_view utf8)
{
    return parse(utf8, false);
}

QString toIsoString(const QDateTime &dt)
{
    if (dt.timeSpec() == Qt::UTC)
        return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
    return toIsoLocalString(dt);
}

QString toIsoLocalString(const QDateTime &dt)
{
    return dt.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}
