/*
 * Declares User, a QObject that holds one account's nine values in a Fields aggregate and exposes
 * them as Qt properties. Only name and canStart have setters and change signals. The other values
 * are CONSTANT and fixed at construction, and isLoaded is derived from the id.
 */
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QSharedPointer>
#include <QString>

class JsonObjectView;

// The logged-in operator's account. Name and can-start change after loading.
class User : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 id READ id CONSTANT)
    Q_PROPERTY(qint64 companyId READ companyId CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString email READ email CONSTANT)
    Q_PROPERTY(QString profilePhotoPath READ profilePhotoPath CONSTANT)
    Q_PROPERTY(QString profilePhotoUrl READ profilePhotoUrl CONSTANT)
    Q_PROPERTY(QString hashSlug READ hashSlug CONSTANT)
    Q_PROPERTY(bool canAddAsContact READ canAddAsContact CONSTANT)
    Q_PROPERTY(bool canStart READ canStart WRITE setCanStart NOTIFY canStartChanged)
    Q_PROPERTY(bool isLoaded READ isLoaded CONSTANT)

public:
    // All values sit in one aggregate, so fromJson and placeholder fill it with designated
    // initializers and the constructor moves it in whole.
    struct Fields
    {
        qint64 id = 0;
        qint64 companyId = 0;
        QString name;
        QString email;
        QString profilePhotoPath;
        QString profilePhotoUrl;
        QString hashSlug;
        bool canAddAsContact = false;
        bool canStart = false;
    };

    explicit User(Fields fields, QObject *parent = nullptr);

    // Throws RecordError.
    static QSharedPointer<User> fromJson(const QJsonObject &object);
    static QSharedPointer<User> fromJson(const JsonObjectView &object);
    // The account before the first load.
    static QSharedPointer<User> placeholder();

    // The nine keys in the account answer's order, with the current name and can-start.
    QByteArray toJson() const;
    // Holds the same keys as toJson, but a QJsonObject orders its keys by itself, so the answer's
    // key order is not kept.
    QJsonObject toJsonObject() const;

    qint64 id() const { return m_f.id; }
    qint64 companyId() const { return m_f.companyId; }
    QString name() const { return m_f.name; }
    void setName(const QString &name);
    QString email() const { return m_f.email; }
    QString profilePhotoPath() const { return m_f.profilePhotoPath; }
    QString profilePhotoUrl() const { return m_f.profilePhotoUrl; }
    QString hashSlug() const { return m_f.hashSlug; }
    bool canAddAsContact() const { return m_f.canAddAsContact; }
    bool canStart() const { return m_f.canStart; }
    void setCanStart(bool value);
    // A non-zero id marks real account data; placeholder() has id 0.
    bool isLoaded() const { return m_f.id != 0; }

Q_SIGNALS:
    void nameChanged();
    void canStartChanged();

private:
    // Only name and canStart change after construction, and only through their setters.
    Fields m_f;
};
