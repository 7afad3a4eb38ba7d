#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringEncoder>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <simdjson.h>

class JsonDocument;
class JsonParserPool;

// An event's data as it arrived, decoded on first use in either of two forms and kept, so the
// listeners of one event share the work.
class PusherEventData
{
public:
    // Absent data.
    PusherEventData() = default;
    // The frame's data: the JSON text it carried (isText), or the value itself written out as
    // JSON. document() parses it with a parser of `parsers` when given.
    PusherEventData(QByteArray raw, bool isText, std::shared_ptr<JsonParserPool> parsers = {});
    // Data the client makes itself.
    explicit PusherEventData(const QJsonValue &value);

    // The data as the frame held it: the text, or the value.
    QJsonValue raw() const;
    // What a PusherListener receives: the JSON the text holds (an object, array or scalar), the
    // text itself when it is not JSON, or the value as it came.
    const QJsonValue &json() const;
    // The JSON the text holds (or the value) as a simdjson document, several times cheaper than
    // json() for a handler that builds records from it; null when absent or not JSON.
    std::shared_ptr<const JsonDocument> document() const;

private:
    QByteArray m_raw;
    std::shared_ptr<JsonParserPool> m_parsers;
    bool m_present = false;
    bool m_isText = false;
    mutable std::optional<QJsonValue> m_json;
    mutable std::optional<std::shared_ptr<const JsonDocument>> m_document;
};

// One text frame of the realtime protocol, as the client reads it.
struct PusherFrame
{
    QString event;
    QString channel; // empty when absent or not a text
    PusherEventData data;
};

// Reads the text frames of one connection. Kept from one frame to the next: its buffers and
// parsers are reused, and the event and channel names a stream repeats cost no new string.
// Network-free, so it can be fed any text.
class PusherFrameReader
{
public:
    PusherFrameReader();

    // The frame; nullopt unless the text is a JSON object with a non-empty "event" text.
    std::optional<PusherFrame> read(const QString &text);
    // The same reading with Qt alone: what read() falls back to for texts simdjson refuses.
    static std::optional<PusherFrame> readWithQt(const QByteArray &utf8);

private:
    // The last text read for one field of the frames.
    class RecentText
    {
    public:
        QString take(std::string_view utf8Text);

    private:
        QByteArray m_utf8;
        QString m_text;
    };

    std::string_view utf8Of(const QString &text);
    std::optional<std::optional<PusherFrame>> readFast(std::string_view bytes);
    void releaseLargeBuffer();

    // Reused for every frame; nothing read from it outlives the reading of the frame.
    simdjson::dom::parser m_parser;
    // The frame's text as UTF-8, in a buffer kept from frame to frame and followed by the
    // padding simdjson reads past the end: no allocation, and no copy by simdjson, per frame.
    std::vector<char> m_utf8Buffer;
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    // For the events' data, parsed when a listener asks for it.
    std::shared_ptr<JsonParserPool> m_dataParsers;
    RecentText m_event;
    RecentText m_channel;
};
