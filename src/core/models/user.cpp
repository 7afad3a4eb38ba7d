/*
 * Builds User objects from the account JSON, writes them back, and holds the setters for the only
 * two values that change after loading. Both fromJson overloads return a User wrapped in
 * QSharedPointer. placeholder() returns one with id 0, which isLoaded() reports as not loaded.
 * toJson writes the nine keys in a fixed order through OrderedJsonWriter, while toJsonObject gives
 * the same keys as a QJsonObject.
 */
#include "models/user.h"

#include "utils/json_reader.h"
#include "utils/ordered_json.h"

User::User(Fields fields, QObject *parent) : QObject(parent), m_f(std::move(fields)) {}

QSharedPointer<User> User::fromJson(const QJsonObject &object)
{
    return readFromQt<User>(object);
}

QSharedPointer<User> User::fromJson(const JsonObjectView &object)
{
    // The reader is given the record name "User". Only profile_photo_path, profile_photo_url and
    // can_start are read with a fallback (an empty string or false); every other key is read by
    // name alone.
    const JsonReader r(object, "User");
    Fields f;
    f.id = r.integer("id");
    f.companyId = r.integer("company_id");
    f.name = r.text("name");
    f.email = r.text("email");
    f.profilePhotoPath = r.text("profile_photo_path", QString());
    f.profilePhotoUrl = r.text("profile_photo_url", QString());
    f.hashSlug = r.text("hash_slug");
    f.canAddAsContact = r.boolean("can_add_as_contact");
    f.canStart = r.boolean("can_start", false);
    return QSharedPointer<User>::create(std::move(f));
}

QSharedPointer<User> User::placeholder()
{
    // Every field is spelled out so the placeholder's values are fixed here. Its id of 0 keeps
    // isLoaded() false until a real account replaces it.
    return QSharedPointer<User>::create(Fields{.id = 0,
                                               .companyId = 0,
                                               .name = QStringLiteral("Carregando"),
                                               .email = {},
                                               .profilePhotoPath = {},
                                               .profilePhotoUrl = {},
                                               .hashSlug = {},
                                               .canAddAsContact = false,
                                               .canStart = false});
}

QByteArray User::toJson() const
{
    return OrderedJsonWriter()
        .add(QStringLiteral("id"), m_f.id)
        .add(QStringLiteral("company_id"), m_f.companyId)
        .add(QStringLiteral("name"), m_f.name)
        .add(QStringLiteral("email"), m_f.email)
        .add(QStringLiteral("profile_photo_path"), m_f.profilePhotoPath)
        .add(QStringLiteral("profile_photo_url"), m_f.profilePhotoUrl)
        .add(QStringLiteral("hash_slug"), m_f.hashSlug)
        .add(QStringLiteral("can_add_as_contact"), m_f.canAddAsContact)
        .add(QStringLiteral("can_start"), m_f.canStart)
        .toJson();
}

QJsonObject User::toJsonObject() const
{
    return {{QStringLiteral("id"), m_f.id},
            {QStringLiteral("company_id"), m_f.companyId},
            {QStringLiteral("name"), m_f.name},
            {QStringLiteral("email"), m_f.email},
            {QStringLiteral("profile_photo_path"), m_f.profilePhotoPath},
            {QStringLiteral("profile_photo_url"), m_f.profilePhotoUrl},
            {QStringLiteral("hash_slug"), m_f.hashSlug},
            {QStringLiteral("can_add_as_contact"), m_f.canAddAsContact},
            {QStringLiteral("can_start"), m_f.canStart}};
}

void User::setName(const QString &name)
{
    // Returning early on an equal value keeps nameChanged from firing when nothing changed;
    // setCanStart below does the same for canStartChanged.
    if (m_f.name == name)
        return;
    m_f.name = name;
    Q_EMIT nameChanged();
}

void User::setCanStart(bool value)
{
    if (m_f.canStart == value)
        return;
    m_f.canStart = value;
    Q_EMIT canStartChanged();
}
