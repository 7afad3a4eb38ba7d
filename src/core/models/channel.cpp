#include "models/channel.h"

#include "utils/json_reader.h"

Channel Channel::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, "Channel");
    Channel channel;
    channel.id = r.integer(QStringLiteral("id"));
    channel.name = r.text(QStringLiteral("name"));
    channel.token = r.text(QStringLiteral("token"));
    return channel;
}
