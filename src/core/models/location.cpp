#include "models/location.h"

#include "utils/json_reader.h"

Location Location::fromJson(const QJsonObject &object)
{
    return readFromQt<Location>(object);
}

Location Location::fromJson(const JsonObjectView &object)
{
    const JsonReader r(object, "Location");
    Location location;
    location.id = r.integer("id", 0);
    location.name = r.text("name", QStringLiteral("Localização desconhecida"));
    location.message = r.text("message", QStringLiteral("Sem endereço disponível"));
    // Coordinates are not kept (the map link of a location message comes from its content);
    // "url" is not kept either, but a non-text there means the object is not a location.
    r.checkText("url");
    return location;
}
