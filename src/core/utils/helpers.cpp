/*
 * Text and formatting helpers for the chat views: WhatsApp-style markers turned into HTML, tag
 * stripping, time and date labels, avatar URLs, last-message previews and colour parsing. The
 * marker helpers share wrapPairs, which pairs markers only within one line. The tag helpers share
 * replaceTags, which swaps each "<...>" span for a replacement. The date helpers format in local
 * time, and lastMessageTextFor turns a message's type, status and content into a Portuguese
 * preview.
 */
#include "utils/helpers.h"

#include "app/settings.h"
#include "app/zarvi_error.h"
#include "models/message.h"
#include "models/session.h"
#include "utils/iso_date.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBoundaryFinder>

#include <climits>
#include <cmath>

namespace {

// Replaces every shortest "marker ... marker" run within one line by open + inner + close.
// Scanning by hand keeps it linear: an unpaired marker ends the search at the line's end, which
// is exactly where a lazy "marker(.*?)marker" expression would give up as well.
QString wrapPairs(const QString &text, QChar marker, QLatin1StringView open, QLatin1StringView close)
{
    // With no marker at all, the input is returned without the character-by-character copy.
    if (!text.contains(marker))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c != marker) {
            out.append(c);
            ++i;
            continue;
        }
        // The search for the closing marker stops at a line end, so markers never pair across
        // lines.
        qsizetype j = i + 1;
        while (j < n && text.at(j) != marker && !Helpers::isLineTerminator(text.at(j)))
            ++j;
        // With the bold tags, "a *b* c" becomes "a <strong>b</strong> c"; "**" wraps an empty run.
        if (j < n && text.at(j) == marker) {
            out.append(open);
            out.append(QStringView(text).mid(i + 1, j - i - 1));
            out.append(close);
            i = j + 1;
        } else {
            // No partner on this line: the rest of the line holds no marker either.
            out.append(QStringView(text).mid(i, j - i));
            // i moves onto the line end itself, which the next turn copies as an ordinary
            // character.
            i = j;
        }
    }
    return out;
}

QString replaceTags(const QString &text, QStringView replacement)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        // A tag is the span from a "<" to the next ">", even across lines. For example, "a
        // <b>x</b>" with "*" gives "a *x*".
        const qsizetype lt = text.indexOf(QLatin1Char('<'), i);
        if (lt < 0)
            break;
        const qsizetype gt = text.indexOf(QLatin1Char('>'), lt + 1);
        if (gt < 0)
            break; // no ">" after this "<", so no later "<" can start a tag either
        out.append(QStringView(text).mid(i, lt - i));
        out.append(replacement);
        i = gt + 1;
    }
    // The text after the last tag, or from an unclosed "<" on, is kept as it is.
    out.append(QStringView(text).mid(i));
    return out;
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

bool Helpers::isLineTerminator(QChar c)
{
    const char16_t u = c.unicode();
    // Covers LF, CR and the Unicode line and paragraph separators; other breaks such as U+0085 do
    // not end a line here.
    return u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029;
}

QString Helpers::whatsAppParser(const QString &text)
{
    // Bold is paired first, then italic, then strike-through. "\n" becomes "<br>" only afterwards,
    // because wrapPairs needs the line ends to stop at; a "\r" is left as it is.
    QString out = wrapPairs(text, QLatin1Char('*'), QLatin1StringView("<strong>"), QLatin1StringView("</strong>"));
    out = wrapPairs(out, QLatin1Char('_'), QLatin1StringView("<span style=\"font-style: italic;\">"),
                    QLatin1StringView("</span>"));
    out = wrapPairs(out, QLatin1Char('~'), QLatin1StringView("<span style=\"text-decoration: line-through;\">"),
                    QLatin1StringView("</span>"));
    out.replace(QLatin1Char('\n'), QLatin1StringView("<br>"));
    return out;
}

// The preview keeps its newlines, has no strike-through, and uses the short b and i tags.
QString Helpers::previewMarkup(const QString &text)
{
    const QString bold = wrapPairs(text, QLatin1Char('*'), QLatin1StringView("<b>"), QLatin1StringView("</b>"));
    return wrapPairs(bold, QLatin1Char('_'), QLatin1StringView("<i>"), QLatin1StringView("</i>"));
}

QString Helpers::removeHtmlTags(const QString &text)
{
    // Tags become "*" here and vanish in removeHtmlTagsToCopy: "<p>hi</p>" gives "*hi*" and "hi".
    return replaceTags(text, u"*");
}

QString Helpers::removeHtmlTagsToCopy(const QString &text)
{
    return replaceTags(text, u"");
}

QString Helpers::formatTime(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return {};
    return dateTime.toLocalTime().toString(QStringLiteral("HH:mm"));
}

QString Helpers::formatDateTime(const QString &iso)
{
    return formatDateTime(iso, QDateTime::currentDateTime());
}

QString Helpers::formatDateTime(const QString &iso, const QDateTime &now)
{
    const std::optional<QDateTime> parsed = parseIsoDateTime(iso);
    // An unreadable date throws, whereas formatTime gives an empty label for an invalid time.
    if (!parsed)
        throw ZarviError(QStringLiteral("Data inválida: ") + iso);
    const QDateTime local = parsed->toLocalTime();
    // A date equal to today's local date shows only HH:mm. Any other day, yesterday included, adds
    // dd/MM without a year.
    if (local.date() == now.toLocalTime().date())
        return local.toString(QStringLiteral("HH:mm"));
    return local.toString(QStringLiteral("dd/MM HH:mm"));
}

QString Helpers::getUserAvatarUrl(const QString &pathOrUrl, const QString &serverBaseUrl)
{
    // Anything starting with "http" counts as absolute, https included. With base B, "/a.png" and
    // "a.png" both give B + "/a.png".
    if (pathOrUrl.startsWith(QLatin1StringView("http")))
        return pathOrUrl;
    if (pathOrUrl.startsWith(QLatin1Char('/')))
        return serverBaseUrl + pathOrUrl;
    return serverBaseUrl + QLatin1Char('/') + pathOrUrl;
}

QString Helpers::getUserAvatarUrl(const QString &pathOrUrl)
{
    return getUserAvatarUrl(pathOrUrl, Settings::current().serverUrl);
}

QString Helpers::getLastMessageText(const Session &session)
{
    const Message *last = session.lastMessagePtr();
    // A session without a last message shows a fixed placeholder.
    if (!last)
        return QStringLiteral("Mensagem desconhecida");
    return lastMessageTextFor(last->type(), last->status(), last->message());
}

QString Helpers::getMessageDate(const Message &message)
{
    return formatTime(message.createdAt());
}

quint32 Helpers::parseColor(const QString &text, quint32 fallback)
{
    // Only the #RRGGBB form is read; "#FFF", a missing "#" or any non-hex digit gives the
    // fallback.
    if (text.size() != 7 || text.at(0) != QLatin1Char('#'))
        return fallback;
    quint32 rgb = 0;
    for (qsizetype i = 1; i < 7; ++i) {
        const int v = hexValue(text.at(i));
        if (v < 0)
            return fallback;
        // Each digit shifts in four bits, so "#1A2B3C" builds 0x1A2B3C, which is returned as
        // 0xFF1A2B3C with full alpha.
        rgb = (rgb << 4) | quint32(v);
    }
    return 0xFF000000u | rgb;
}

QString Helpers::lastMessageTextFor(const QString &type, const QString &status, const QString &content)
{
    // Status "5" outranks the type, so a deleted image reads as deleted rather than as an image.
    if (status == QLatin1StringView("5"))
        return QStringLiteral("Mensagem apagada");

    static const struct
    {
        const char16_t *type;
        const char16_t *text;
    } kinds[] = {
        {u"image", u"Imagem"},           {u"audio", u"Áudio"},        {u"video", u"Vídeo"},
        {u"location", u"Localização"},   {u"contact", u"Contato"},    {u"sticker", u"Figurinha"},
        {u"vcard", u"Cartão de Visita"}, {u"document", u"Documento"},
    };
    // Types match exactly and case-sensitively; an unlisted type falls through to the content
    // itself.
    for (const auto &kind : kinds) {
        if (type == QStringView(kind.type))
            return QString::fromUtf16(kind.text);
    }

    if (type == QLatin1StringView("link")) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(content.toUtf8(), &error);
        // Shows "message - url" only when both values are strings in a JSON object. For example,
        // {"message":"Veja","url":"x"} gives "Veja - x".
        if (error.error == QJsonParseError::NoError && doc.isObject()) {
            const QJsonObject object = doc.object();
            const QJsonValue message = object.value(QLatin1StringView("message"));
            const QJsonValue url = object.value(QLatin1StringView("url"));
            if (message.isString() && url.isString())
                return message.toString() + QLatin1StringView(" - ") + url.toString();
        }
        // A link whose content is not such an object still has something to show: its text.
    }
    return content;
}
