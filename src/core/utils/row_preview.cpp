#include "utils/row_preview.h"

#include "models/message.h"
#include "models/session.h"
#include "utils/helpers.h"
#include "utils/html_sanitizer.h"

const QString RowPreview::noMessageText = QStringLiteral("Nenhuma mensagem enviada.");
const QString RowPreview::deletedText = QStringLiteral("Mensagem apagada");

namespace {

// The rules both lists share; only the test for the markup rendering differs.
template<typename UsesMarkup>
RowPreview preview(const Session &session, double widthPx, UsesMarkup usesMarkup)
{
    const Message *last = session.lastMessagePtr();
    if (!last)
        return {RowPreview::Kind::NoMessage, RowPreview::noMessageText, {}};
    if (last->status() == QLatin1String("5"))
        return {RowPreview::Kind::Deleted, RowPreview::deletedText, {}};
    if (usesMarkup(*last)) {
        // Customers write this text: the sanitiser keeps only the emphasis tags, and a tag cut
        // in half by the width limit is shown as text rather than reaching the renderer.
        return {RowPreview::Kind::Markup, HtmlSanitizer::formatRowPreview(last->message(), widthPx), {}};
    }
    return {RowPreview::Kind::Plain, Helpers::getLastMessageText(session), RowPreview::lastMessageIconName(last->type())};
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
    static const QStringList named = {QStringLiteral("image"),   QStringLiteral("audio"),   QStringLiteral("video"),
                                      QStringLiteral("location"), QStringLiteral("contact"), QStringLiteral("sticker"),
                                      QStringLiteral("vcard"),   QStringLiteral("document")};
    return named.contains(type) ? type : QString();
}
