// Realtime text frames as the client reads them, through one PusherFrameReader kept for the whole
// run as a connection keeps it. The simdjson reading must agree with the reading through Qt alone
// (which it falls back to), a frame always names its event, and its data decodes alike in each
// form a listener may ask for: the QJsonValue, the simdjson document and the raw text. The records
// the realtime handlers build from it are then read as they read them (a message from the
// document, a session from the QJsonValue).
#include "app/zarvi_error.h"
#include "models/message.h"
#include "models/session.h"
#include "utils/json_reader.h"
#include "utils/pusher_frame.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <simdjson.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *why, const QString &input)
{
    std::fprintf(stderr, "invariant broken: %s\ninput: %s\n", why, qPrintable(input));
    std::abort();
}

// simdjson takes the first of duplicate keys and Qt the last: a frame that repeats a key the reader
// looks at is read differently by the two (no server sends one), so such frames are not compared.
bool repeatsAFrameKey(const QByteArray &utf8)
{
    static simdjson::dom::parser parser;
    simdjson::dom::object object;
    if (parser.parse(utf8.constData(), size_t(utf8.size())).get_object().get(object) != simdjson::SUCCESS)
        return false;
    int event = 0, channel = 0, data = 0;
    for (const auto field : object) {
        event += field.key == "event";
        channel += field.key == "channel";
        data += field.key == "data";
    }
    return event > 1 || channel > 1 || data > 1;
}

// Values alike, objects compared member by member as they iterate: Qt 6.4 orders the keys of an
// object by how it stored them (a key read from an escape sorts apart from the same key read
// from UTF-8), so QJsonObject's own == can tell equal objects apart.
bool sameJson(const QJsonValue &a, const QJsonValue &b)
{
    if (a.type() != b.type())
        return false;
    if (a.isArray()) {
        const QJsonArray x = a.toArray(), y = b.toArray();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!sameJson(x.at(i), y.at(i)))
                return false;
        return true;
    }
    if (a.isObject()) {
        const auto members = [](const QJsonObject &o) {
            QMap<QString, QJsonValue> m;
            for (auto it = o.begin(); it != o.end(); ++it)
                m.insert(it.key(), it.value());
            return m;
        };
        const QMap<QString, QJsonValue> x = members(a.toObject()), y = members(b.toObject());
        if (x.size() != y.size())
            return false;
        for (auto it = x.begin(), jt = y.begin(); it != x.end(); ++it, ++jt)
            if (it.key() != jt.key() || !sameJson(it.value(), jt.value()))
                return false;
        return true;
    }
    return a == b;
}

enum class Kind { Undefined, Null, Bool, Number, String, Array, Object };

Kind kindOf(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null: return Kind::Null;
    case QJsonValue::Bool: return Kind::Bool;
    case QJsonValue::Double: return Kind::Number;
    case QJsonValue::String: return Kind::String;
    case QJsonValue::Array: return Kind::Array;
    case QJsonValue::Object: return Kind::Object;
    case QJsonValue::Undefined: break;
    }
    return Kind::Undefined;
}

Kind kindOf(const JsonValueView &v)
{
    if (v.isNull())
        return Kind::Null;
    if (v.isBool())
        return Kind::Bool;
    if (v.isNumber())
        return Kind::Number;
    if (v.isString())
        return Kind::String;
    if (v.isArray())
        return Kind::Array;
    if (v.isObject())
        return Kind::Object;
    return Kind::Undefined;
}

// A text as a document can hold it: UTF-8 carries no lone surrogate, which reads as U+FFFD.
QString asDocumentText(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

// The data's forms tell one story: the document holds the value json() gives, and the raw text is
// the text the frame carried or that value written out.
void checkData(const PusherEventData &data, const QString &input)
{
    const QJsonValue &json = data.json();
    const QJsonValue raw = data.raw();
    const std::shared_ptr<const JsonDocument> doc = data.document();
    if (json.isUndefined()) {
        if (doc || !raw.isUndefined())
            fail("absent data has a form", input);
        return;
    }
    if (doc) {
        const JsonValueView root = doc->root();
        if (kindOf(root) != kindOf(json))
            fail("the document and json() disagree on the kind of the data", input);
        if (root.isString() && root.toString() != asDocumentText(json.toString()))
            fail("the document and json() hold different texts", input);
        if (root.isBool() && root.toBool() != json.toBool())
            fail("the document and json() hold different booleans", input);
        if (root.isNumber() && root.toDouble() != json.toDouble())
            fail("the document and json() hold different numbers", input);
        if (root.isArray() && root.toArray().size() != json.toArray().size())
            fail("the document and json() hold arrays of different sizes", input);
    } else if (!raw.isString() || json != raw) {
        // Only a text that is not JSON has no document, and then it is its own value.
        fail("data without a document is not its own text", input);
    }
}

// What the realtime handlers build from an event's data; a bad record is a RecordError.
void readRecords(const PusherEventData &data)
{
    try {
        if (const std::shared_ptr<const JsonDocument> doc = data.document(); doc && doc->root().isObject()) {
            simdjson::dom::element message;
            if (doc->root().toObject().raw()["message"].get(message) == simdjson::SUCCESS && message.is_object())
                (void)Message::fromJson(JsonValueView(message).toObject());
        }
    } catch (const RecordError &) {
    }
    try {
        const QJsonValue session = data.json().toObject().value(QLatin1String("session"));
        if (session.isObject())
            (void)Session::fromJson(session.toObject());
    } catch (const RecordError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    static PusherFrameReader reader;
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(bytes), qsizetype(size));

    const std::optional<PusherFrame> frame = reader.read(input);
    const QByteArray utf8 = input.toUtf8();
    const std::optional<PusherFrame> qt = PusherFrameReader::readWithQt(utf8);
    if (frame && frame->event.isEmpty())
        fail("a frame without an event name", input);
    if (!repeatsAFrameKey(utf8)) {
        if (frame.has_value() != qt.has_value())
            fail("simdjson and Qt disagree on whether this is a frame", input);
        if (frame) {
            if (frame->event != qt->event || frame->channel != qt->channel)
                fail("simdjson and Qt read different names", input);
            if (!sameJson(frame->data.json(), qt->data.json()) || !sameJson(frame->data.raw(), qt->data.raw()))
                fail("simdjson and Qt read different data", input);
        }
    }
    if (!frame)
        return 0;
    checkData(frame->data, input);
    readRecords(frame->data);
    return 0;
}
