#pragma once

#include <QString>
#include <QStringList>

// The international dialling codes a phone field offers, and the split of a number written
// with its country code into that code and the national rest.
namespace PhoneNumbers {

// One code per dialling entry (digits only), longest first. Built from the phone-number
// library's regions when the client is built; North American countries other than the US and Canada are listed under
// their own "1" + area code (American Samoa is "1684"), as country pickers show them.
const QStringList &callingCodesLongestFirst();

// The characters of text that are decimal digits 0-9, in order.
QString digitsOnly(const QString &text);

struct Split
{
    QString countryCode; // the code that matched, or the fallback when none did
    QString national;    // the digits after the code; every digit when no code matched
    bool matched = false;
};

// The longest calling code the digits of text begin with and the digits after it. Without
// one the fallback stays the code and no digit is dropped: cutting the fallback's length off
// a number that does not begin with it would lose part of the number.
Split splitCallingCode(const QString &text, const QString &fallback);

} // namespace PhoneNumbers
