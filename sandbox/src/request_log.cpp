#include "request_log.h"

#include <QRegularExpression>

namespace {

const QString &redacted()
{
    static const QString text = QStringLiteral("[redacted]");
    return text;
}

// Field names whose values are credentials wherever they appear; query strings add the short
// names that signed URLs and API keys travel under. ("token" alone is not one in bodies: the
// desk's customer token is a phone number.)
const QString &secretFields()
{
    static const QString names =
        QStringLiteral("password|password_confirmation|current_password|new_password|secret|"
                       "client_secret|auth|signature|access_token|refresh_token|api_token|api_key");
    return names;
}

QString redactText(QString text, bool query)
{
    using RE = QRegularExpression;
    static const RE bearer(QStringLiteral(R"((Bearer)\s+[^\s"',;&]+)"), RE::CaseInsensitiveOption);
    // A channel signature: "<app key>:<64 hex digits>".
    static const RE signature(QStringLiteral(R"(([A-Za-z0-9_\-]+):[0-9a-fA-F]{64})"));
    // "name": value in JSON; the value may be cut short by the body's limit.
    static const RE jsonField(
        QStringLiteral(R"re(("(?:%1)"\s*:\s*)("(?:[^"\\]|\\.)*"?|[^,}\]\s]+))re").arg(secretFields()),
        RE::CaseInsensitiveOption);
    // name=value in a form body or a query string.
    static const RE formField(QStringLiteral(R"(((?:^|&)(?:%1)=)[^&]*)").arg(secretFields()),
                              RE::CaseInsensitiveOption);
    static const RE queryField(QStringLiteral(R"(((?:^|&)(?:%1|token|key|sig)=)[^&]*)").arg(secretFields()),
                               RE::CaseInsensitiveOption);
    text.replace(bearer, QStringLiteral("\\1 ") + redacted());
    text.replace(signature, QStringLiteral("\\1:") + redacted());
    if (query) {
        text.replace(queryField, QStringLiteral("\\1") + redacted());
    } else {
        text.replace(jsonField, QStringLiteral("\\1\"") + redacted() + QLatin1Char('"'));
        text.replace(formField, QStringLiteral("\\1") + redacted());
    }
    return text;
}

bool secretName(const QString &name)
{
    static const QRegularExpression names(QStringLiteral(R"(\A(?:%1)\z)").arg(secretFields()),
                                          QRegularExpression::CaseInsensitiveOption);
    return names.match(name).hasMatch();
}

// The header's value as logged: a credential keeps its scheme ("Bearer [redacted]").
QString headerValue(const QByteArray &name, const QByteArray &value)
{
    const QByteArray lower = name.toLower();
    if (lower == "authorization" || lower == "proxy-authorization") {
        const qsizetype space = value.indexOf(' ');
        return space > 0 ? QString::fromLatin1(value.left(space)) + QLatin1Char(' ') + redacted() : redacted();
    }
    if (lower == "cookie")
        return redacted();
    return redactText(QString::fromLatin1(value.left(RequestLog::kBodyBytes)), false);
}

// At most limit bytes of the text (cut between UTF-8 sequences) with its secrets redacted; a cut
// value is redacted up to the cut, so no part of it is kept.
QString loggedText(const QByteArray &bytes, qsizetype limit)
{
    QString text = redactText(QString::fromUtf8(bytes.left(limit)), false);
    if (bytes.size() > limit)
        text += QStringLiteral("… (%1 bytes)").arg(bytes.size());
    return text;
}

} // namespace

void RequestLog::append(const HttpRequest &request, qint64 operatorId, const QString &bodyNote)
{
    QJsonArray headers;
    qsizetype headerBytes = 0;
    for (const auto &h : request.headers) {
        headerBytes += h.first.size() + h.second.size();
        if (headerBytes > kHeaderBytes)
            break;
        headers.append(QJsonArray{QString::fromLatin1(h.first), headerValue(h.first, h.second)});
    }
    QJsonObject entry{{QStringLiteral("method"), QString::fromLatin1(request.method)},
                      {QStringLiteral("path"), request.path},
                      {QStringLiteral("query"), redactText(request.query.query(QUrl::FullyEncoded), true)},
                      {QStringLiteral("headers"), headers},
                      {QStringLiteral("operator_id"), operatorId > 0 ? QJsonValue(operatorId) : QJsonValue()}};
    const QList<MultipartPart> parts = bodyNote.isEmpty() ? request.multipart() : QList<MultipartPart>();
    if (!parts.isEmpty()) {
        QJsonArray list;
        qsizetype budget = kBodyBytes;
        for (const MultipartPart &p : parts) {
            QJsonObject o{{QStringLiteral("name"), p.name}, {QStringLiteral("size"), p.data.size()}};
            if (!p.fileName.isEmpty()) {
                o.insert(QStringLiteral("file_name"), p.fileName);
                o.insert(QStringLiteral("content_type"), QString::fromLatin1(p.contentType));
            } else {
                o.insert(QStringLiteral("value"), secretName(p.name) ? redacted() : loggedText(p.data, budget));
                budget = std::max<qsizetype>(0, budget - p.data.size());
            }
            list.append(o);
        }
        entry.insert(QStringLiteral("parts"), list);
    } else {
        entry.insert(QStringLiteral("body"), bodyNote.isEmpty() ? loggedText(request.body, kBodyBytes) : bodyNote);
    }
    if (m_entries.size() == kEntries)
        m_entries.removeFirst();
    m_entries.append(entry);
}

QJsonArray RequestLog::entries() const
{
    QJsonArray out;
    for (const QJsonObject &entry : m_entries)
        out.append(entry);
    return out;
}
