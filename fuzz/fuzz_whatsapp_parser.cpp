// Fuzzes the WhatsApp emphasis and tag helpers: no crash, no line break left in the HTML, and the
// tag removal never grows the text.
#include "utils/helpers.h"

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
    const QString preview = Helpers::activeRowPreview(input, double(size % 101) * 8.0);
    if (preview.size() > Helpers::previewMarkup(input).size() + 3)
        std::abort();
    if (Helpers::removeHtmlTagsToCopy(input).size() > Helpers::removeHtmlTags(input).size()
        || Helpers::removeHtmlTags(input).size() > input.size())
        std::abort();
    return 0;
}
