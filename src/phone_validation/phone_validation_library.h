#pragma once

// The phone-number library's checks, in a shared library of their own that the client loads
// only when a phone field first needs them: linking the phone-number library (with protobuf and
// abseil) into the client cost start-up time. Plain C functions, so the loader resolves them by
// name.

#ifdef __cplusplus
extern "C" {
#endif

// Every country the library knows, one "REGION CODE" pair per line ("BR 55"), sorted by region.
// North American countries other than the US and Canada carry their "1" + area code ("AS
// 1684"), as the dialling codes of the client do. The text lives as long as the library.
const char *zarvi_phone_countries(void);

// 1 when "+" callingCode nationalDigits is a valid number of the region, by the library's own
// per-country rules; 0 otherwise (also for a number that cannot be read).
int zarvi_phone_is_valid(const char *region, const char *callingCode, const char *nationalDigits);

// The region the library names first for a calling code ("GB" for "44", "US" for "1"); an empty
// text for a code it does not know as such (the area-code forms like "1684" among them). The
// text lives as long as the library.
const char *zarvi_phone_main_region(const char *callingCode);

#ifdef __cplusplus
}
#endif
