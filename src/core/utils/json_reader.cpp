#include "utils/json_reader.h"

#include "utils/iso_date.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <limits>

namespace {

QString keyText(std::string_view key)
{
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

// Whether an integer's digits (no sign, no leading zero) fit in 64 bits as simdjson reads them.
bool fits64Bits(QByteArrayView digits, bool negative)
{
    const QByteArrayView most =
        negative ? QByteArrayView("9223372036854775808") : QByteArrayView("18446744073709551615");
    return digits.size() < most.size() || (digits.size() == most.size() && digits.compare(most) <= 0);
}

// What Qt writes that simdjson still refuses, made readable. A double written as the digits of an
// integer past 64 bits (Qt writes 2^64 as 18446744073709552000) gets a fraction, so it reads as the
// double Qt holds. A lone surrogate, which Qt writes as an escape and UTF-8 cannot carry, becomes
// U+FFFD, as in text decoded from bad UTF-8.
QByteArray simdjsonReadable(const QByteArray &json)
{
    QByteArray out;
    out.reserve(json.size());
    bool inString = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        out.append(c);
        if (inString) {
            // Qt writes \uXXXX only for control characters and lone surrogates (a pair as UTF-8).
            if (c == '\\' && i + 5 < json.size() && json.at(i + 1) == 'u') {
                bool ok = false;
                const uint unit = json.mid(i + 2, 4).toUInt(&ok, 16);
                if (ok && unit >= 0xD800 && unit <= 0xDFFF) {
                    out.append("ufffd");
                    i += 5;
                    continue;
                }
            }
            if (c == '\\' && i + 1 < json.size())
                out.append(json.at(++i));
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        if (c != '-' && (c < '0' || c > '9'))
            continue;
        // A number: its integer digits, then any fraction and exponent.
        const qsizetype first = c == '-' ? i + 1 : i;
        qsizetype digitsEnd = first;
        while (digitsEnd < json.size() && json.at(digitsEnd) >= '0' && json.at(digitsEnd) <= '9')
            ++digitsEnd;
        qsizetype end = digitsEnd;
        while (end < json.size() && std::string_view("0123456789.eE+-").find(json.at(end)) != std::string_view::npos)
            ++end;
        out.append(json.constData() + i + 1, end - i - 1);
        if (end == digitsEnd && !fits64Bits(QByteArrayView(json).sliced(first, digitsEnd - first), c == '-'))
            out.append(".0");
        i = end - 1;
    }
    return out;
}

} // namespace

// ---- JsonValueView

bool JsonValueView::isInteger() const
{
    // Integers past int64 arrive as uint64 and are refused like any other non-integer.
    return m_valid && m_element.is_int64();
}

bool JsonValueView::isNumberOne() const
{
    if (!m_valid)
        return false;
    if (m_element.is_int64())
        return int64_t(m_element.get_int64()) == 1;
    if (m_element.is_double())
        return double(m_element.get_double()) == 1.0;
    return false;
}

qint64 JsonValueView::toInteger() const
{
    return m_element.is_int64() ? int64_t(m_element.get_int64()) : 0;
}

double JsonValueView::toDouble() const
{
    if (!m_valid)
        return 0;
    double d = 0;
    if (m_element.get_double().get(d) == simdjson::SUCCESS)
        return d;
    int64_t i = 0;
    if (m_element.get_int64().get(i) == simdjson::SUCCESS)
        return static_cast<double>(i);
    uint64_t u = 0;
    if (m_element.get_uint64().get(u) == simdjson::SUCCESS)
        return static_cast<double>(u);
    return 0;
}

QString JsonValueView::toString() const
{
    std::string_view s;
    if (!m_valid || m_element.get_string().get(s) != simdjson::SUCCESS)
        return {};
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string_view JsonValueView::toStringView() const
{
    std::string_view s;
    if (!m_valid || m_element.get_string().get(s) != simdjson::SUCCESS)
        return {};
    return s;
}

JsonObjectView JsonValueView::toObject() const
{
    simdjson::dom::object o;
    if (m_valid && m_element.get_object().get(o) == simdjson::SUCCESS)
        return JsonObjectView(o);
    return {};
}

JsonArrayView JsonValueView::toArray() const
{
    simdjson::dom::array a;
    if (m_valid && m_element.get_array().get(a) == simdjson::SUCCESS)
        return JsonArrayView(a);
    return {};
}

// ---- JsonDocument

JsonDocument JsonDocument::parse(const QByteArray &bytes, const char *record)
{
    return parse(bytes, nullptr, record);
}

JsonDocument::~JsonDocument()
{
    // A parser grown by an unusually large document is not worth keeping.
    constexpr size_t kKeptCapacity = 1024 * 1024;
    if (m_pool && m_parser && !m_pool->m_idle && m_parser->capacity() <= kKeptCapacity)
        m_pool->m_idle = std::move(m_parser);
}

JsonDocument JsonDocument::parse(const QByteArray &bytes, const std::shared_ptr<JsonParserPool> &pool,
                                 const char *record)
{
    JsonDocument doc;
    if (pool && pool->m_idle)
        doc.m_parser = std::move(pool->m_idle);
    else
        doc.m_parser = std::make_unique<simdjson::dom::parser>();
    doc.m_pool = pool;
    if (doc.m_parser->parse(bytes.constData(), static_cast<size_t>(bytes.size())).get(doc.m_root) == simdjson::SUCCESS)
        return doc;

    // simdjson refuses integers past 64 bits, which QJsonDocument reads as doubles, and lone
    // surrogates, which it keeps; what Qt accepts is written out again in a form both read alike.
    // In brackets, so a scalar reads too, which QJsonDocument alone does not do.
    QJsonParseError error{};
    const QJsonDocument qt = QJsonDocument::fromJson('[' + bytes + ']', &error);
    if (error.error != QJsonParseError::NoError)
        throw RecordError(QStringLiteral("%1: invalid JSON (%2)").arg(QLatin1String(record), error.errorString()));
    if (qt.array().size() != 1)
        throw RecordError(QStringLiteral("%1: invalid JSON").arg(QLatin1String(record)));
    const QByteArray array = simdjsonReadable(qt.toJson(QJsonDocument::Compact));
    const QByteArray normalised = array.mid(1, array.size() - 2);
    if (doc.m_parser->parse(normalised.constData(), static_cast<size_t>(normalised.size())).get(doc.m_root)
        != simdjson::SUCCESS)
        throw RecordError(QStringLiteral("%1: invalid JSON").arg(QLatin1String(record)));
    return doc;
}

JsonDocument JsonDocument::fromQt(const QJsonObject &object)
{
    return parse(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

JsonObjectView JsonDocument::object(const char *record) const
{
    simdjson::dom::object o;
    if (m_root.get_object().get(o) != simdjson::SUCCESS)
        throw RecordError(QStringLiteral("%1: expected a JSON object").arg(QLatin1String(record)));
    return JsonObjectView(o);
}

JsonArrayView JsonDocument::array(const char *record) const
{
    simdjson::dom::array a;
    if (m_root.get_array().get(a) != simdjson::SUCCESS)
        throw RecordError(QStringLiteral("%1: expected a JSON array").arg(QLatin1String(record)));
    return JsonArrayView(a);
}

// ---- JsonReader

JsonReader::JsonReader(const JsonObjectView &object, const char *record) : m_record(record)
{
    for (const auto field : object.raw())
        m_members.append({field.key, tagOf(field.key), field.value});
    m_indexed = m_members.size() <= kMostIndexed;
    if (!m_indexed)
        return;
    for (qsizetype i = 0; i < m_members.size(); ++i) {
        const Member &member = m_members[i];
        for (size_t slot = slotOf(member.tag, member.key.size());; slot = (slot + 1) & (kSlots - 1)) {
            const int held = m_slots[slot];
            // A free slot, or a duplicate key: the last of duplicate keys wins, as with
            // QJsonDocument.
            if (held == 0 || sameKey(m_members[held - 1], member.tag, member.key)) {
                m_slots[slot] = qint8(i + 1);
                break;
            }
        }
    }
}

JsonValueView JsonReader::value(std::string_view key) const
{
    const quint64 tag = tagOf(key);
    if (m_indexed) {
        for (size_t slot = slotOf(tag, key.size()); m_slots[slot] != 0; slot = (slot + 1) & (kSlots - 1)) {
            const Member &m = m_members[m_slots[slot] - 1];
            if (sameKey(m, tag, key))
                return JsonValueView(m.value);
        }
        return {};
    }
    for (qsizetype i = m_members.size() - 1; i >= 0; --i) {
        if (sameKey(m_members[i], tag, key))
            return JsonValueView(m_members[i].value);
    }
    return {};
}

bool JsonReader::has(std::string_view key) const
{
    return !isAbsent(value(key));
}

void JsonReader::fail(std::string_view key, const char *what) const
{
    throw RecordError(QStringLiteral("%1: \"%2\" %3").arg(QLatin1String(m_record), keyText(key), QLatin1String(what)));
}

qint64 JsonReader::integer(std::string_view key) const
{
    const auto v = optInteger(key);
    if (!v)
        fail(key, "is required");
    return *v;
}

qint64 JsonReader::integer(std::string_view key, qint64 fallback) const
{
    return optInteger(key).value_or(fallback);
}

std::optional<qint64> JsonReader::optInteger(std::string_view key) const
{
    const JsonValueView v = value(key);
    if (isAbsent(v))
        return std::nullopt;
    if (!v.isInteger())
        fail(key, "must be an integer");
    return v.toInteger();
}

QString JsonReader::text(std::string_view key) const
{
    auto v = optText(key);
    if (!v)
        fail(key, "is required");
    return std::move(*v);
}

QString JsonReader::text(std::string_view key, const QString &fallback) const
{
    auto v = optText(key);
    return v ? std::move(*v) : fallback;
}

std::optional<QString> JsonReader::optText(std::string_view key) const
{
    const JsonValueView v = value(key);
    if (isAbsent(v))
        return std::nullopt;
    if (!v.isString())
        fail(key, "must be a text");
    return v.toString();
}

std::string_view JsonReader::textView(std::string_view key) const
{
    const auto v = optTextView(key);
    if (!v)
        fail(key, "is required");
    return *v;
}

std::optional<std::string_view> JsonReader::optTextView(std::string_view key) const
{
    const JsonValueView v = value(key);
    if (isAbsent(v))
        return std::nullopt;
    if (!v.isString())
        fail(key, "must be a text");
    return v.toStringView();
}

bool JsonReader::boolean(std::string_view key) const
{
    const auto v = optBoolean(key);
    if (!v)
        fail(key, "is required");
    return *v;
}

bool JsonReader::boolean(std::string_view key, bool fallback) const
{
    return optBoolean(key).value_or(fallback);
}

std::optional<bool> JsonReader::optBoolean(std::string_view key) const
{
    const JsonValueView v = value(key);
    if (isAbsent(v))
        return std::nullopt;
    if (!v.isBool())
        fail(key, "must be a boolean");
    return v.toBool();
}

QDateTime JsonReader::dateTime(std::string_view key) const
{
    const auto v = optDateTime(key);
    if (!v)
        fail(key, "is required");
    return *v;
}

std::optional<QDateTime> JsonReader::optDateTime(std::string_view key) const
{
    const auto s = optTextView(key);
    if (!s)
        return std::nullopt;
    const auto dt = parseIsoDateTime(*s);
    if (!dt)
        fail(key, "is not an ISO 8601 date-time");
    return dt;
}

QDateTime JsonReader::dateTimeKeepZone(std::string_view key) const
{
    const auto dt = parseIsoDateTimeKeepZone(textView(key));
    if (!dt)
        fail(key, "is not an ISO 8601 date-time");
    return *dt;
}

std::optional<JsonObjectView> JsonReader::optObject(std::string_view key) const
{
    const JsonValueView v = value(key);
    if (isAbsent(v))
        return std::nullopt;
    if (!v.isObject())
        fail(key, "must be an object");
    return v.toObject();
}

std::optional<JsonArrayView> JsonReader::optArray(std::string_view key) const
{
    const JsonValueView v = value(key);
    if (isAbsent(v))
        return std::nullopt;
    if (!v.isArray())
        fail(key, "must be an array");
    return v.toArray();
}

void JsonReader::checkInteger(std::string_view key, bool required) const
{
    if (!optInteger(key) && required)
        fail(key, "is required");
}

void JsonReader::checkText(std::string_view key, bool required) const
{
    if (!optText(key) && required)
        fail(key, "is required");
}

void JsonReader::checkBoolean(std::string_view key) const
{
    (void)optBoolean(key);
}

void JsonReader::checkNumberOrNumericText(std::string_view key) const
{
    const JsonValueView v = value(key);
    if (isAbsent(v) || v.isNumber())
        return;
    bool ok = false;
    if (v.isString())
        v.toString().trimmed().toDouble(&ok);
    if (!ok)
        fail(key, "must be a number or a numeric text");
}

// ---- Qt helpers

static QJsonDocument parseDocument(const QByteArray &bytes, const char *record)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw RecordError(QStringLiteral("%1: invalid JSON (%2)").arg(QLatin1String(record), error.errorString()));
    return doc;
}

QJsonObject parseJsonObject(const QByteArray &bytes, const char *record)
{
    const QJsonDocument doc = parseDocument(bytes, record);
    if (!doc.isObject())
        throw RecordError(QStringLiteral("%1: expected a JSON object").arg(QLatin1String(record)));
    return doc.object();
}

QJsonArray parseJsonArray(const QByteArray &bytes, const char *record)
{
    const QJsonDocument doc = parseDocument(bytes, record);
    if (!doc.isArray())
        throw RecordError(QStringLiteral("%1: expected a JSON array").arg(QLatin1String(record)));
    return doc.array();
}
