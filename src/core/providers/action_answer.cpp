/*
 * Reads the server's "success" verdict in one place: a JSON boolean decides, and anything else
 * becomes false or a ZarviError, depending on the mode. The byte overload parses the body and then
 * defers to the view overload.
 */
#include "providers/action_answer.h"

#include "app/zarvi_error.h"
#include "utils/json_reader.h"

namespace ActionAnswer {

bool settled(const JsonValueView &root, WithoutSuccess mode, const QString &error)
{
    // A root that is an array, a scalar or absent gives an empty view, so it falls through to the
    // mode like a missing key.
    const JsonValueView success =
        root.isObject() ? JsonReader(root.toObject(), "answer").value("success") : JsonValueView();
    if (success.isBool())
        return success.toBool();
    if (mode == WithoutSuccess::Throws)
        throw ZarviError(error);
    return false;
}

bool settled(const QByteArray &body, WithoutSuccess mode, const QString &error)
{
    std::optional<JsonDocument> doc;
    try {
        // A parse failure leaves doc empty, and the empty view it yields is judged by mode.
        doc.emplace(JsonDocument::parse(body, "answer"));
    } catch (const RecordError &) {
        // not JSON: no "success" either
    }
    return settled(doc ? doc->root() : JsonValueView(), mode, error);
}

} // namespace ActionAnswer
