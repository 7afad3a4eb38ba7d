#include "models/tag.h"

#include "utils/json_reader.h"

Tag Tag::fromJson(const QJsonObject &object)
{
    return readFromQt<Tag>(object);
}

Tag Tag::fromJson(const JsonObjectView &object)
{
    const JsonReader r(object, "Tag");
    Tag tag;
    tag.id = r.integer("id", 0);
    tag.text = r.text("text", QString());
    tag.textColor = r.text("text_color", tag.textColor);
    tag.backgroundColor = r.text("background_color", tag.backgroundColor);
    r.checkInteger("company_id");
    // The dates are not kept, but a tag whose dates do not parse is refused.
    (void)r.optDateTime("created_at");
    (void)r.optDateTime("updated_at");
    (void)r.optDateTime("deleted_at");
    return tag;
}
