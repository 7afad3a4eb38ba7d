#include "models/tag.h"

#include "utils/json_reader.h"

Tag Tag::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, "Tag");
    Tag tag;
    tag.id = r.integer(QStringLiteral("id"), 0);
    tag.text = r.text(QStringLiteral("text"), QString());
    tag.textColor = r.text(QStringLiteral("text_color"), tag.textColor);
    tag.backgroundColor = r.text(QStringLiteral("background_color"), tag.backgroundColor);
    r.checkInteger(QStringLiteral("company_id"));
    // The dates are not kept, but a tag whose dates do not parse is refused.
    (void)r.optDateTime(QStringLiteral("created_at"));
    (void)r.optDateTime(QStringLiteral("updated_at"));
    (void)r.optDateTime(QStringLiteral("deleted_at"));
    return tag;
}
