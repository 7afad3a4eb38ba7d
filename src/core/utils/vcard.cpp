#include "utils/vcard.h"

#include "utils/helpers.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// White space as the shared card format understands it (the same set for matching "\s" and
// for trimming): ASCII tab to carriage return, space, no-break spaces, the Unicode space
// separators, the line and paragraph separators and the byte-order mark.
bool isFormatSpace(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0xA0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A)
        || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000 || u == 0xFEFF;
}

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

QString trimFormatSpace(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isFormatSpace(s.at(begin)))
        ++begin;
    while (end > begin && isFormatSpace(s.at(end - 1)))
        --end;
    return s.mid(begin, end - begin).toString();
}

// The rest of the first line that starts after "FN:" and holds at least one character; the line
// ends at LF, CR, U+2028 or U+2029, so a CRLF card never leaves "\r" in the name.
QString findName(const QString &text)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(QLatin1StringView("FN:"), from);
        if (at < 0)
            return {};
        qsizetype end = at + 3;
        while (end < text.size() && !Helpers::isLineTerminator(text.at(end)))
            ++end;
        if (end > at + 3)
            return text.mid(at + 3, end - at - 3);
        from = at + 1;
    }
}

// The value after the first "TEL;" with at least one parameter character (anything but ":",
// line breaks included) and its ":", made of an optional "+" then digits, white space and
// hyphens. White space includes line breaks, so a value runs on into a next line that starts
// with digits or spaces, as it always has for these cards.
QString findPhone(const QString &text)
{
    const qsizetype n = text.size();
    qsizetype from = 0;
    qsizetype colon = -1;
    for (;;) {
        const qsizetype at = text.indexOf(QLatin1StringView("TEL;"), from);
        if (at < 0)
            return {};
        const qsizetype params = at + 4;
        if (colon < params)
            colon = text.indexOf(QLatin1Char(':'), params);
        if (colon < 0)
            return {};
        if (colon > params) {
            qsizetype j = colon + 1;
            if (j < n && text.at(j) == QLatin1Char('+'))
                ++j;
            const qsizetype runStart = j;
            while (j < n && (isAsciiDigit(text.at(j)) || isFormatSpace(text.at(j)) || text.at(j) == QLatin1Char('-')))
                ++j;
            if (j > runStart)
                return text.mid(colon + 1, j - colon - 1);
        }
        from = at + 1;
    }
}

} // namespace

QString VCard::formatPhone(const QString &number)
{
    const QString plus = number.startsWith(QLatin1Char('+')) ? number : QLatin1Char('+') + number;
    static const QString space =
        QStringLiteral("[\\t\\n\\x{0B}\\f\\r "
                       "\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]");
    static const QRegularExpression mobile(QStringLiteral("^(\\+[0-9]{2})") + space + QStringLiteral("*([0-9]{2})")
                                           + space + QStringLiteral("*([0-9]{5})([0-9]{4})\\z"));
    const QRegularExpressionMatch m = mobile.match(plus);
    if (!m.hasMatch())
        return plus;
    return m.captured(1) + QLatin1Char(' ') + m.captured(2) + QLatin1Char(' ') + m.captured(3) + QLatin1Char('-')
        + m.captured(4);
}

VCard VCard::read(const QString &text)
{
    const QString plain = Helpers::removeHtmlTagsToCopy(text);
    VCard card;
    // The placeholders stand only for a missing line: a found value is shown trimmed even when
    // little is left of it (a blank name, a lone "+"), as every other reader of these cards does.
    const QString name = findName(plain);
    card.name = name.isNull() ? QStringLiteral("Nome não disponível") : trimFormatSpace(name);
    const QString phone = findPhone(plain);
    card.phone = phone.isNull() ? QStringLiteral("Número não disponível") : formatPhone(trimFormatSpace(phone));
    return card;
}
