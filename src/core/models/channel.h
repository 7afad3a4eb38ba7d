#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

class JsonObjectView;

// A WhatsApp number of the company from which conversations can be started.
struct Channel
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString token MEMBER token)
public:
    qint64 id = 0;
    QString name;
    QString token;

    static Channel fromJson(const QJsonObject &object);

    static Channel fromJson(const JsonObjectView &object);
};
Q_DECLARE_METATYPE(Channel)
