/*
 * Builds a Channel from a Qt JSON object through readFromQt, or from a JSON view by reading its
 * id, name and token.
 */
#include "models/channel.h"

#include "utils/json_reader.h"

Channel Channel::fromJson(const QJsonObject &object)
{
    return readFromQt<Channel>(object);
}

Channel Channel::fromJson(const JsonObjectView &object)
{
    const JsonReader r(object, "Channel");
    Channel channel;
    channel.id = r.integer("id");
    channel.name = r.text("name");
    channel.token = r.text("token");
    return channel;
}
