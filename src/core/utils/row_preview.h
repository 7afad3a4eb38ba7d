#pragma once

#include <QString>

class Session;

// What a session row of the panel shows under the customer's name, decided from the session's
// last message. The active list renders messages of type "text" as emphasis markup; the
// waiting list does that for system notices instead and shows customers' text as it is.
struct RowPreview
{
    enum class Kind {
        NoMessage, // "Nenhuma mensagem enviada."
        Deleted,   // "Mensagem apagada" with the no-entry icon
        Markup,    // text holds sanitised HTML, cut to the width (see markup())
        Plain      // icon (possibly empty) and text, elided by the view
    };

    Kind kind = Kind::NoMessage;
    QString text;
    QString icon; // one of lastMessageIconName's names, or empty

    static const QString noMessageText; // "Nenhuma mensagem enviada."
    static const QString deletedText;   // "Mensagem apagada"

    static RowPreview forActive(const Session &session, double widthPx);
    static RowPreview forHolding(const Session &session, double widthPx);

    // Customer text as a row shows it: emphasis (*x* bold, _x_ italic) through the sanitiser,
    // then cut to the first floor(widthPx / 8) user-perceived characters the renderer shows,
    // with "..." after them. Markup is not counted and never cut: the tags open at the cut are
    // closed after the "...".
    static QString markup(const QString &text, double widthPx);

    // "image", "audio", "video", "location", "contact", "sticker", "vcard", "document" for
    // those message types; empty (no icon) for every other type.
    static QString lastMessageIconName(const QString &type);
};
