// Session::fromJson on arbitrary bytes: a bad object must end in RecordError and nothing
// else. Any other exception, a crash or a sanitizer report is a finding.

#include "app/zarvi_error.h"
#include "models/session.h"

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
        const auto session = Session::fromJson(doc.object());
        for (const auto &message : *session->messages())
            (void)message->clone();
        if (const auto last = session->lastMessage())
            (void)last->clone();
        (void)session->tags()->count();
    } catch (const RecordError &) {
    }
    return 0;
}
