// Fuzzes HtmlSanitizer: whatever the bytes, the output holds only the canonical allowed tags,
// properly nested, with every other "<", ">", "&" and '"' escaped, and it is stable: decoding its
// four entities and sanitising again gives it back.
#include "utils/html_sanitizer.h"
#include "utils/row_preview.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The exact tag strings checkOutput accepts, compared whole, so any other attribute, a change of
// case or an extra space makes a tag fail; "<br>" is the one opening tag here with no closing
// partner.
const QStringList &allowedTags()
{
    static const QStringList tags = {
        QStringLiteral("<b>"),
        QStringLiteral("</b>"),
        QStringLiteral("<strong>"),
        QStringLiteral("</strong>"),
        QStringLiteral("<i>"),
        QStringLiteral("</i>"),
        QStringLiteral("<em>"),
        QStringLiteral("</em>"),
        QStringLiteral("<s>"),
        QStringLiteral("</s>"),
        QStringLiteral("<del>"),
        QStringLiteral("</del>"),
        QStringLiteral("<u>"),
        QStringLiteral("</u>"),
        QStringLiteral("<br>"),
        QStringLiteral("</span>"),
        QStringLiteral("<span style=\"font-style: italic;\">"),
        QStringLiteral("<span style=\"text-decoration: line-through;\">"),
    };
    return tags;
}

// Prints which rule broke, with the input and output, then aborts so the fuzzer keeps the input as
// a crash.
[[noreturn]] void fail(const char *why, const QString &input, const QString &output)
{
    std::fprintf(stderr, "invariant broken: %s\ninput:  %s\noutput: %s\n", why, qPrintable(input), qPrintable(output));
    std::abort();
}

// Takes the run of letters after "<" or "</" as the element name: "</strong>" gives "strong", and
// "<span style=...>" gives "span", so it pairs with "</span>".
QString elementOf(const QString &tag)
{
    const qsizetype from = tag.startsWith(QLatin1StringView("</")) ? 2 : 1;
    qsizetype to = from;
    while (to < tag.size() && tag.at(to).isLetter())
        ++to;
    return tag.mid(from, to - from);
}

// Re-scans an output as an attacker's renderer would see it.
void checkOutput(const QString &input, const QString &out)
{
    // Stack of element names still open; a closing tag must match its top, so "<b><i></b></i>"
    // fails at "</b>".
    QStringList open;
    qsizetype i = 0;
    while (i < out.size()) {
        const QChar c = out.at(i);
        if (c == QLatin1Char('<')) {
            // The first ">" after a "<" ends the tag, so a tag whose contents hold ">" is cut
            // short here and then fails the allowlist.
            const qsizetype end = out.indexOf(QLatin1Char('>'), i);
            if (end < 0)
                fail("unterminated tag", input, out);
            const QString tag = out.mid(i, end - i + 1);
            if (!allowedTags().contains(tag))
                fail("tag outside the allowlist", input, out);
            const QString lower = tag.toLower();
            if (lower.contains(QLatin1StringView("src=")) || lower.contains(QLatin1StringView("href=")))
                fail("address attribute", input, out);
            // Each " on" followed by a run of letters and then "=" counts as an event attribute:
            // in "<b onclick=x>" k stops at " on", j skips "click" and lands on "=".
            for (qsizetype k = lower.indexOf(QLatin1StringView(" on")); k >= 0;
                 k = lower.indexOf(QLatin1StringView(" on"), k + 1)) {
                qsizetype j = k + 3;
                while (j < lower.size() && lower.at(j).isLetter())
                    ++j;
                if (j < lower.size() && lower.at(j) == QLatin1Char('='))
                    fail("event attribute", input, out);
            }
            const QString element = elementOf(tag);
            if (tag.startsWith(QLatin1StringView("</"))) {
                if (open.isEmpty() || open.last() != element)
                    fail("closing tag out of order", input, out);
                open.removeLast();
            } else if (element != QLatin1StringView("br")) {
                open.append(element);
            }
            i = end + 1;
            continue;
        }
        // Outside tags, ">" and '"' may appear only as their entities.
        if (c == QLatin1Char('>') || c == QLatin1Char('"'))
            fail("unescaped > or quote", input, out);
        if (c == QLatin1Char('&')) {
            // A "&" must start one of the four entities checked below; any other, such as "&#60;",
            // fails.
            const QStringView rest = QStringView(out).mid(i);
            if (!rest.startsWith(QLatin1StringView("&lt;")) && !rest.startsWith(QLatin1StringView("&gt;"))
                && !rest.startsWith(QLatin1StringView("&amp;")) && !rest.startsWith(QLatin1StringView("&quot;")))
                fail("unescaped &", input, out);
        }
        ++i;
    }
    // Every element opened must be closed by the end of the output.
    if (!open.isEmpty())
        fail("unclosed tag", input, out);
}

// One pass, left to right, so "&amp;lt;" becomes "&lt;" and no further.
QString decodeEntities(const QString &html)
{
    QString out;
    out.reserve(html.size());
    // Each match moves i past its whole entity, so decoded characters are never scanned again.
    for (qsizetype i = 0; i < html.size();) {
        const QStringView rest = QStringView(html).mid(i);
        if (rest.startsWith(QLatin1StringView("&lt;"))) {
            out.append(QLatin1Char('<'));
            i += 4;
        } else if (rest.startsWith(QLatin1StringView("&gt;"))) {
            out.append(QLatin1Char('>'));
            i += 4;
        } else if (rest.startsWith(QLatin1StringView("&amp;"))) {
            out.append(QLatin1Char('&'));
            i += 5;
        } else if (rest.startsWith(QLatin1StringView("&quot;"))) {
            out.append(QLatin1Char('"'));
            i += 6;
        } else {
            out.append(html.at(i));
            ++i;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Invalid UTF-8 is replaced while decoding, so every byte string yields some input text.
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    const QString out = HtmlSanitizer::sanitize(input);
    checkOutput(input, out);
    // Decoding turns escaped text back into raw "<", ">", "&" and quotes, some of which may form
    // tags, so sanitising again must rebuild exactly the same output.
    if (HtmlSanitizer::sanitize(decodeEntities(out)) != out)
        fail("not stable after decoding", input, out);

    // The formatted message and the row preview go through the same output scan, but only
    // sanitize's output is checked for stability.
    checkOutput(input, HtmlSanitizer::formatMessage(input));
    // The second argument comes from the input size: size % 97 is 0 to 96, times 8 gives 0 to 768
    // in steps of 8, so sizes 3 and 100 both give 24.
    checkOutput(input, RowPreview::markup(input, double(size % 97) * 8.0));
    return 0;
}
