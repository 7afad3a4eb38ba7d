#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMetaType>
#include <QString>

class JsonObjectView;

// A published version of the client.
struct VersionModel
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(qint64 build MEMBER build)
    Q_PROPERTY(QString releaseNotes MEMBER releaseNotes)
    Q_PROPERTY(QString downloadLink MEMBER downloadLink)
public:
    QString name;
    qint64 build = 0;
    QString releaseNotes;
    QString downloadLink;

    // Throws RecordError.
    static VersionModel fromJson(const QJsonObject &object);
    static VersionModel fromJson(const JsonObjectView &object);
    // "name", "build", "release_notes", "download_link", in this order.
    QByteArray toJson() const;
    QJsonObject toJsonObject() const;
};
Q_DECLARE_METATYPE(VersionModel)
