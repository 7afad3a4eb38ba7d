// Message::fromJson on arbitrary bytes: a bad object must end in RecordError and nothing
// else. Any other exception, a crash or a sanitizer report is a finding.

#include "app/zarvi_error.h"
#include "models/message.h"
#include "utils/json_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        // The path every answer takes: bytes to a document (with its fallback through Qt for
        // what simdjson refuses), then the record read from the document's view.
        const JsonDocument doc =
            JsonDocument::parse(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
        if (!doc.root().isObject())
            return 0;
        const auto message = Message::fromJson(doc.root().toObject());
        // Exercise what readers and the conversation do with a built message.
        const auto copy = message->clone();
        copy->setStatus(QStringLiteral("5"));
        copy->setMessage(QString());
        (void)message->reactions()->count();
        (void)message->location();
    } catch (const RecordError &) {
    }
    return 0;
}
