// LinkPreviewInfo::fromHtml on arbitrary pages, with the page's address and declared content type
// picked by the first byte. The title and description are plain text as a view shows it: one line
// of single spaces, no control character, valid UTF-16, at most 300 characters. The picture is
// nothing or an absolute http(s) address without credentials that reads back as itself, so a
// page can never point it at javascript:, file: or data:.
#include "utils/link_preview_html.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

constexpr qsizetype kMaxTextLength = 300;

[[noreturn]] void fail(const char *why, const QString &value)
{
    std::fprintf(stderr, "invariant broken: %s\nvalue: %s\n", why, qPrintable(value));
    std::abort();
}

void checkText(const QString &text)
{
    if (text.size() > kMaxTextLength)
        fail("text longer than the limit", text);
    if (text.startsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(' ')) || text.contains(QLatin1String("  ")))
        fail("text not simplified", text);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isSpace() && c != QLatin1Char(' '))
            fail("white space other than a single space", text);
        if (c.category() == QChar::Other_Control)
            fail("control character", text);
        if (c.isHighSurrogate() && !(i + 1 < text.size() && text.at(i + 1).isLowSurrogate()))
            fail("lone high surrogate", text);
        if (c.isLowSurrogate() && !(i > 0 && text.at(i - 1).isHighSurrogate()))
            fail("lone low surrogate", text);
    }
}

void checkImage(const QString &image)
{
    if (image.isEmpty())
        return;
    const QUrl url(image, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        fail("picture not an http(s) address", image);
    if (url.host().isEmpty() || !url.userInfo().isEmpty())
        fail("picture without a host or with credentials", image);
    if (url.toString(QUrl::FullyEncoded) != image)
        fail("picture address does not read back as itself", image);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Where previews come from: pages on the public internet (after redirects) or the server.
    static const QUrl pages[] = {
        QUrl(QStringLiteral("https://www.example.com.br/noticias/2024/03/loja-nova.html?utm_source=whatsapp")),
        QUrl(QStringLiteral("http://example.org")),
        QUrl(QStringLiteral("https://blog.example.net/a/b/")),
        QUrl(QStringLiteral("http://127.0.0.1:8000/__sandbox/page")),
    };
    static const QByteArray types[] = {
        QByteArray(),
        QByteArrayLiteral("text/html"),
        QByteArrayLiteral("text/html; charset=utf-8"),
        QByteArrayLiteral("text/html; charset=ISO-8859-1"),
        QByteArrayLiteral("text/html;charset=\"windows-1252\""),
        QByteArrayLiteral("text/html; charset=UTF-16LE"),
        QByteArrayLiteral("application/xhtml+xml; charset=utf-16"),
        QByteArrayLiteral("text/html; charset=no-such-charset"),
    };
    if (size == 0)
        return 0;
    const uint8_t pick = data[0];
    const QUrl &page = pages[pick % std::size(pages)];
    const QByteArray &type = types[(pick / std::size(pages)) % std::size(types)];
    const QByteArray html(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const LinkPreviewInfo info = LinkPreviewInfo::fromHtml(html, page, type);
    checkText(info.title);
    checkText(info.description);
    checkImage(info.image);
    return 0;
}
