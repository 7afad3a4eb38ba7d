#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

class Message;
class Session;

// Screen-free text helpers shared by the session rows, the conversation and the dialogs.
// Everything here is pure and static; nothing touches the network or a screen.
//
// Several helpers reproduce regular expressions of the message formats the server and the other
// clients agree on. In those expressions "." never matches a line terminator (LF, CR, U+2028,
// U+2029), which is stricter than QRegularExpression's default, so the matching is written out
// by hand with that set of terminators.
class Helpers
{
public:
    // WhatsApp emphasis to HTML, in this order: *x* -> <strong>x</strong>,
    // _x_ -> <span style="font-style: italic;">x</span>,
    // ~x~ -> <span style="text-decoration: line-through;">x</span>, then every "\n" -> "<br>".
    // Each pair is the shortest run between two markers on one line; an empty pair gives an
    // empty element; markers inside words count; tags already in the text are kept as they are.
    // The result is not safe to render: pass it through HtmlSanitizer (formatMessage does both).
    static QString whatsAppParser(const QString &text);

    // The emphasis of a session row preview: *x* -> <b>x</b>, then _x_ -> <i>x</i>, one line each.
    static QString previewMarkup(const QString &text);

    // A tag is "<", any characters other than ">", then ">".
    static QString removeHtmlTags(const QString &text);       // each tag -> "*"
    static QString removeHtmlTagsToCopy(const QString &text); // each tag removed

    // "HH:mm" of the local time; empty for an invalid date-time.
    static QString formatTime(const QDateTime &dateTime);
    // An ISO 8601 date-time as "HH:mm" when its local date is today, else "dd/MM HH:mm".
    // Throws ZarviError when the text is not an ISO 8601 date-time.
    static QString formatDateTime(const QString &iso);
    static QString formatDateTime(const QString &iso, const QDateTime &now);

    // An avatar path from the server as an absolute address: texts starting with "http" are
    // kept; anything else gets a leading "/" if it lacks one and the base URL (no trailing "/").
    static QString getUserAvatarUrl(const QString &pathOrUrl, const QString &serverBaseUrl);
    // The same against the configured server (Settings::current()).
    static QString getUserAvatarUrl(const QString &pathOrUrl);

    // "#RRGGBB" (exactly seven characters, six hexadecimal digits) as opaque 0xAARRGGBB;
    // any other text gives the fallback. Kept free of QColor so the core needs no Qt Gui;
    // QColor::fromRgba() takes the result as it is.
    static quint32 parseColor(const QString &text, quint32 fallback = 0xFF000000u);

    // The one-line text of a session's last message from its type, status and content:
    // deleted ("5") first, then the kind names; a "link" content is a JSON object whose
    // "message" and "url" are texts and shows "message - url". A link content that is not such an
    // object shows the content itself, like any other kind not named here.
    static QString lastMessageTextFor(const QString &type, const QString &status, const QString &content);
    // The same for a session's last message; "Mensagem desconhecida" when it has none.
    static QString getLastMessageText(const Session &session);

    // "HH:mm" of the message's time.
    static QString getMessageDate(const Message &message);

    // LF, CR, U+2028 and U+2029: the characters "." never matches in the shared formats.
    static bool isLineTerminator(QChar c);
};
