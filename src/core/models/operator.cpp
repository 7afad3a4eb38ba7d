#include "models/operator.h"

#include "utils/json_reader.h"

Operator Operator::fromJson(const QJsonObject &object)
{
    return readFromQt<Operator>(object);
}

Operator Operator::fromJson(const JsonObjectView &object)
{
    const JsonReader r(object, "Operator");
    Operator op;
    op.id = r.integer("id", 0);
    op.name = r.text("name", QString());
    op.isOnline = r.boolean("is_online", false);
    op.profilePhotoUrl = r.text("profile_photo_url", QString());
    // "hash_slug" is only checked and is not stored in the Operator.
    r.checkText("hash_slug");
    return op;
}

Operator Operator::placeholder()
{
    return Operator{.id = 0, .name = QStringLiteral("Desconhecido"), .isOnline = false, .profilePhotoUrl = {}};
}
