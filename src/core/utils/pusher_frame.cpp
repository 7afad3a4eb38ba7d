#include "utils/pusher_frame.h"

#include "utils/json_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>

namespace {

QByteArray utf8(std::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// ---- PusherEventData

PusherEventData::PusherEventData(QByteArray raw, bool isText, std::shared_ptr<JsonParserPool> parsers)
    : m_raw(std::move(raw)), m_parsers(std::move(parsers)), m_present(true), m_isText(isText)
{
}

PusherEventData::PusherEventData(const QJsonValue &value) : m_present(!value.isUndefined()), m_json(value)
{
    if (!m_present)
        return;
    // A one-element array is the only way Qt writes out any value, scalars included.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    m_raw = array.mid(1, array.size() - 2);
}

QJsonValue PusherEventData::raw() const
{
    if (m_present && m_isText)
        return QString::fromUtf8(m_raw);
    return json();
}

const QJsonValue &PusherEventData::json() const
{
    if (!m_json) {
        // In brackets, so scalars decode too, which QJsonDocument alone does not do.
        QJsonValue value(QJsonValue::Undefined);
        if (m_present) {
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson('[' + m_raw + ']', &error);
            if (error.error == QJsonParseError::NoError && doc.array().size() == 1)
                value = doc.array().first();
            else if (m_isText)
                value = QString::fromUtf8(m_raw);
        }
        m_json = value;
    }
    return *m_json;
}

std::shared_ptr<const JsonDocument> PusherEventData::document() const
{
    if (!m_document) {
        std::shared_ptr<const JsonDocument> doc;
        if (m_present) {
            try {
                doc = std::make_shared<const JsonDocument>(JsonDocument::parse(m_raw, m_parsers, "event data"));
            } catch (const RecordError &) {
                // Not JSON: there is no document.
            }
        }
        m_document = std::move(doc);
    }
    return *m_document;
}

// ---- PusherFrameReader

QString PusherFrameReader::RecentText::take(std::string_view utf8Text)
{
    if (m_utf8.size() != static_cast<qsizetype>(utf8Text.size())
        || std::memcmp(m_utf8.constData(), utf8Text.data(), utf8Text.size()) != 0) {
        m_utf8 = utf8(utf8Text);
        m_text = QString::fromUtf8(m_utf8);
    }
    return m_text;
}

PusherFrameReader::PusherFrameReader() : m_dataParsers(JsonParserPool::create()) {}

std::optional<PusherFrame> PusherFrameReader::read(const QString &text)
{
    const std::string_view bytes = utf8Of(text);
    std::optional<std::optional<PusherFrame>> fast = readFast(bytes);
    std::optional<PusherFrame> frame = fast ? std::move(*fast) : readWithQt(utf8(bytes));
    releaseLargeBuffer();
    return frame;
}

std::string_view PusherFrameReader::utf8Of(const QString &text)
{
    const size_t most = static_cast<size_t>(m_encoder.requiredSpace(text.size()));
    if (m_utf8Buffer.size() < most + simdjson::SIMDJSON_PADDING)
        m_utf8Buffer.resize(most + simdjson::SIMDJSON_PADDING);
    const char *end = m_encoder.appendToBuffer(m_utf8Buffer.data(), text);
    return {m_utf8Buffer.data(), static_cast<size_t>(end - m_utf8Buffer.data())};
}

// Once the frame is read: the buffer of an unusually large frame is not kept.
void PusherFrameReader::releaseLargeBuffer()
{
    constexpr size_t kKept = 256 * 1024;
    if (m_utf8Buffer.size() > kKept)
        std::vector<char>().swap(m_utf8Buffer);
}

// The frame read with simdjson; nullopt when simdjson refuses the text (integers past 64 bits
// among others), which Qt may still accept. bytes come from utf8Of.
std::optional<std::optional<PusherFrame>> PusherFrameReader::readFast(std::string_view bytes)
{
    simdjson::dom::element root;
    if (m_parser.parse(bytes.data(), bytes.size(), false).get(root) != simdjson::SUCCESS)
        return std::nullopt;
    simdjson::dom::object object;
    std::string_view eventName;
    if (root.get_object().get(object) != simdjson::SUCCESS
        || object["event"].get_string().get(eventName) != simdjson::SUCCESS || eventName.empty())
        return std::optional<PusherFrame>();
    PusherFrame frame;
    frame.event = m_event.take(eventName);
    std::string_view channelName;
    if (object["channel"].get_string().get(channelName) == simdjson::SUCCESS)
        frame.channel = m_channel.take(channelName);
    simdjson::dom::element data;
    if (object["data"].get(data) == simdjson::SUCCESS) {
        std::string_view text;
        if (data.get_string().get(text) == simdjson::SUCCESS)
            frame.data = PusherEventData(utf8(text), true, m_dataParsers);
        else
            frame.data = PusherEventData(QByteArray::fromStdString(simdjson::minify(data)), false, m_dataParsers);
    }
    return std::optional<PusherFrame>(std::move(frame));
}

std::optional<PusherFrame> PusherFrameReader::readWithQt(const QByteArray &utf8)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
    const QJsonObject object = doc.object();
    const QJsonValue event = object.value(QLatin1String("event"));
    if (error.error != QJsonParseError::NoError || !doc.isObject() || !event.isString() || event.toString().isEmpty())
        return std::nullopt;
    PusherFrame frame;
    frame.event = event.toString();
    frame.channel = object.value(QLatin1String("channel")).toString();
    const QJsonValue data = object.value(QLatin1String("data"));
    if (data.isString())
        frame.data = PusherEventData(data.toString().toUtf8(), true);
    else if (!data.isUndefined())
        frame.data = PusherEventData(data);
    return frame;
}
