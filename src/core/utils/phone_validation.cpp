#include "utils/phone_validation.h"

#include "app/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QLocale>
#include <algorithm>

namespace PhoneValidation {
namespace {

using CountriesFunction = const char *(*)();
using ValidFunction = int (*)(const char *, const char *, const char *);
using MainRegionFunction = const char *(*)(const char *);

struct State
{
    CountriesFunction countries = nullptr;
    ValidFunction isValid = nullptr;
    MainRegionFunction mainRegion = nullptr;
    QList<Country> list;
};

State &state()
{
    static State s;
    return s;
}

QList<Country> readCountries(const char *lines)
{
    QList<Country> list;
    const QStringList rows = QString::fromUtf8(lines).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &row : rows) {
        const QStringList parts = row.split(QLatin1Char(' '));
        if (parts.size() != 2)
            continue;
        Country country{parts[0], QString(), parts[1]};
        const QLocale::Territory territory = QLocale::codeToTerritory(country.region);
        country.name = territory == QLocale::AnyTerritory ? country.region : QLocale::territoryToString(territory);
        list.append(country);
    }
    std::stable_sort(list.begin(), list.end(), [](const Country &a, const Country &b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    return list;
}

} // namespace

QString load(const QString &directory)
{
    State &s = state();
    if (s.isValid)
        return QString();
    // Never unloaded: the countries' text and the checks are used for the rest of the run.
    QLibrary library;
    if (!AppPaths::loadModule(library, QStringLiteral("zarvi_phone_validation"), directory)) {
        return QStringLiteral("Erro ao carregar a validação de telefone: ") + library.errorString();
    }
    s.countries = reinterpret_cast<CountriesFunction>(library.resolve("zarvi_phone_countries"));
    s.isValid = reinterpret_cast<ValidFunction>(library.resolve("zarvi_phone_is_valid"));
    s.mainRegion = reinterpret_cast<MainRegionFunction>(library.resolve("zarvi_phone_main_region"));
    if (!s.countries || !s.isValid || !s.mainRegion) {
        s.countries = nullptr;
        s.isValid = nullptr;
        s.mainRegion = nullptr;
        return QStringLiteral("Erro ao carregar a validação de telefone: ") + library.errorString();
    }
    s.list = readCountries(s.countries());
    return QString();
}

bool isLoaded()
{
    return state().isValid != nullptr;
}

const QList<Country> &countries()
{
    return state().list;
}

bool isValidNumber(const QString &region, const QString &callingCode, const QString &nationalDigits)
{
    const State &s = state();
    if (!s.isValid)
        return false;
    return s.isValid(region.toUtf8().constData(), callingCode.toUtf8().constData(), nationalDigits.toUtf8().constData())
        == 1;
}

QString regionFor(const QString &callingCode, const QString &currentRegion)
{
    const State &s = state();
    const Country *first = nullptr;
    for (const Country &country : s.list) {
        if (country.callingCode != callingCode)
            continue;
        if (country.region == currentRegion)
            return currentRegion;
        if (!first)
            first = &country;
    }
    if (!first)
        return currentRegion;
    const QString main = QString::fromUtf8(s.mainRegion(callingCode.toUtf8().constData()));
    for (const Country &country : s.list) {
        if (country.region == main && country.callingCode == callingCode)
            return main;
    }
    return first->region;
}

} // namespace PhoneValidation
