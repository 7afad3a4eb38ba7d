/*
 * Pulls link-preview fields out of raw HTML bytes with regular expressions, not a DOM. The bytes
 * are decoded first, then every meta tag is scanned for the first usable og:title, og:description,
 * description and og:image, and the title tag is read only when no og:title gave text. Titles and
 * descriptions pass through cleanText. The image address is only entity-decoded, then resolved
 * against the page URL.
 */
#include "utils/link_preview_html.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

constexpr int kMaxTextLength = 300;

bool isWebUrl(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

QString decodeEntities(const QString &text)
{
    // Decimal references take up to seven digits, hex up to six and names two to six letters;
    // anything longer or without the closing semicolon is not matched and stays as written.
    static const QRegularExpression entity(QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[a-zA-Z]{2,6});"));
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    auto it = entity.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out.append(QStringView(text).mid(at, m.capturedStart() - at));
        const QString name = m.captured(1);
        // The reference as written is the default, so an unknown name, zero, a code past U+10FFFF
        // or a surrogate code survives unchanged; e.g. "&#x41;" gives name "#x41", hex 41 = 65,
        // replaced by "A".
        QString replacement = m.captured(0);
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const uint code = (name.size() > 1 && (name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X')))
                ? name.mid(2).toUInt(&ok, 16)
                : name.mid(1).toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                const char32_t c = code;
                replacement = QString::fromUcs4(&c, 1);
            }
        } else {
            static const QHash<QString, QString> named{
                {QStringLiteral("amp"), QStringLiteral("&")},    {QStringLiteral("lt"), QStringLiteral("<")},
                {QStringLiteral("gt"), QStringLiteral(">")},     {QStringLiteral("quot"), QStringLiteral("\"")},
                {QStringLiteral("apos"), QStringLiteral("'")},   {QStringLiteral("nbsp"), QStringLiteral(" ")},
                {QStringLiteral("mdash"), QStringLiteral("—")},  {QStringLiteral("ndash"), QStringLiteral("–")},
                {QStringLiteral("hellip"), QStringLiteral("…")},
            };
            // Names are looked up lower-cased, so "&AMP;" also becomes "&".
            replacement = named.value(name.toLower(), replacement);
        }
        out.append(replacement);
        at = m.capturedEnd();
    }
    out.append(QStringView(text).mid(at));
    return out;
}

QString cleanText(const QString &raw)
{
    QString text = decodeEntities(raw);
    // Control characters (raw, or as &#1;) do not belong in a title: they go like white space.
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    text = text.simplified();
    if (text.size() > kMaxTextLength) {
        // Never half a surrogate pair before the ellipsis.
        qsizetype keep = kMaxTextLength - 1;
        // Example: keep starts at 299; if unit 298 is a high surrogate, its low half would be cut
        // off, so keep drops to 298 and the text ends as 298 units plus the ellipsis.
        if (text.at(keep - 1).isHighSurrogate())
            --keep;
        text = text.left(keep) + QStringLiteral("…");
    }
    return text;
}

QString decodeHtml(const QByteArray &html, const QByteArray &contentType)
{
    static const QRegularExpression charsetParam(QStringLiteral("charset\\s*=\\s*\"?([A-Za-z0-9._:-]+)"),
                                                 QRegularExpression::CaseInsensitiveOption);
    // The Content-Type charset parameter wins when Qt knows that encoding; an unknown name falls
    // through to sniffing the page itself, and UTF-8 is the last resort.
    const QRegularExpressionMatch m = charsetParam.match(QString::fromLatin1(contentType));
    if (m.hasMatch()) {
        QStringDecoder decoder(m.captured(1).toLatin1().constData());
        if (decoder.isValid())
            return decoder.decode(html);
    }
    QStringDecoder decoder = QStringDecoder::decoderForHtml(html);
    if (decoder.isValid())
        return decoder.decode(html);
    return QString::fromUtf8(html);
}

} // namespace

LinkPreviewInfo LinkPreviewInfo::fromHtml(const QByteArray &html, const QUrl &pageUrl, const QByteArray &contentType)
{
    const QString page = decodeHtml(html, contentType);
    static const QRegularExpression metaTag(QStringLiteral("<meta\\b([^>]*)>"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression attribute(
        QStringLiteral("([a-zA-Z_:.-]+)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))"));
    static const QRegularExpression titleTag(QStringLiteral("<title\\b[^>]*>(.*?)</title\\s*>"),
                                             QRegularExpression::CaseInsensitiveOption
                                                 | QRegularExpression::DotMatchesEverythingOption);
    QString ogTitle;
    QString ogDescription;
    QString description;
    QString ogImage;
    // Each tag is read on its own: the first property or name attribute sets the key and the last
    // content attribute sets the value.
    auto metas = metaTag.globalMatch(page);
    while (metas.hasNext()) {
        const QString attributes = metas.next().captured(1);
        QString key;
        QString content;
        bool hasContent = false;
        auto attrs = attribute.globalMatch(attributes);
        while (attrs.hasNext()) {
            const QRegularExpressionMatch a = attrs.next();
            const QString name = a.captured(1).toLower();
            QString value = a.captured(2);
            // Only one of the three alternatives (double-quoted, single-quoted, bare) captures, so
            // the first non-empty capture is the value.
            if (value.isEmpty())
                value = a.captured(3);
            if (value.isEmpty())
                value = a.captured(4);
            if ((name == QLatin1String("property") || name == QLatin1String("name")) && key.isEmpty())
                key = value.trimmed().toLower();
            else if (name == QLatin1String("content")) {
                content = value;
                hasContent = true;
            }
        }
        // A meta tag without content, such as a charset declaration, is skipped even when it has a
        // key.
        if (!hasContent)
            continue;
        // The first occurrence wins per field, judged after cleaning, so a tag whose content
        // cleans to empty leaves the field open for a later tag.
        if (key == QLatin1String("og:title") && ogTitle.isEmpty())
            ogTitle = cleanText(content);
        else if (key == QLatin1String("og:description") && ogDescription.isEmpty())
            ogDescription = cleanText(content);
        else if (key == QLatin1String("description") && description.isEmpty())
            description = cleanText(content);
        else if ((key == QLatin1String("og:image") || key == QLatin1String("og:image:url")) && ogImage.isEmpty())
            ogImage = decodeEntities(content).trimmed();
    }
    LinkPreviewInfo info;
    info.title = ogTitle;
    if (info.title.isEmpty()) {
        const QRegularExpressionMatch t = titleTag.match(page);
        if (t.hasMatch())
            info.title = cleanText(t.captured(1));
    }
    info.description = ogDescription.isEmpty() ? description : ogDescription;
    if (!ogImage.isEmpty()) {
        // Resolving makes a relative og:image absolute against the page; it is then dropped unless
        // it is http(s) with a host and carries no user name or password.
        const QUrl image = pageUrl.resolved(QUrl(ogImage));
        if (isWebUrl(image) && image.userInfo().isEmpty())
            info.image = image.toString(QUrl::FullyEncoded);
    }
    return info;
}
