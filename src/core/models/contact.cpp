#include "models/contact.h"

#include "utils/json_reader.h"

Contact Contact::fromJson(const QJsonObject &object)
{
    return readFromQt<Contact>(object);
}

Contact Contact::fromJson(const JsonObjectView &object)
{
    const JsonReader r(object, "Contact");
    const QString noNumber = QStringLiteral("Sem número de telefone");
    Contact contact;
    contact.id = r.integer("id", 0);
    contact.name = r.text("name", QStringLiteral("Nome não disponível"));
    contact.token = r.text("token", noNumber);
    contact.phoneNumber = r.text("phone_number", noNumber);
    r.checkInteger("company_id");
    r.checkText("status");
    r.checkText("nickname");
    // "created_at" and "updated_at" are read leniently (a bad value stands for the epoch) and
    // are not kept, so they can never fail a contact and need no reading at all.
    return contact;
}
