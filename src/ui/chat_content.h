#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

// How the conversation reads a message's content for its view, by kind. Pure: the screens get
// plain maps and never parse server text themselves.
namespace ChatContent {

// The bubble's view of a message: {"view": one of "text", "link", "document", "contact",
// "audio", "image", "sticker", "video", "location", "vcard", "error", plus that view's fields}:
//   link      text ("message" or "Clique aqui", a line break, then "url")
//   document  title ("Documento sem título" when absent), url; a bare "http…" content is its own
//             url and its last path segment the title
//   contact   contactId (0 when the content is not a whole number)
//   audio, sticker  url (the content); video  url ("url" of a JSON object, else the content)
//   location  latitude, longitude (0 when absent or not numbers), clientUrl
//   vcard     vcard (the content)
//   error     text: "Erro ao carregar documento: " or "Erro ao carregar link: " and the reason
// Text, image and unknown kinds carry no fields: their views read the message itself.
QVariantMap messageView(const QString &type, const QString &content);

// The quote of a message inside a reply: {"view": one of "text", "audio", "image", "sticker",
// "video", "document", "location", "vcard", "error", plus}:
//   text      text (every tag turned into "*", so a bold name reads *name*; only the beginning of a
//             long text, cut like excerpt at a quarter of kShownCharacters); for a link, its
//             "message", or its "url" when the message is empty (the content itself when it is
//             not a JSON object)
//   audio, sticker  url
//   image     url, caption ("" without one)
//   document  title ("Documento sem título" when missing or empty)
//   location  clientUrl ("" when missing or the content is not JSON)
//   vcard     name, phone (as a business card reads them)
//   error     text: "Erro ao carregar imagem: " or "Erro ao carregar documento: " and the reason
QVariantMap quoteView(const QString &type, const QString &content);

// The first web address of a text ("http://" or "https://", any case, up to the next white
// space); empty when there is none.
QString firstWebAddress(const QString &text);
// The text with every occurrence of the address removed, trimmed; the whole text (trimmed)
// when the address is empty.
QString withoutAddress(const QString &text, const QString &address);

// Sanitised message markup (HtmlSanitizer's output) in the lighter form the list's text items
// draw: the two styled spans become <i> and <s>, <em> becomes <i>, a bare <span> is dropped.
// Relies on the sanitiser's guarantees: every "<" starts one of its canonical tags and tags nest.
QString toStyledText(const QString &sanitized);

// A message is shown whole up to this many characters; a longer one shows its beginning and
// opens the rest on request, since laying out one text of a megabyte (a customer can send one)
// takes the interface thread for minutes.
constexpr int kShownCharacters = 4000;
constexpr int kShownLines = 60;
// The pages a long text is read in.
constexpr int kPageCharacters = 2000;

// Whether the text is longer than a message shows, in characters or in lines.
bool isLongText(const QString &text);
// The text's beginning, at most limit characters and kShownLines lines: cut after the last
// white space of its final stretch when there is one, never inside a surrogate pair nor inside
// a tag.
QString excerpt(const QString &text, int limit = kShownCharacters);
// The whole text in consecutive pieces of at most pageSize characters, each cut like excerpt;
// together they are the text.
QStringList pages(const QString &text, int pageSize = kPageCharacters);

// A day as the list's separators show it: day, month and year without leading zeros (5/3/2024).
QString dayLabel(int year, int month, int day);

} // namespace ChatContent
