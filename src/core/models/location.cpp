#include "models/location.h"

#include "utils/json_reader.h"

Location Location::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, "Location");
    Location location;
    location.id = r.integer(QStringLiteral("id"), 0);
    location.name = r.text(QStringLiteral("name"), QStringLiteral("Localização desconhecida"));
    location.message = r.text(QStringLiteral("message"), QStringLiteral("Sem endereço disponível"));
    // Coordinates are not kept (the map link of a location message comes from its content);
    // "url" is not kept either, but a non-text there means the object is not a location.
    r.checkText(QStringLiteral("url"));
    return location;
}
