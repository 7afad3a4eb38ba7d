/*
 * Turns a message's raw content into the plain maps that QML views read, and cuts long text for
 * display. messageView and quoteView dispatch on the message kind. For kinds stored as JSON they
 * parse with readObject and pull fields with textOf and numberOf; a parse failure either becomes
 * an error view carrying the reason, or falls back to treating the content as a bare address.
 * excerpt and pages share pieceEnd, which picks cut points that avoid splitting words, tags and
 * surrogate pairs, while lineCut adds the line limit. toStyledText walks sanitised markup tag by
 * tag, keeping a stack of open spans.
 */
#include "chat_content.h"

#include "utils/helpers.h"
#include "utils/vcard.h"

#include <algorithm>

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLocale>
#include <QRegularExpression>
#include <QVarLengthArray>

namespace ChatContent {

namespace {

const QString kUntitled = QStringLiteral("Documento sem título");

// The content as a JSON object, or the reason it is not one (in the words the red error
// texts show after their prefix).
bool readObject(const QString &content, QJsonObject &object, QString &reason)
{
    // Value-initialised, so error.error is only what fromJson sets.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(content.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        // The offset counts bytes of the UTF-8 input, not characters of the QString.
        reason = QStringLiteral("JSON inválido (%1 na posição %2)").arg(error.errorString()).arg(error.offset);
        return false;
    }
    // Well-formed JSON that is not an object, such as an array, is still refused here.
    if (!doc.isObject()) {
        reason = QStringLiteral("o conteúdo não é um objeto JSON");
        return false;
    }
    object = doc.object();
    return true;
}

// A key's value as text: texts as they are, numbers and booleans written out; anything else
// (absent, null, arrays, objects) gives the fallback.
QString textOf(const QJsonObject &object, const char *key, const QString &fallback)
{
    const QJsonValue v = object.value(QLatin1String(key));
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return fallback;
}

// A coordinate read from its text form; 0 when absent or not a number.
double numberOf(const QJsonObject &object, const char *key)
{
    const QJsonValue v = object.value(QLatin1String(key));
    if (v.isDouble())
        return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        // A string such as " -23.5 " is trimmed and read; "abc" fails to parse and gives 0, just
        // like an absent key.
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok ? d : 0.0;
    }
    return 0.0;
}

QString lastSegment(const QString &url)
{
    return url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
}

QVariantMap view(const char *name)
{
    return {{QStringLiteral("view"), QString::fromLatin1(name)}};
}

QVariantMap errorView(const char *prefix, const QString &reason)
{
    return {{QStringLiteral("view"), QStringLiteral("error")},
            {QStringLiteral("text"), QString::fromUtf8(prefix) + reason}};
}

const QRegularExpression &webAddress()
{
    // Built once, on first use. The match runs up to the first white space, so trailing
    // punctuation such as ")" or "." stays part of the address.
    static const QRegularExpression re(QStringLiteral("(https?://[^\\s]+)"),
                                       QRegularExpression::CaseInsensitiveOption
                                           | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

} // namespace

QVariantMap messageView(const QString &type, const QString &content)
{
    QJsonObject object;
    QString reason;
    if (type == QLatin1String("document")) {
        // A document tries JSON first and then a bare address; the JSON reason reaches the error
        // view only when both fail.
        if (readObject(content, object, reason)) {
            QVariantMap v = view("document");
            v.insert(QStringLiteral("title"), textOf(object, "title", kUntitled));
            v.insert(QStringLiteral("url"), textOf(object, "url", QString()));
            return v;
        }
        // Any content beginning with "http" counts, which covers "https" as well.
        if (content.startsWith(QLatin1String("http"))) {
            QVariantMap v = view("document");
            v.insert(QStringLiteral("title"), lastSegment(content));
            v.insert(QStringLiteral("url"), content);
            return v;
        }
        return errorView("Erro ao carregar documento: ", reason);
    }
    if (type == QLatin1String("link")) {
        // Unlike a document, a link has no bare-address fallback: content that is not JSON is an
        // error.
        if (!readObject(content, object, reason))
            return errorView("Erro ao carregar link: ", reason);
        QVariantMap v = view("link");
        v.insert(QStringLiteral("text"),
                 textOf(object, "message", QStringLiteral("Clique aqui")) + QLatin1Char('\n')
                     + textOf(object, "url", QString()));
        return v;
    }
    if (type == QLatin1String("contact")) {
        bool ok = false;
        // Only base 10 is read; text such as "12a" sets ok to false, so contactId becomes 0.
        const qint64 id = content.toLongLong(&ok, 10);
        QVariantMap v = view("contact");
        v.insert(QStringLiteral("contactId"), ok ? id : 0);
        return v;
    }
    if (type == QLatin1String("audio") || type == QLatin1String("sticker")) {
        QVariantMap v = view(type == QLatin1String("audio") ? "audio" : "sticker");
        v.insert(QStringLiteral("url"), content);
        return v;
    }
    if (type == QLatin1String("image"))
        return view("image");
    if (type == QLatin1String("video")) {
        QVariantMap v = view("video");
        v.insert(QStringLiteral("url"),
                 readObject(content, object, reason) ? textOf(object, "url", QString()) : content);
        return v;
    }
    if (type == QLatin1String("location")) {
        // Content that is not JSON is wrapped as a message, so the reads below give 0, 0 and an
        // empty clientUrl instead of an error.
        if (!readObject(content, object, reason))
            object = QJsonObject{{QStringLiteral("message"), content}};
        QVariantMap v = view("location");
        v.insert(QStringLiteral("latitude"), numberOf(object, "latitude"));
        v.insert(QStringLiteral("longitude"), numberOf(object, "longitude"));
        v.insert(QStringLiteral("clientUrl"), textOf(object, "clientUrl", QString()));
        return v;
    }
    if (type == QLatin1String("vcard")) {
        QVariantMap v = view("vcard");
        v.insert(QStringLiteral("vcard"), content);
        return v;
    }
    // Text, image and any unrecognised kind share this view with no fields.
    return view("text");
}

QVariantMap quoteView(const QString &type, const QString &content)
{
    QJsonObject object;
    QString reason;
    if (type == QLatin1String("audio") || type == QLatin1String("sticker")) {
        QVariantMap v = view(type == QLatin1String("audio") ? "audio" : "sticker");
        v.insert(QStringLiteral("url"), content);
        return v;
    }
    if (type == QLatin1String("image")) {
        QVariantMap v = view("image");
        // A bare address is the image's URL and carries no caption.
        if (content.startsWith(QLatin1String("http"))) {
            v.insert(QStringLiteral("url"), content);
            v.insert(QStringLiteral("caption"), QString());
            return v;
        }
        if (!readObject(content, object, reason))
            return errorView("Erro ao carregar imagem: ", reason);
        const QJsonValue url = object.value(QLatin1String("url"));
        const QJsonValue caption = object.value(QLatin1String("caption"));
        // Stricter than textOf: a numeric or missing url is an error, not written out as text.
        if (!url.isString())
            return errorView("Erro ao carregar imagem: ", QStringLiteral("\"url\" não é um texto"));
        // A missing or null caption is accepted; toString then gives "".
        if (!caption.isString() && !caption.isNull() && !caption.isUndefined())
            return errorView("Erro ao carregar imagem: ", QStringLiteral("\"caption\" não é um texto"));
        v.insert(QStringLiteral("url"), url.toString());
        v.insert(QStringLiteral("caption"), caption.toString());
        return v;
    }
    if (type == QLatin1String("video"))
        return view("video");
    if (type == QLatin1String("document")) {
        QVariantMap v = view("document");
        if (readObject(content, object, reason)) {
            const QString title = textOf(object, "title", QString());
            // Unlike messageView, an empty title also falls back to the untitled label, not only a
            // missing one.
            v.insert(QStringLiteral("title"), title.isEmpty() ? kUntitled : title);
            return v;
        }
        if (content.startsWith(QLatin1String("http"))) {
            const QString title = lastSegment(content);
            v.insert(QStringLiteral("title"), title.isEmpty() ? kUntitled : title);
            return v;
        }
        return errorView("Erro ao carregar documento: ", reason);
    }
    if (type == QLatin1String("location")) {
        QVariantMap v = view("location");
        v.insert(QStringLiteral("clientUrl"),
                 readObject(content, object, reason) ? textOf(object, "clientUrl", QString()) : QString());
        return v;
    }
    if (type == QLatin1String("vcard")) {
        // Only the quote parses the card; messageView passes the raw vCard through.
        const VCard card = VCard::read(content);
        QVariantMap v = view("vcard");
        v.insert(QStringLiteral("name"), card.name);
        v.insert(QStringLiteral("phone"), card.phone);
        return v;
    }
    // Every other kind, and a link whose content is not JSON, is quoted as its raw content.
    QString text = content;
    if (type == QLatin1String("link") && readObject(content, object, reason)) {
        // A link is stored as {"message", "url"}: the quote shows its words, or the address
        // when it has none.
        text = textOf(object, "message", QString());
        if (text.trimmed().isEmpty())
            text = textOf(object, "url", QString());
    }
    QVariantMap v = view("text");
    // A quote shows three lines at most: its beginning is all it needs.
    v.insert(QStringLiteral("text"), Helpers::removeHtmlTags(excerpt(text, kShownCharacters / 4)));
    return v;
}

namespace {
// Where the line after the bubble's last one starts, if the text has more lines than it shows.
qsizetype lineCut(const QString &text)
{
    // Starting at -1 makes the first search begin at position 0.
    qsizetype at = -1;
    for (int line = 0; line < kShownLines; ++line) {
        at = text.indexOf(QLatin1Char('\n'), at + 1);
        // Fewer than kShownLines line breaks, or one of them past kShownCharacters, means the
        // lines do not set the cut, so the result is -1 and the character limit decides.
        if (at < 0 || at >= kShownCharacters)
            return -1;
    }
    // A text that ends right on its sixtieth line break has nothing left to hide, so it is not
    // cut.
    return at + 1 < text.size() ? at + 1 : -1;
}
} // namespace

bool isLongText(const QString &text)
{
    // Either test is enough: 4001 characters on one line, or 61 short lines.
    return text.size() > kShownCharacters || lineCut(text) >= 0;
}

namespace {
// Where a piece of text starting at from ends, at most limit characters on.
qsizetype pieceEnd(const QString &text, qsizetype from, int limit)
{
    // A limit below 2 is raised to 2.
    qsizetype end = from + std::max(limit, 2);
    if (end >= text.size())
        return text.size();
    // Cut at a word's end when one is near, so the last word shown is whole.
    const qsizetype floor = end - std::min<qsizetype>(200, (end - from) / 2);
    for (qsizetype i = end - 1; i > floor; --i) {
        if (text.at(i).isSpace()) {
            end = i + 1;
            break;
        }
    }
    // A tag cut in two would show as text, or hide what follows it (a tag is short: an older
    // "<" is just a character).
    const qsizetype open = text.lastIndexOf(QLatin1Char('<'), end - 1);
    // For "abc <b>x" with a limit of 6, end is 6 and the '<' sits at 4; its '>' lies at 6, not
    // before end, so the cut moves back to 4 and gives "abc ".
    if (open > from && open > end - 200) {
        const qsizetype close = text.indexOf(QLatin1Char('>'), open);
        if (close < 0 || close >= end)
            end = open;
    }
    // Keeps a surrogate pair, such as an emoji, on one side of the cut.
    if (end > from && text.at(end - 1).isHighSurrogate())
        --end;
    // If the adjustments pulled end back to from, a hard cut at the limit is made so the piece is
    // never empty.
    return end > from ? end : std::min<qsizetype>(from + limit, text.size());
}
} // namespace

QString excerpt(const QString &text, int limit)
{
    const qsizetype lines = lineCut(text);
    // The line cut is used only when it falls before this call's limit, since lineCut tests only
    // against kShownCharacters.
    return text.left(lines >= 0 && lines < limit ? lines : pieceEnd(text, 0, limit));
}

QStringList pages(const QString &text, int pageSize)
{
    QStringList out;
    // Each piece starts where the last one ended, so joining the pages gives the text back; an
    // empty text gives an empty list.
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype end = pieceEnd(text, at, pageSize);
        out << text.mid(at, end - at);
        at = end;
    }
    return out;
}

QString firstWebAddress(const QString &text)
{
    const QRegularExpressionMatch m = webAddress().match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString withoutAddress(const QString &text, const QString &address)
{
    if (address.isEmpty())
        return text.trimmed();
    QString rest = text;
    // Removes every exact, case-sensitive occurrence, not only the first.
    rest.remove(address);
    return rest.trimmed();
}

QString toStyledText(const QString &sanitized)
{
    static const QLatin1StringView italic("<span style=\"font-style: italic;\">");
    static const QLatin1StringView strike("<span style=\"text-decoration: line-through;\">");
    QString out;
    out.reserve(sanitized.size());
    // Each </span> must close whatever its own opening became. A bare <span> records '-', so its
    // closing tag is dropped rather than closing an outer <i>.
    QVarLengthArray<char, 8> spans; // what each open span became: 'i', 's' or nothing ('-')
    qsizetype at = 0;
    while (at < sanitized.size()) {
        const qsizetype open = sanitized.indexOf(QLatin1Char('<'), at);
        if (open < 0) {
            out.append(QStringView(sanitized).mid(at));
            break;
        }
        out.append(QStringView(sanitized).mid(at, open - at));
        const qsizetype close = sanitized.indexOf(QLatin1Char('>'), open);
        if (close < 0) { // not the sanitiser's output; show the rest as it is
            // Escaped, so the unclosed tag and everything after it show as literal text.
            out.append(QStringView(sanitized).mid(open).toString().toHtmlEscaped());
            break;
        }
        const QStringView tag = QStringView(sanitized).mid(open, close - open + 1);
        // Tags are compared whole, so only the exact canonical style strings match; any other span
        // form falls through and is copied unchanged.
        if (tag == italic) {
            spans.append('i');
            out.append(QLatin1String("<i>"));
        } else if (tag == strike) {
            spans.append('s');
            out.append(QLatin1String("<s>"));
        } else if (tag == QLatin1String("<span>")) {
            spans.append('-');
        } else if (tag == QLatin1String("</span>")) {
            char kind = '-';
            // A stray </span> with nothing open pops nothing and is dropped.
            if (!spans.isEmpty()) {
                kind = spans.back();
                spans.removeLast();
            }
            if (kind == 'i')
                out.append(QLatin1String("</i>"));
            else if (kind == 's')
                out.append(QLatin1String("</s>"));
        } else if (tag == QLatin1String("<em>")) {
            out.append(QLatin1String("<i>"));
        } else if (tag == QLatin1String("</em>")) {
            out.append(QLatin1String("</i>"));
        } else {
            // Any other tag, such as <b> or <br>, is passed through unchanged.
            out.append(tag);
        }
        at = close + 1;
    }
    return out;
}

QString dayLabel(int year, int month, int day)
{
    // The numbers are written with no padding: (2024, 12, 25) gives "25/12/2024".
    return QStringLiteral("%1/%2/%3").arg(day).arg(month).arg(year);
}

} // namespace ChatContent
