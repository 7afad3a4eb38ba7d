/*
 * A QML singleton over PhoneValidation: load fills the countries list once, and the checks forward
 * the region, calling code and digits to the library.
 */
#include "phone_validation_item.h"

#include "utils/phone_numbers.h"
#include "utils/phone_validation.h"

bool PhoneValidationItem::loaded() const
{
    return PhoneValidation::isLoaded();
}

bool PhoneValidationItem::load()
{
    // Once countries are filled, load is not repeated. After a failure the list stays empty, so a
    // later call tries again.
    if (!m_countries.isEmpty())
        return true;
    m_loadError = PhoneValidation::load();
    if (m_loadError.isEmpty()) {
        for (const PhoneValidation::Country &country : PhoneValidation::countries())
            m_countries.append(QVariantMap{{QStringLiteral("region"), country.region},
                                           {QStringLiteral("name"), country.name},
                                           {QStringLiteral("code"), country.callingCode}});
    }
    // Emitted on failure too, so a field reads loadError.
    Q_EMIT loadedChanged();
    return m_loadError.isEmpty();
}

bool PhoneValidationItem::isValid(const QString &region, const QString &callingCode, const QString &text) const
{
    return PhoneValidation::isValidNumber(region, callingCode, PhoneNumbers::digitsOnly(text));
}

QString PhoneValidationItem::regionFor(const QString &callingCode, const QString &currentRegion) const
{
    return PhoneValidation::regionFor(callingCode, currentRegion);
}
