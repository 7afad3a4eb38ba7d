/*
 * Builds Costumer objects. The JSON view reader takes the id (0 when it is missing), the name, the
 * token and an optional picture; placeholder() makes the id-0 customer that isPlaceholder reports.
 */
#include "models/costumer.h"

#include "utils/json_reader.h"

Costumer::Costumer(qint64 id, QString name, QString token, QString profilePicture, QObject *parent)
    : QObject(parent), m_id(id), m_name(std::move(name)), m_token(std::move(token)),
      m_profilePicture(std::move(profilePicture))
{
}

QSharedPointer<Costumer> Costumer::fromJson(const QJsonObject &object)
{
    return readFromQt<Costumer>(object);
}

QSharedPointer<Costumer> Costumer::fromJson(const JsonObjectView &object)
{
    const JsonReader r(object, "Costumer");
    // A missing id falls back to 0, so the result then reads as a placeholder.
    const qint64 id = r.integer("id", 0);
    QString name = r.text("name");
    QString token = r.text("token");
    QString picture = r.text("profile_picture", QString());
    return QSharedPointer<Costumer>::create(id, std::move(name), std::move(token), std::move(picture));
}

QSharedPointer<Costumer> Costumer::placeholder()
{
    return QSharedPointer<Costumer>::create(0, QString(), QString(), QString());
}

void Costumer::setName(const QString &name)
{
    // nameChanged is emitted only when the name really changes.
    if (m_name == name)
        return;
    m_name = name;
    Q_EMIT nameChanged();
}
