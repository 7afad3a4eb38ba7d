#include "utils/row_preview.h"

#include "models/message.h"
#include "models/session.h"
#include "utils/helpers.h"
#include "utils/html_sanitizer.h"

#include <QList>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <climits>
#include <cmath>

const QString RowPreview::noMessageText = QStringLiteral("Nenhuma mensagem enviada.");
const QString RowPreview::deletedText = QStringLiteral("Mensagem apagada");

namespace {

// The limit of user-perceived characters a row of that width shows.
qsizetype characterLimit(double widthPx)
{
    if (!(widthPx >= 0)) // NaN too
        return 0;
    const double n = std::floor(widthPx / 8.0);
    return n >= double(INT_MAX) ? INT_MAX : qsizetype(n);
}

// One of the four entities the sanitiser writes, as the character it stands for.
QChar entityAt(const QString &html, qsizetype at, qsizetype &end)
{
    static const struct
    {
        QLatin1StringView entity;
        QChar character;
    } entities[] = {{QLatin1StringView("&lt;"), QLatin1Char('<')},
                    {QLatin1StringView("&gt;"), QLatin1Char('>')},
                    {QLatin1StringView("&amp;"), QLatin1Char('&')},
                    {QLatin1StringView("&quot;"), QLatin1Char('"')}};
    for (const auto &e : entities) {
        if (QStringView(html).mid(at).startsWith(e.entity)) {
            end = at + e.entity.size();
            return e.character;
        }
    }
    end = at + 1;
    return html.at(at);
}

} // namespace

QString RowPreview::markup(const QString &text, double widthPx)
{
    const QString html = HtmlSanitizer::sanitize(Helpers::previewMarkup(text));
    const qsizetype limit = characterLimit(widthPx);

    // What the renderer shows: the text between the tags, entities as their characters. Each
    // shown code unit remembers where it ends in the markup.
    QString shown;
    QList<qsizetype> ends;
    shown.reserve(html.size());
    ends.reserve(html.size());
    for (qsizetype i = 0; i < html.size();) {
        if (html.at(i) == QLatin1Char('<')) { // the sanitiser's own tags: every "<" starts one
            const qsizetype close = html.indexOf(QLatin1Char('>'), i);
            i = close < 0 ? html.size() : close + 1;
            continue;
        }
        qsizetype end = 0;
        shown.append(entityAt(html, i, end));
        ends.append(end);
        i = end;
    }
    if (shown.size() <= limit)
        return html; // fewer code units than the limit means fewer clusters too

    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, shown);
    qsizetype clusters = 0;
    qsizetype kept = 0; // shown code units kept
    while (clusters <= limit && finder.toNextBoundary() >= 0) {
        ++clusters;
        if (clusters == limit)
            kept = finder.position();
    }
    if (clusters <= limit)
        return html;

    // Cut after the last character kept, then close the tags still open there.
    const qsizetype cut = kept > 0 ? ends.at(kept - 1) : 0;
    QStringList open;
    for (qsizetype i = html.indexOf(QLatin1Char('<')); i >= 0 && i < cut; i = html.indexOf(QLatin1Char('<'), i + 1)) {
        if (html.at(i + 1) == QLatin1Char('/')) {
            if (!open.isEmpty())
                open.removeLast();
            continue;
        }
        qsizetype nameEnd = i + 1;
        while (nameEnd < html.size() && html.at(nameEnd).isLetterOrNumber())
            ++nameEnd;
        const QString name = html.mid(i + 1, nameEnd - i - 1);
        if (name != QLatin1String("br"))
            open.append(name);
    }
    QString out = html.left(cut) + QLatin1StringView("...");
    for (auto it = open.crbegin(); it != open.crend(); ++it)
        out += QLatin1StringView("</") + *it + QLatin1Char('>');
    return out;
}

namespace {

// The rules both lists share; only the test for the markup rendering differs.
template <typename UsesMarkup>
RowPreview preview(const Session &session, double widthPx, UsesMarkup usesMarkup)
{
    const Message *last = session.lastMessagePtr();
    if (!last)
        return {RowPreview::Kind::NoMessage, RowPreview::noMessageText, {}};
    if (last->status() == QLatin1String("5"))
        return {RowPreview::Kind::Deleted, RowPreview::deletedText, {}};
    if (usesMarkup(*last)) {
        return {RowPreview::Kind::Markup, RowPreview::markup(last->message(), widthPx), {}};
    }
    return {RowPreview::Kind::Plain, Helpers::getLastMessageText(session),
            RowPreview::lastMessageIconName(last->type())};
}

} // namespace

RowPreview RowPreview::forActive(const Session &session, double widthPx)
{
    return preview(session, widthPx, [](const Message &m) { return m.type() == QLatin1String("text"); });
}

RowPreview RowPreview::forHolding(const Session &session, double widthPx)
{
    return preview(session, widthPx, [](const Message &m) { return m.from() == QLatin1String("system"); });
}

QString RowPreview::lastMessageIconName(const QString &type)
{
    static const QStringList named = {QStringLiteral("image"),    QStringLiteral("audio"),   QStringLiteral("video"),
                                      QStringLiteral("location"), QStringLiteral("contact"), QStringLiteral("sticker"),
                                      QStringLiteral("vcard"),    QStringLiteral("document")};
    return named.contains(type) ? type : QString();
}
