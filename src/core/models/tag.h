#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

class JsonObjectView;

// A label put on sessions; colours are "#RRGGBB" texts kept as the server sends them.
struct Tag
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QString textColor MEMBER textColor)
    Q_PROPERTY(QString backgroundColor MEMBER backgroundColor)
public:
    qint64 id = 0;
    QString text;
    QString textColor = QStringLiteral("#000000");
    QString backgroundColor = QStringLiteral("#FFFFFF");

    static Tag fromJson(const QJsonObject &object);

    static Tag fromJson(const JsonObjectView &object);
};
Q_DECLARE_METATYPE(Tag)
