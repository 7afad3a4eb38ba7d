/*
 * Holds one company message template as a QObject and converts it to and from the server's JSON.
 * fromJson reads every field into locals first, then builds the shared object in one call through
 * the constructor. toJson and toJsonObject write the same six keys and values, toJson in a fixed
 * order. After construction only the text can change, through setMessage, which signals only when
 * the text differs.
 */
#include "models/template_message.h"

#include "utils/iso_date.h"
#include "utils/json_reader.h"
#include "utils/ordered_json.h"

// Text and date arguments are taken by value and moved into the members, so temporaries passed in
// are not copied again.
TemplateMessage::TemplateMessage(qint64 id, qint64 companyId, QString trigger, QString message, QDateTime created,
                                 QDateTime updated, QObject *parent)
    : QObject(parent), m_id(id), m_companyId(companyId), m_trigger(std::move(trigger)), m_message(std::move(message)),
      m_created(std::move(created)), m_updated(std::move(updated))
{
}

QSharedPointer<TemplateMessage> TemplateMessage::fromJson(const QJsonObject &object)
{
    return readFromQt<TemplateMessage>(object);
}

QSharedPointer<TemplateMessage> TemplateMessage::fromJson(const JsonObjectView &object)
{
    const JsonReader r(object, "TemplateMessage");
    // Every key is read before the object is created, so a key that fails to read throws before
    // any TemplateMessage exists.
    const qint64 id = r.integer("id");
    const qint64 companyId = r.integer("company_id");
    QString trigger = r.text("trigger");
    QString message = r.text("message");
    QDateTime created = r.dateTimeKeepZone("created_at");
    QDateTime updated = r.dateTimeKeepZone("updated_at");
    // create forwards the six values to the constructor; the new object has no parent.
    return QSharedPointer<TemplateMessage>::create(id, companyId, std::move(trigger), std::move(message),
                                                   std::move(created), std::move(updated));
}

QByteArray TemplateMessage::toJson() const
{
    return OrderedJsonWriter()
        .add(QStringLiteral("id"), m_id)
        .add(QStringLiteral("company_id"), m_companyId)
        .add(QStringLiteral("trigger"), m_trigger)
        .add(QStringLiteral("message"), m_message)
        .add(QStringLiteral("created_at"), toIsoString(m_created))
        .add(QStringLiteral("updated_at"), toIsoString(m_updated))
        .toJson();
}

// QJsonObject keeps its keys sorted, so only toJson preserves the listed order.
QJsonObject TemplateMessage::toJsonObject() const
{
    return {{QStringLiteral("id"), m_id},
            {QStringLiteral("company_id"), m_companyId},
            {QStringLiteral("trigger"), m_trigger},
            {QStringLiteral("message"), m_message},
            {QStringLiteral("created_at"), toIsoString(m_created)},
            {QStringLiteral("updated_at"), toIsoString(m_updated)}};
}

// Compares by value, so setting an identical text leaves the template unchanged and sends no
// signal.
void TemplateMessage::setMessage(const QString &message)
{
    if (m_message == message)
        return;
    m_message = message;
    Q_EMIT messageChanged();
}
