#pragma once

#include <QString>

// Allowlist sanitiser for text that reaches a rich-text view. Message text is written by
// customers, so only the formatting tags the client itself produces survive:
//   b, strong, i, em, s, del, u, br, and span with the style "font-style: italic;" or
//   "text-decoration: line-through;".
// Surviving tags are written back in canonical lower-case form without any other attribute, so
// no address, event handler or style reaches the renderer and nothing remote is ever loaded.
// Everything else is shown as the text it is: "<", ">", "&" and '"' are escaped.
//
// "&" is always escaped, including in "&lt;" or "&#60;": the server stores what the customer
// typed, so an entity in a message is text the customer typed and must read back literally.
// Decoding it first would let "&lt;b&gt;" become a tag on the second look.
//
// Tags: "<" or "</", a name of ASCII letters and digits starting with a letter (any case), then
// ">", "/>" or white space and attributes, up to the first ">" (a "<" before it makes the first
// "<" plain text). Unclosed allowed tags are closed at the end of the text, so formatting never
// leaks past the message; a closing tag without an open partner is shown as text; a closing tag
// whose partner is open further down closes the tags above it and opens them again after it
// ("<b>a<i>b</b>c</i>" renders as the author meant). Nesting deeper than maxDepth() shows the
// excess opening tags as text, which keeps the whole pass linear in the length of the input.
//
// The output is HTML, not text, so sanitize() is not idempotent (a second pass escapes the "&"
// of the first); decoding the four entities of an output and sanitising again gives the same
// output, which the fuzz target checks.
class HtmlSanitizer
{
public:
    static QString sanitize(const QString &html);

    // The one entry point for message text shown as rich text: whatsAppParser, then sanitize.
    static QString formatMessage(const QString &text);

    static constexpr int maxDepth() { return 32; }
};
