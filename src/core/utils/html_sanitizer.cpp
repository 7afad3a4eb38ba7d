#include "utils/html_sanitizer.h"

#include "utils/helpers.h"

#include <QVarLengthArray>

#include <optional>

namespace {

enum class Kind { B, Strong, I, Em, S, Del, U, Br, SpanItalic, SpanStrike, Span };

struct TagInfo
{
    const char *name; // lower case, as written back
    Kind kind;
};

// Opening forms of the spans carry their style; a closing "</span>" matches either.
constexpr TagInfo kAllowed[] = {
    {"b", Kind::B},     {"strong", Kind::Strong}, {"i", Kind::I},   {"em", Kind::Em},     {"s", Kind::S},
    {"del", Kind::Del}, {"u", Kind::U},           {"br", Kind::Br}, {"span", Kind::Span},
};

constexpr QLatin1StringView kItalicOpen("<span style=\"font-style: italic;\">");
constexpr QLatin1StringView kStrikeOpen("<span style=\"text-decoration: line-through;\">");

bool isSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r' || u == u'\f';
}

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'0' && u <= u'9';
}

struct Tag
{
    bool closing = false;
    QString name;      // lower case
    QStringView style; // first style attribute, raw
    bool hasStyle = false;
    qsizetype end = 0; // index just after ">"
};

// Reads a tag starting at text[start] == '<'. Fails (nullopt-like false) for anything that is not
// a well-formed tag ending at the first ">" with no "<" before it; the caller then shows the "<"
// as text. Every loop advances j, and j never passes the next "<" or ">", so the work done for
// a failed tag is repaid by the characters the caller then copies.
bool readTag(const QString &text, qsizetype start, Tag &tag)
{
    const qsizetype n = text.size();
    qsizetype j = start + 1;
    if (j < n && text.at(j) == QLatin1Char('/')) {
        tag.closing = true;
        ++j;
    }
    if (j >= n || !isAsciiLetter(text.at(j)))
        return false;
    const qsizetype nameStart = j;
    while (j < n && (isAsciiLetter(text.at(j)) || isAsciiDigit(text.at(j))))
        ++j;
    tag.name = text.mid(nameStart, j - nameStart).toLower();
    if (j >= n)
        return false;
    if (text.at(j) != QLatin1Char('>') && text.at(j) != QLatin1Char('/') && !isSpace(text.at(j)))
        return false;

    for (;;) {
        while (j < n && isSpace(text.at(j)))
            ++j;
        if (j >= n)
            return false;
        const QChar c = text.at(j);
        if (c == QLatin1Char('>')) {
            tag.end = j + 1;
            return true;
        }
        if (c == QLatin1Char('<'))
            return false;
        if (c == QLatin1Char('/')) {
            ++j;
            continue;
        }
        // Attribute name: at least one character, then up to white space, "/", "=", ">" or "<".
        const qsizetype attrStart = j++;
        while (j < n) {
            const QChar a = text.at(j);
            if (isSpace(a) || a == QLatin1Char('/') || a == QLatin1Char('=') || a == QLatin1Char('>')
                || a == QLatin1Char('<'))
                break;
            ++j;
        }
        const QStringView attrName = QStringView(text).mid(attrStart, j - attrStart);
        qsizetype k = j;
        while (k < n && isSpace(text.at(k)))
            ++k;
        if (k >= n || text.at(k) != QLatin1Char('='))
            continue; // attribute without a value; j stands on what follows the name
        j = k + 1;
        while (j < n && isSpace(text.at(j)))
            ++j;
        if (j >= n)
            return false;
        QStringView value;
        const QChar q = text.at(j);
        if (q == QLatin1Char('"') || q == QLatin1Char('\'')) {
            const qsizetype valueStart = ++j;
            while (j < n && text.at(j) != q) {
                if (text.at(j) == QLatin1Char('<') || text.at(j) == QLatin1Char('>'))
                    return false;
                ++j;
            }
            if (j >= n)
                return false;
            value = QStringView(text).mid(valueStart, j - valueStart);
            ++j;
        } else {
            const qsizetype valueStart = j;
            while (j < n && !isSpace(text.at(j)) && text.at(j) != QLatin1Char('>')) {
                if (text.at(j) == QLatin1Char('<'))
                    return false;
                ++j;
            }
            value = QStringView(text).mid(valueStart, j - valueStart);
        }
        if (!tag.hasStyle && attrName.compare(QLatin1StringView("style"), Qt::CaseInsensitive) == 0) {
            tag.hasStyle = true;
            tag.style = value;
        }
    }
}

// The two styles the client writes, with or without the final ";" and with any spacing around
// the colon; anything else (other properties, a second declaration, entities) is refused.
std::optional<Kind> spanKind(QStringView style)
{
    QStringView s = style.trimmed();
    if (s.endsWith(QLatin1Char(';')))
        s = s.chopped(1).trimmed();
    const qsizetype colon = s.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    const QStringView property = s.left(colon).trimmed();
    const QStringView value = s.mid(colon + 1).trimmed();
    if (property == QLatin1StringView("font-style") && value == QLatin1StringView("italic"))
        return Kind::SpanItalic;
    if (property == QLatin1StringView("text-decoration") && value == QLatin1StringView("line-through"))
        return Kind::SpanStrike;
    return std::nullopt;
}

const char *closingName(Kind kind)
{
    for (const TagInfo &info : kAllowed) {
        if (info.kind == kind)
            return info.name;
    }
    return "span"; // the two styled spans
}

void appendOpen(QString &out, Kind kind)
{
    if (kind == Kind::SpanItalic) {
        out.append(kItalicOpen);
    } else if (kind == Kind::SpanStrike) {
        out.append(kStrikeOpen);
    } else {
        out.append(QLatin1Char('<'));
        out.append(QLatin1StringView(closingName(kind)));
        out.append(QLatin1Char('>'));
    }
}

void appendClose(QString &out, Kind kind)
{
    out.append(QLatin1StringView("</"));
    out.append(QLatin1StringView(closingName(kind)));
    out.append(QLatin1Char('>'));
}

void appendEscaped(QString &out, QChar c)
{
    switch (c.unicode()) {
    case u'<': out.append(QLatin1StringView("&lt;")); break;
    case u'>': out.append(QLatin1StringView("&gt;")); break;
    case u'&': out.append(QLatin1StringView("&amp;")); break;
    case u'"': out.append(QLatin1StringView("&quot;")); break;
    default: out.append(c);
    }
}

bool sameElement(Kind open, Kind closing)
{
    if (closing == Kind::Span)
        return open == Kind::SpanItalic || open == Kind::SpanStrike;
    return open == closing;
}

} // namespace

QString HtmlSanitizer::sanitize(const QString &html)
{
    QString out;
    out.reserve(html.size() + html.size() / 8 + 16);
    QVarLengthArray<Kind, maxDepth()> open;

    const qsizetype n = html.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = html.at(i);
        if (c != QLatin1Char('<')) {
            appendEscaped(out, c);
            ++i;
            continue;
        }
        Tag tag;
        if (!readTag(html, i, tag)) {
            appendEscaped(out, c);
            ++i;
            continue;
        }
        std::optional<Kind> kind;
        for (const TagInfo &info : kAllowed) {
            if (tag.name == QLatin1StringView(info.name))
                kind = info.kind;
        }
        bool kept = false;
        if (kind && !tag.closing) {
            if (*kind == Kind::Br) {
                out.append(QLatin1StringView("<br>"));
                kept = true;
            } else if (open.size() < maxDepth()) {
                if (*kind == Kind::Span)
                    kind = tag.hasStyle ? spanKind(tag.style) : std::nullopt;
                if (kind) {
                    appendOpen(out, *kind);
                    open.append(*kind);
                    kept = true;
                }
            }
        } else if (kind && tag.closing && *kind != Kind::Br) {
            qsizetype match = open.size() - 1;
            while (match >= 0 && !sameElement(open[match], *kind))
                --match;
            if (match >= 0) {
                for (qsizetype k = open.size() - 1; k >= match; --k)
                    appendClose(out, open[k]);
                for (qsizetype k = match + 1; k < open.size(); ++k)
                    appendOpen(out, open[k]);
                open.remove(match);
                kept = true;
            }
        }
        if (kept) {
            i = tag.end;
        } else {
            // Shown as text; the characters of the tag follow one by one.
            appendEscaped(out, c);
            ++i;
        }
    }
    for (qsizetype k = open.size() - 1; k >= 0; --k)
        appendClose(out, open[k]);
    return out;
}

QString HtmlSanitizer::formatMessage(const QString &text)
{
    return sanitize(Helpers::whatsAppParser(text));
}
