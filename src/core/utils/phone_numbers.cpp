#include "utils/phone_numbers.h"

#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <set>
#include <string>

namespace PhoneNumbers {

namespace {

QStringList buildCodes()
{
    using i18n::phonenumbers::PhoneNumber;
    using i18n::phonenumbers::PhoneNumberUtil;
    const PhoneNumberUtil &util = *PhoneNumberUtil::GetInstance();
    std::set<std::string> regions;
    util.GetSupportedRegions(&regions);
    QStringList codes;
    for (const std::string &region : regions) {
        const int code = util.GetCountryCodeForRegion(region);
        if (code <= 0)
            continue;
        QString text = QString::number(code);
        // The library keeps the whole North American plan under "1"; the countries in it other
        // than the two large ones are picked, and typed, by their one area code.
        if (code == 1 && region != "US" && region != "CA") {
            PhoneNumber example;
            if (util.GetExampleNumber(region, &example)) {
                const QString national = QString::number(example.national_number());
                if (national.size() == 10)
                    text += national.left(3);
            }
        }
        if (!codes.contains(text))
            codes.append(text);
    }
    std::stable_sort(codes.begin(), codes.end(), [](const QString &a, const QString &b) {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    });
    return codes;
}

} // namespace

const QStringList &callingCodesLongestFirst()
{
    static const QStringList codes = buildCodes();
    return codes;
}

QString digitsOnly(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out.append(c);
    return out;
}

Split splitCallingCode(const QString &text, const QString &fallback)
{
    const QString digits = digitsOnly(text);
    Split split{fallback, QString(), false};
    for (const QString &code : callingCodesLongestFirst()) {
        if (digits.startsWith(code)) {
            split.countryCode = code;
            split.matched = true;
            break;
        }
    }
    if (!split.matched)
        split.national = digits;
    else if (digits.size() > split.countryCode.size())
        split.national = digits.mid(split.countryCode.size());
    return split;
}

} // namespace PhoneNumbers
