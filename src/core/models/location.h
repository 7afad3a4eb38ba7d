#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

class JsonObjectView;

// A saved place of the company, or the place a location message points at.
struct Location
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString message MEMBER message)
public:
    qint64 id = 0;
    QString name;
    QString message; // the address

    static Location fromJson(const QJsonObject &object);

    static Location fromJson(const JsonObjectView &object);
};
Q_DECLARE_METATYPE(Location)
