#pragma once

#include <phonenumbers/phonenumberutil.h>

#include <string>

// A region's calling code as a phone field offers it (digits only; empty for none). Shared by the
// build-time list of codes and the validation library, whose country list must name the same codes.
// The library keeps the whole North American plan under "1"; the countries in it other than the
// two large ones are picked, and typed, by their one area code (American Samoa is "1684").
inline std::string regionCallingCode(const i18n::phonenumbers::PhoneNumberUtil &util, const std::string &region)
{
    const int code = util.GetCountryCodeForRegion(region);
    if (code <= 0)
        return {};
    std::string text = std::to_string(code);
    if (code == 1 && region != "US" && region != "CA") {
        i18n::phonenumbers::PhoneNumber example;
        if (util.GetExampleNumber(region, &example)) {
            const std::string national = std::to_string(example.national_number());
            if (national.size() == 10)
                text += national.substr(0, 3);
        }
    }
    return text;
}
