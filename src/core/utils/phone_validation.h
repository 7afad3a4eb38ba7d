#pragma once

#include <QList>
#include <QString>

// The phone field's countries and its per-country number check, from the phone-number library.
// That library is loaded on first use from the library zarvi_phone_validation in the
// application's folder, so the client starts without it.
namespace PhoneValidation {

struct Country
{
    QString region;      // "BR"
    QString name;        // English name ("Brazil"); the region code when none is known
    QString callingCode; // digits only ("55"; "1684" for American Samoa)
};

// Loads the library once; a failed load may be tried again. Returns an empty text when it is
// ready, otherwise the Portuguese reason, which the field shows instead of its checks.
// The folder defaults to the application's own.
QString load(const QString &directory = QString());
bool isLoaded();

// The countries by English name; empty until loaded.
const QList<Country> &countries();

// Whether the national digits form a valid number of the region under that calling code.
// False when the library is not loaded.
bool isValidNumber(const QString &region, const QString &callingCode, const QString &nationalDigits);

// The country a field shows for a calling code: the current one when it has that code (a
// picked contact with "44" leaves Jersey as it is), else the library's main country for the
// code ("GB"), else the first listed one with it; the current one when no country has it.
QString regionFor(const QString &callingCode, const QString &currentRegion);

} // namespace PhoneValidation
