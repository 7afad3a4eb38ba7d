#pragma once

#include "app/zarvi_error.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include <simdjson.h>

// Records are read from a simdjson DOM: decoding a large answer into records is dominated by
// key look-ups and value copies, which QJsonObject makes several times dearer than the parse
// itself. The views below are cheap, non-owning handles into a JsonDocument, valid while the
// document lives.

class JsonObjectView;
class JsonArrayView;

class JsonValueView
{
public:
    JsonValueView() = default;
    explicit JsonValueView(simdjson::dom::element element) : m_element(element), m_valid(true) {}

    bool isUndefined() const { return !m_valid; }
    bool isNull() const { return m_valid && m_element.is_null(); }
    bool isObject() const { return m_valid && m_element.is_object(); }
    bool isArray() const { return m_valid && m_element.is_array(); }
    bool isString() const { return m_valid && m_element.is_string(); }
    bool isBool() const { return m_valid && m_element.is_bool(); }
    bool isNumber() const { return m_valid && m_element.is_number(); }
    // A JSON integer that fits in 64 bits; 12.0 and 1e2 are numbers but not integers.
    bool isInteger() const;
    // The JSON number 1 (1 or 1.0): the server's "yes" in 0/1 flags.
    bool isNumberOne() const;

    qint64 toInteger() const; // only after isInteger()
    double toDouble() const;
    bool toBool() const { return isBool() && bool(m_element.get_bool()); }
    QString toString() const;
    std::string_view toStringView() const; // empty unless isString()
    JsonObjectView toObject() const;
    JsonArrayView toArray() const;

private:
    simdjson::dom::element m_element;
    bool m_valid = false;
};

class JsonObjectView
{
public:
    JsonObjectView() = default;
    explicit JsonObjectView(simdjson::dom::object object) : m_object(object) {}
    const simdjson::dom::object &raw() const { return m_object; }

private:
    simdjson::dom::object m_object;
};

class JsonArrayView
{
public:
    JsonArrayView() = default;
    explicit JsonArrayView(simdjson::dom::array array) : m_array(array) {}

    qsizetype size() const { return static_cast<qsizetype>(m_array.size()); }

    class iterator
    {
    public:
        explicit iterator(simdjson::dom::array::iterator it) : m_it(it) {}
        JsonValueView operator*() const { return JsonValueView(*m_it); }
        iterator &operator++()
        {
            ++m_it;
            return *this;
        }
        bool operator!=(const iterator &other) const { return m_it != other.m_it; }

    private:
        simdjson::dom::array::iterator m_it;
    };
    iterator begin() const { return iterator(m_array.begin()); }
    iterator end() const { return iterator(m_array.end()); }

private:
    simdjson::dom::array m_array;
};

// Parsers for a stream of small documents read one after another (realtime events): a
// document parsed through the pool takes its idle parser and gives it back when it goes, so
// the parser's buffers are allocated once rather than for every document. A document that is
// still held when the next one is parsed (a handler waiting) simply gets a parser of its own.
// Single-threaded, like everything that reads records.
class JsonParserPool
{
public:
    static std::shared_ptr<JsonParserPool> create() { return std::make_shared<JsonParserPool>(); }

private:
    friend class JsonDocument;
    std::unique_ptr<simdjson::dom::parser> m_idle;
};

// Owns one parsed JSON text. Parsing never fails on anything QJsonDocument accepts: texts
// that simdjson refuses (integers beyond 64 bits) are normalised through Qt first.
class JsonDocument
{
public:
    // Throws RecordError (naming `record`) when the bytes are not JSON.
    static JsonDocument parse(const QByteArray &bytes, const char *record = "JSON");
    // The same with a parser of the pool (a new one when the pool has none idle).
    static JsonDocument parse(const QByteArray &bytes, const std::shared_ptr<JsonParserPool> &pool,
                              const char *record = "JSON");
    static JsonDocument fromQt(const QJsonObject &object);

    JsonDocument(JsonDocument &&) noexcept = default;
    JsonDocument &operator=(JsonDocument &&) noexcept = default;
    ~JsonDocument();

    JsonValueView root() const { return JsonValueView(m_root); }
    // The root as an object or array; throws RecordError naming `record` otherwise.
    JsonObjectView object(const char *record) const;
    JsonArrayView array(const char *record) const;

private:
    JsonDocument() = default;
    std::unique_ptr<simdjson::dom::parser> m_parser;
    std::shared_ptr<JsonParserPool> m_pool; // where the parser goes back to, if anywhere
    simdjson::dom::element m_root;
};

// Strict reading of one JSON object into a record: no conversions between kinds, absent and
// null alike, a wrong kind or a missing required key throws RecordError naming the record and
// the key. "check" reads a key only to validate its kind and keeps nothing.
class JsonReader
{
public:
    JsonReader(const JsonObjectView &object, const char *record);

    bool has(std::string_view key) const; // present and not null
    // The value under key (undefined when absent): for readings the typed accessors don't cover.
    JsonValueView value(std::string_view key) const;

    qint64 integer(std::string_view key) const; // required
    qint64 integer(std::string_view key, qint64 fallback) const;
    std::optional<qint64> optInteger(std::string_view key) const;

    QString text(std::string_view key) const; // required
    QString text(std::string_view key, const QString &fallback) const;
    std::optional<QString> optText(std::string_view key) const;
    // The text's UTF-8 bytes inside the document (valid while it lives), for readers that
    // compare or convert them without a QString.
    std::string_view textView(std::string_view key) const; // required
    std::optional<std::string_view> optTextView(std::string_view key) const;

    bool boolean(std::string_view key) const; // required
    bool boolean(std::string_view key, bool fallback) const;
    std::optional<bool> optBoolean(std::string_view key) const;

    // ISO 8601 text, converted to local time.
    QDateTime dateTime(std::string_view key) const; // required
    std::optional<QDateTime> optDateTime(std::string_view key) const;
    // ISO 8601 text kept in its own zone: UTC when it names one, local time when it does not.
    QDateTime dateTimeKeepZone(std::string_view key) const; // required

    std::optional<JsonObjectView> optObject(std::string_view key) const;
    std::optional<JsonArrayView> optArray(std::string_view key) const;

    void checkInteger(std::string_view key, bool required = false) const;
    void checkText(std::string_view key, bool required = false) const;
    void checkBoolean(std::string_view key) const;
    void checkNumberOrNumericText(std::string_view key) const;

    [[noreturn]] void fail(std::string_view key, const char *what) const;

private:
    static bool isAbsent(const JsonValueView &v) { return v.isUndefined() || v.isNull(); }
    // Up to eight of a key's bytes as one number (all of them when it has no more): keys that
    // differ almost always differ in their length or in this, so a look-up compares the rest
    // of a key only for the key it finds, and only past its eighth byte.
    static quint64 tagOf(std::string_view key)
    {
        const char *p = key.data();
        const size_t n = key.size();
        if (n >= 8) {
            quint64 tag;
            std::memcpy(&tag, p, 8);
            return tag;
        }
        if (n >= 4) { // the first four and the last four, overlapping
            quint32 head, tail;
            std::memcpy(&head, p, 4);
            std::memcpy(&tail, p + n - 4, 4);
            return (quint64(head) << 32) | tail;
        }
        if (n > 0)
            return quint64(uchar(p[0])) | quint64(uchar(p[n / 2])) << 8 | quint64(uchar(p[n - 1])) << 16;
        return 0;
    }
    struct Member
    {
        std::string_view key;
        quint64 tag;
        simdjson::dom::element value;
    };
    static bool sameKey(const Member &m, quint64 tag, std::string_view key)
    {
        constexpr size_t kTagged = 8;
        return m.tag == tag && m.key.size() == key.size()
            && (key.size() <= kTagged
                || std::memcmp(m.key.data() + kTagged, key.data() + kTagged, key.size() - kTagged) == 0);
    }
    // A small hash table over the members of an object of usual size, so a record's many
    // look-ups each probe a slot or two instead of scanning its keys.
    static constexpr size_t kSlots = 64; // a power of two
    static constexpr qsizetype kMostIndexed = 40;
    static size_t slotOf(quint64 tag, size_t size)
    {
        return size_t(((tag ^ size) * 0x9E3779B97F4A7C15ull) >> 58) & (kSlots - 1);
    }
    // Keys and values of the object, read once.
    QVarLengthArray<Member, 32> m_members;
    // Per slot the index of a member plus one, 0 when free; the last of duplicate keys holds
    // the slot. Unused for objects of more than kMostIndexed members.
    std::array<qint8, kSlots> m_slots{};
    bool m_indexed = false;
    const char *m_record;
};

// Reads a record type from a QJsonObject through a JsonDocument (the records' Qt entry point).
template <typename Record>
auto readFromQt(const QJsonObject &object)
{
    const JsonDocument doc = JsonDocument::fromQt(object);
    return Record::fromJson(doc.object(Record::staticMetaObject.className()));
}

// Reads every element of an array as Record; a non-object element or a bad record fails the
// whole list (RecordError), so a caller never holds half a list.
template <typename Record>
auto readJsonList(const JsonArrayView &array)
{
    QList<decltype(Record::fromJson(JsonObjectView()))> out;
    out.reserve(array.size());
    for (const JsonValueView v : array) {
        if (!v.isObject())
            throw RecordError(QStringLiteral("%1: list element is not an object")
                                  .arg(QLatin1String(Record::staticMetaObject.className())));
        out.append(Record::fromJson(v.toObject()));
    }
    return out;
}

// Parses bytes as one JSON object or throws RecordError (record names the caller's record).
QJsonObject parseJsonObject(const QByteArray &bytes, const char *record);
QJsonArray parseJsonArray(const QByteArray &bytes, const char *record);
