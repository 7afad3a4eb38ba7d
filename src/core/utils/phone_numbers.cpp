#include "utils/phone_numbers.h"

namespace PhoneNumbers {

// Written at build time from the phone-number library (src/codegen/make_calling_codes.cpp).
extern const char *const kCallingCodes[];
extern const int kCallingCodeCount;

const QStringList &callingCodesLongestFirst()
{
    static const QStringList codes = [] {
        QStringList out;
        out.reserve(kCallingCodeCount);
        for (int i = 0; i < kCallingCodeCount; ++i)
            out.append(QLatin1String(kCallingCodes[i]));
        return out;
    }();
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
