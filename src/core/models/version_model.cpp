/*
 * Converts VersionModel to and from JSON. fromJson reads the four keys, giving only release_notes
 * a fallback, and the QJsonObject overload goes through readFromQt. toJson writes the keys in a
 * fixed order, while toJsonObject builds a QJsonObject, which keeps its own key order.
 */
#include "models/version_model.h"

#include "utils/json_reader.h"
#include "utils/ordered_json.h"

VersionModel VersionModel::fromJson(const QJsonObject &object)
{
    return readFromQt<VersionModel>(object);
}

VersionModel VersionModel::fromJson(const JsonObjectView &object)
{
    const JsonReader r(object, "VersionModel");
    VersionModel version;
    version.name = r.text("name");
    version.build = r.integer("build");
    version.releaseNotes = r.text("release_notes", QString());
    version.downloadLink = r.text("download_link");
    return version;
}

QByteArray VersionModel::toJson() const
{
    return OrderedJsonWriter()
        .add(QStringLiteral("name"), name)
        .add(QStringLiteral("build"), build)
        .add(QStringLiteral("release_notes"), releaseNotes)
        .add(QStringLiteral("download_link"), downloadLink)
        .toJson();
}

QJsonObject VersionModel::toJsonObject() const
{
    return {{QStringLiteral("name"), name},
            {QStringLiteral("build"), build},
            {QStringLiteral("release_notes"), releaseNotes},
            {QStringLiteral("download_link"), downloadLink}};
}
