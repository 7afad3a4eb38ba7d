// Message::fromJson on arbitrary bytes: a bad object must end in RecordError and nothing
// else. Any other exception, a crash or a sanitizer report is a finding.

#include "app/zarvi_error.h"
#include "models/message.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!doc.isObject())
        return 0;
    try {
        const auto message = Message::fromJson(doc.object());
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
