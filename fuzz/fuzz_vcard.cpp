// VCard::read on arbitrary text against a plain reading of the same rule with regular expressions
// (tags removed, the first "FN:" line with a character in it, the value after the first
// "TEL;<parameters>:"), plus what a contact card shows: the name is one trimmed line, the phone
// is "+" then digits, white space and hyphens, and formatting a shown phone again changes nothing.
#include "utils/helpers.h"
#include "utils/vcard.h"

#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const QString kNoName = QStringLiteral("Nome não disponível");
const QString kNoPhone = QStringLiteral("Número não disponível");
// The regular expressions backtrack over long runs without a colon; past this the structural
// checks still run.
constexpr qsizetype kMostForReference = 8192;

[[noreturn]] void fail(const char *why, const QString &input, const QString &value)
{
    std::fprintf(stderr, "invariant broken: %s\ninput: %s\nvalue: %s\n", why, qPrintable(input), qPrintable(value));
    std::abort();
}

// The white space of the card format: ASCII tab to carriage return, space, the no-break spaces,
// the Unicode space separators, line and paragraph separators and the byte-order mark.
const QString kSpaceClass = QStringLiteral("\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}"
                                           "\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");

bool isCardSpace(QChar c)
{
    static const QString listed = QStringLiteral(u"\t\n\v\f\r \u00A0\u1680\u2028\u2029\u202F\u205F\u3000\uFEFF");
    return listed.contains(c) || (c.unicode() >= 0x2000 && c.unicode() <= 0x200A);
}

QString trimmed(const QString &s)
{
    qsizetype begin = 0, end = s.size();
    while (begin < end && isCardSpace(s.at(begin)))
        ++begin;
    while (end > begin && isCardSpace(s.at(end - 1)))
        --end;
    return s.mid(begin, end - begin);
}

void checkAgainstReference(const QString &input, const QString &plain, const VCard &card)
{
    static const QRegularExpression nameLine(QStringLiteral("FN:([^\\n\\r\\x{2028}\\x{2029}]+)"));
    static const QRegularExpression phoneValue(QStringLiteral("TEL;[^:]+:(\\+?[0-9") + kSpaceClass
                                               + QStringLiteral("-]+)"));
    const QRegularExpressionMatch name = nameLine.match(plain);
    const QString expectedName = name.hasMatch() ? trimmed(name.captured(1)) : kNoName;
    if (card.name != expectedName)
        fail("name differs from the plain reading", input, card.name);
    const QRegularExpressionMatch phone = phoneValue.match(plain);
    const QString expectedPhone = phone.hasMatch() ? VCard::formatPhone(trimmed(phone.captured(1))) : kNoPhone;
    if (card.phone != expectedPhone)
        fail("phone differs from the plain reading", input, card.phone);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const VCard card = VCard::read(input);

    if (card.name != kNoName) {
        for (const QChar c : card.name)
            if (Helpers::isLineTerminator(c))
                fail("name runs over a line", input, card.name);
        if (!card.name.isEmpty() && (isCardSpace(card.name.front()) || isCardSpace(card.name.back())))
            fail("name not trimmed", input, card.name);
    }
    if (card.phone != kNoPhone) {
        if (!card.phone.startsWith(QLatin1Char('+')))
            fail("phone without its +", input, card.phone);
        for (qsizetype i = 1; i < card.phone.size(); ++i) {
            const QChar c = card.phone.at(i);
            if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('-') && !isCardSpace(c))
                fail("phone holds more than digits, spaces and hyphens", input, card.phone);
        }
        if (VCard::formatPhone(card.phone) != card.phone)
            fail("formatting a shown phone again changes it", input, card.phone);
    }

    const QString plain = Helpers::removeHtmlTagsToCopy(input);
    if (plain.size() <= kMostForReference)
        checkAgainstReference(input, plain, card);
    return 0;
}
