#include "models/operator.h"

#include "utils/json_reader.h"

Operator Operator::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, "Operator");
    Operator op;
    op.id = r.integer(QStringLiteral("id"), 0);
    op.name = r.text(QStringLiteral("name"), QString());
    op.isOnline = r.boolean(QStringLiteral("is_online"), false);
    op.profilePhotoUrl = r.text(QStringLiteral("profile_photo_url"), QString());
    r.checkText(QStringLiteral("hash_slug"));
    return op;
}

Operator Operator::placeholder()
{
    return Operator{.id = 0, .name = QStringLiteral("Desconhecido"), .isOnline = false, .profilePhotoUrl = {}};
}
