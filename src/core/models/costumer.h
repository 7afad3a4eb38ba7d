#pragma once

#include <QJsonObject>
#include <QObject>
#include <QSharedPointer>
#include <QString>

class JsonObjectView;

// The customer of a conversation; only the name changes after it is built.
class Costumer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 id READ id CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString token READ token CONSTANT)
    Q_PROPERTY(QString profilePicture READ profilePicture CONSTANT)
    Q_PROPERTY(bool isPlaceholder READ isPlaceholder CONSTANT)

public:
    Costumer(qint64 id, QString name, QString token, QString profilePicture, QObject *parent = nullptr);

    // Throws RecordError.
    static QSharedPointer<Costumer> fromJson(const QJsonObject &object);
    static QSharedPointer<Costumer> fromJson(const JsonObjectView &object);
    // Stands in until the real customer is fetched; a new object each time, as its name is
    // observable and must not be shared between sessions.
    static QSharedPointer<Costumer> placeholder();

    qint64 id() const { return m_id; }
    QString name() const { return m_name; }
    void setName(const QString &name);
    QString token() const { return m_token; }
    QString profilePicture() const { return m_profilePicture; }
    bool isPlaceholder() const { return m_id == 0; }

Q_SIGNALS:
    void nameChanged();

private:
    qint64 m_id;
    QString m_name;
    QString m_token;
    QString m_profilePicture;
};
