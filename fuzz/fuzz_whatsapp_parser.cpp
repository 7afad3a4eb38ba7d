// Fuzzes the WhatsApp emphasis and tag helpers: no crash, no line break left in the HTML, no
// half tag in a row's preview, and the tag removal never grows the text.
#include "utils/helpers.h"
#include "utils/row_preview.h"

#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    const QString html = Helpers::whatsAppParser(input);
    if (html.contains(QLatin1Char('\n'))) {
        std::fprintf(stderr, "line break left in: %s\n", qPrintable(html));
        std::abort();
    }
    // A row's preview is cut in what the reader sees: no half tag is ever left in it.
    QString preview = RowPreview::markup(input, double(size % 101) * 8.0);
    preview.remove(QRegularExpression(QStringLiteral("<[^<>]*>")));
    if (preview.contains(QLatin1Char('<'))) {
        std::fprintf(stderr, "a tag left in a row preview: %s\n", qPrintable(preview));
        std::abort();
    }
    if (Helpers::removeHtmlTagsToCopy(input).size() > Helpers::removeHtmlTags(input).size()
        || Helpers::removeHtmlTags(input).size() > input.size())
        std::abort();
    return 0;
}
