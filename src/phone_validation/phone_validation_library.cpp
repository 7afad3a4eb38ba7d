/*
 * Gives the phone-number library's checks to callers in plain C, through its shared
 * PhoneNumberUtil instance. The country list is built once, on the first call, and kept in a
 * function-local static, so its pointer stays valid. The validity check parses "+", the calling
 * code and the national digits against one region. The main-region lookup writes into a per-thread
 * buffer, so each call on a thread reuses the buffer that the previous call's pointer named.
 */
#include "phone_validation_library.h"

#include "region_calling_code.h"

#include <phonenumbers/phonenumberutil.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

namespace {

// std::set iterates in sorted order, so the lines come out sorted by region. Regions with no
// usable code are skipped, and each kept region adds one line such as "BR 55\n".
std::string countryLines()
{
    const PhoneNumberUtil &util = *PhoneNumberUtil::GetInstance();
    std::set<std::string> regions;
    util.GetSupportedRegions(&regions);
    std::string lines;
    for (const std::string &region : regions) {
        const std::string code = regionCallingCode(util, region);
        if (!code.empty())
            lines += region + ' ' + code + '\n';
    }
    return lines;
}

} // namespace

extern "C" __attribute__((visibility("default"))) const char *zarvi_phone_countries(void)
{
    static const std::string lines = countryLines();
    return lines.c_str();
}

extern "C" __attribute__((visibility("default"))) int zarvi_phone_is_valid(const char *region, const char *callingCode,
                                                                           const char *nationalDigits)
{
    // Null arguments and empty national digits are refused before any parsing.
    if (!region || !callingCode || !nationalDigits || !*nationalDigits)
        return 0;
    const PhoneNumberUtil &util = *PhoneNumberUtil::GetInstance();
    PhoneNumber number;
    const std::string international = std::string("+") + callingCode + nationalDigits;
    if (util.Parse(international, region, &number) != PhoneNumberUtil::NO_PARSING_ERROR)
        return 0;
    return util.IsValidNumberForRegion(number, region) ? 1 : 0;
}

extern "C" __attribute__((visibility("default"))) const char *zarvi_phone_main_region(const char *callingCode)
{
    static thread_local std::string region;
    region.clear();
    // Only one to three ASCII digits reach atoi, so "1684" or "4a" return an empty text at once.
    if (!callingCode || !*callingCode || std::strlen(callingCode) > 3)
        return region.c_str();
    for (const char *c = callingCode; *c; ++c) {
        if (*c < '0' || *c > '9')
            return region.c_str();
    }
    PhoneNumberUtil::GetInstance()->GetRegionCodeForCountryCode(std::atoi(callingCode), &region);
    // "ZZ" (unknown region) and "001" (non-geographic code) are both reported as an empty text.
    if (region == "ZZ" || region == "001")
        region.clear();
    return region.c_str();
}
