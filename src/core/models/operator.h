#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

class JsonObjectView;

// Another agent of the company (transfer targets, authors of scheduled messages).
struct Operator
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(bool isOnline MEMBER isOnline)
    Q_PROPERTY(QString profilePhotoUrl MEMBER profilePhotoUrl)
public:
    qint64 id = 0;
    QString name;
    bool isOnline = false;
    QString profilePhotoUrl;

    static Operator fromJson(const QJsonObject &object);

    static Operator fromJson(const JsonObjectView &object);
    // Stands for an operator that the client cannot find.
    static Operator placeholder();
};
Q_DECLARE_METATYPE(Operator)
