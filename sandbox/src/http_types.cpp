/*
 * Implements the readers a handler calls on an HttpRequest and the factories that build HttpReply
 * values. Header lookup is a linear, case-insensitive scan. The JSON, form and multipart readers
 * parse the raw body afresh on every call and report failure with an empty result instead of
 * throwing. The multipart reader walks the body one delimiter at a time, using the file-local
 * parameter() helper to pull the boundary, name and filename out of header values. Every json()
 * overload ends in the QJsonDocument one, which writes compact JSON under the default content
 * type.
 */
#include "http_types.h"

#include <QJsonArray>
#include <QJsonParseError>

QByteArray HttpRequest::header(const QByteArray &name) const
{
    // The first header whose name matches wins, so a repeated header yields its earliest value. An
    // absent header and an empty value both give an empty array.
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

std::optional<QJsonObject> HttpRequest::jsonObject() const
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

QUrlQuery HttpRequest::form() const
{
    // "+" means a space in form bodies; QUrlQuery leaves it alone.
    QByteArray b = body;
    b.replace('+', "%20");
    return QUrlQuery(QString::fromUtf8(b));
}

namespace {

// Finds name=value among the ';'-separated pieces of a header value, comparing the lower-cased key
// whole, and unquotes a quoted value. For 'form-data; name="a"; filename="b.txt"', asking for name
// gives a and asking for filename gives b.txt, because "filename" is not equal to "name".
QByteArray parameter(const QByteArray &headerValue, const QByteArray &name)
{
    for (const QByteArray &piece : headerValue.split(';')) {
        const QByteArray p = piece.trimmed();
        const int eq = p.indexOf('=');
        if (eq <= 0 || p.left(eq).trimmed().toLower() != name)
            continue;
        QByteArray v = p.mid(eq + 1).trimmed();
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"')) {
            v = v.mid(1, v.size() - 2);
            v.replace("\\\"", "\"").replace("\\\\", "\\");
        }
        return v;
    }
    return {};
}

} // namespace

QList<MultipartPart> HttpRequest::multipart() const
{
    const QByteArray type = header("content-type");
    if (!type.trimmed().toLower().startsWith("multipart/form-data"))
        return {};
    const QByteArray boundary = parameter(type, "boundary");
    if (boundary.isEmpty())
        return {};
    const QByteArray delimiter = "--" + boundary;
    QList<MultipartPart> parts;
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        // A delimiter followed by neither CRLF nor "--" marks the whole body as malformed, so the
        // result is empty rather than partial.
        if (body.mid(pos, 2) == "--")
            break; // closing delimiter
        if (body.mid(pos, 2) != "\r\n")
            return {};
        pos += 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", pos);
        if (headersEnd < 0)
            return {};
        // A part ends at CRLF plus the next delimiter. That CRLF belongs to the delimiter, not to
        // the data, and pos = next + 2 lands back on the delimiter for the next pass.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headersEnd + 4);
        if (next < 0)
            return {};
        MultipartPart part;
        // Header lines are split on LF and then trimmed, which also removes the CR of each CRLF.
        for (const QByteArray &line : body.mid(pos, headersEnd - pos).split('\n')) {
            const QByteArray l = line.trimmed();
            const int colon = l.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = l.left(colon).trimmed().toLower();
            const QByteArray value = l.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                part.name = QString::fromUtf8(parameter(value, "name"));
                part.fileName = QString::fromUtf8(parameter(value, "filename"));
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        // For a part whose blank line ends at offset 100 and whose next CRLF-delimiter starts at
        // 110, the data is the 6 bytes from 104 to 109.
        part.data = body.mid(headersEnd + 4, next - headersEnd - 4);
        parts.append(part);
        pos = next + 2;
    }
    return parts;
}

HttpReply HttpReply::json(const QJsonObject &object, int status)
{
    return json(QJsonDocument(object), status);
}

HttpReply HttpReply::json(const QJsonArray &array, int status)
{
    return json(QJsonDocument(array), status);
}

HttpReply HttpReply::json(const QJsonDocument &doc, int status)
{
    HttpReply r;
    r.status = status;
    r.body = doc.toJson(QJsonDocument::Compact);
    return r;
}

HttpReply HttpReply::text(const QByteArray &text, int status, const QByteArray &type)
{
    HttpReply r;
    r.status = status;
    r.contentType = type;
    r.body = text;
    return r;
}

HttpReply HttpReply::error(int status, const QString &message)
{
    return json(QJsonObject{{QStringLiteral("message"), message}}, status);
}
