/*
 * Declares the Contact value type, which QML sees as a gadget with four member properties and
 * which can be read from either JSON form.
 */
#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

class JsonObjectView;

// An address-book entry of the company.
struct Contact
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString token MEMBER token)
    Q_PROPERTY(QString phoneNumber MEMBER phoneNumber)
public:
    qint64 id = 0;
    QString name;
    QString token;
    QString phoneNumber;

    static Contact fromJson(const QJsonObject &object);

    static Contact fromJson(const JsonObjectView &object);
};
Q_DECLARE_METATYPE(Contact)
