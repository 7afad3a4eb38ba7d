// Writes the international dialling codes a phone field offers as a C++ source, at build time:
// the client then starts without loading the phone-number library (and the protobuf and abseil
// libraries it pulls in) just to list them.
//
// One code per dialling entry (digits only), longest first, built from the library's regions;
// North American countries other than the US and Canada are listed under their own "1" + area
// code (American Samoa is "1684"), as country pickers show them.
//
// Usage: make_calling_codes <output.cpp>

#include "../phone_validation/region_calling_code.h"

#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::cerr << "usage: make_calling_codes <output.cpp>\n";
        return 2;
    }
    using i18n::phonenumbers::PhoneNumberUtil;
    const PhoneNumberUtil &util = *PhoneNumberUtil::GetInstance();
    std::set<std::string> regions;
    util.GetSupportedRegions(&regions);
    std::vector<std::string> codes;
    for (const std::string &region : regions) {
        const std::string text = regionCallingCode(util, region);
        if (text.empty())
            continue;
        if (std::find(codes.begin(), codes.end(), text) == codes.end())
            codes.push_back(text);
    }
    std::stable_sort(codes.begin(), codes.end(), [](const std::string &a, const std::string &b) {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    });
    if (codes.size() < 200) {
        std::cerr << "make_calling_codes: the phone-number library listed only " << codes.size() << " codes\n";
        return 1;
    }

    std::ofstream out(argv[1]);
    out << "// Written by make_calling_codes from the phone-number library's regions; do not edit.\n"
           "namespace PhoneNumbers {\n\n"
           "extern const char *const kCallingCodes[];\n"
           "extern const int kCallingCodeCount;\n\n"
           "const char *const kCallingCodes[] = {";
    for (std::size_t i = 0; i < codes.size(); ++i)
        out << (i % 12 == 0 ? "\n    " : " ") << '"' << codes[i] << "\",";
    out << "\n};\nconst int kCallingCodeCount = " << codes.size() << ";\n\n} // namespace PhoneNumbers\n";
    out.close();
    return out ? 0 : 1;
}
