// The ISO 8601 readers on arbitrary text, in a zone with daylight saving whose jumps fell at
// midnight (so dates without a time land in a gap). The UTF-16 and UTF-8 readings agree; a
// success is a valid date-time of the promised kind (local, or UTC for a zone kept); it is what a
// plain reading of the grammar with a regular expression and Qt's own arithmetic gives; and
// toIsoString of it reads back as the same instant.
#include "utils/iso_date.h"

#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string_view>

namespace {

[[noreturn]] void fail(const char *why, const QString &input, const std::optional<QDateTime> &value = {})
{
    std::fprintf(stderr, "invariant broken: %s\ninput: %s\nvalue: %s\n", why, qPrintable(input),
                 value ? qPrintable(value->toString(Qt::ISODateWithMs)) : "none");
    std::abort();
}

bool same(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b)
{
    return a.has_value() == b.has_value() && (!a || (*a == *b && a->timeSpec() == b->timeSpec()));
}

// The grammar read plainly: nothing where the text is not a date-time. Without a zone the instant
// is what Qt makes of the local time, invalid inside a daylight-saving gap.
struct Reading
{
    QDate date;
    QTime time;
    bool hasZone = false;
    QDateTime instant;
};

std::optional<Reading> reference(const QString &text)
{
    static const QRegularExpression grammar(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2})(?:[T ]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:[.,]([0-9]+))?)?)?"
        "(?:([Zz])|([+-])([0-9]{2})(?::?([0-9]{2}))?)?\\z"));
    const QRegularExpressionMatch m = grammar.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    Reading r;
    r.date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int ms = (m.captured(7) + QStringLiteral("000")).left(3).toInt();
    r.time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    if (!r.date.isValid() || !r.time.isValid())
        return std::nullopt;
    r.hasZone = m.hasCaptured(8) || m.hasCaptured(9);
    if (m.hasCaptured(8)) {
        r.instant = QDateTime(r.date, r.time, Qt::UTC);
    } else if (m.hasCaptured(9)) {
        const int hours = m.captured(10).toInt();
        const int minutes = m.captured(11).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        const int sign = m.captured(9) == QLatin1String("-") ? -1 : 1;
        r.instant = QDateTime(r.date, r.time, Qt::OffsetFromUTC, sign * (hours * 3600 + minutes * 60));
    } else {
        r.instant = QDateTime(r.date, r.time, Qt::LocalTime);
    }
    return r;
}

// Written out and read again: the same instant, or (a local time in the hour a clock repeats)
// the other instant with the same local time.
void checkRoundTrip(const QString &input, const QDateTime &value)
{
    const QDateTime own = value.timeSpec() == Qt::UTC ? value : value.toLocalTime();
    if (own.date().year() < 1 || own.date().year() > 9999)
        return; // outside what four year digits can write
    const QString text = toIsoString(value);
    const std::optional<QDateTime> back = parseIsoDateTimeKeepZone(text);
    if (!back || back->timeSpec() != own.timeSpec())
        fail("toIsoString does not read back", input, value);
    if (*back != value
        && (value.timeSpec() == Qt::UTC || back->date() != own.date() || back->time() != own.time()
            || back->offsetFromUtc() == own.offsetFromUtc()))
        fail("toIsoString reads back as another instant", input, back);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Brazil's daylight saving started and ended at midnight; every date has its jumps.
    setenv("TZ", "America/Sao_Paulo", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const QString input = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));

    const std::optional<QDateTime> local = parseIsoDateTime(input);
    const std::optional<QDateTime> kept = parseIsoDateTimeKeepZone(input);
    if (!same(local, parseIsoDateTime(bytes)) || !same(kept, parseIsoDateTimeKeepZone(bytes)))
        fail("the QString and UTF-8 readings disagree", input, local);
    if (local.has_value() != kept.has_value())
        fail("the two readers disagree on whether it is a date-time", input, local);
    const std::optional<Reading> expected = reference(input);
    if (local.has_value() != expected.has_value())
        fail(local ? "a success where the grammar reads nothing" : "a date-time of the grammar refused", input, local);
    if (!local)
        return 0;
    if (!local->isValid() || local->timeSpec() != Qt::LocalTime)
        fail("a success that is not a valid local time", input, local);
    if (!kept->isValid() || *kept != *local)
        fail("keeping the zone moved the instant", input, kept);
    if (kept->timeSpec() != (expected->hasZone ? Qt::UTC : Qt::LocalTime))
        fail("kept in the wrong kind of zone", input, kept);
    if (expected->instant.isValid()) {
        if (expected->instant != *local)
            fail("another instant than the grammar's", input, local);
    } else {
        // A local time skipped by a jump lands just after it, the same day.
        const QDateTime wall = local->toLocalTime();
        if (expected->hasZone || wall.date() != expected->date || wall.time() <= expected->time)
            fail("a time in a gap not read as just after it", input, local);
    }
    checkRoundTrip(input, *local);
    checkRoundTrip(input, *kept);
    return 0;
}
