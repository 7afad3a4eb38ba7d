#include "models/contact.h"

#include "utils/json_reader.h"

Contact Contact::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, "Contact");
    const QString noNumber = QStringLiteral("Sem número de telefone");
    Contact contact;
    contact.id = r.integer(QStringLiteral("id"), 0);
    contact.name = r.text(QStringLiteral("name"), QStringLiteral("Nome não disponível"));
    contact.token = r.text(QStringLiteral("token"), noNumber);
    contact.phoneNumber = r.text(QStringLiteral("phone_number"), noNumber);
    r.checkInteger(QStringLiteral("company_id"));
    r.checkText(QStringLiteral("status"));
    r.checkText(QStringLiteral("nickname"));
    // "created_at" and "updated_at" are read leniently (a bad value stands for the epoch) and
    // are not kept, so they can never fail a contact and need no reading at all.
    return contact;
}
