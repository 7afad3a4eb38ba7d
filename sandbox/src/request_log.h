#pragma once

#include "http_types.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

// The requests the control API hands to tests (GET /__sandbox/requests). It holds no credential:
// bearer tokens, cookies, passwords, channel signatures and secrets in query strings or form
// fields become "[redacted]"; who called is kept as the operator id the token names. It is
// bounded: the newest kEntries requests, each body cut to kBodyBytes.
class RequestLog
{
public:
    static constexpr qsizetype kEntries = 1000;
    static constexpr qsizetype kBodyBytes = 4 * 1024;
    static constexpr qsizetype kHeaderBytes = 8 * 1024; // names and values of one request together

    // operatorId: whom the bearer token names, 0 for none or an unknown one. bodyNote, when
    // given, stands for the body (one that was refused unread).
    void append(const HttpRequest &request, qint64 operatorId, const QString &bodyNote = {});
    QJsonArray entries() const;
    void clear() { m_entries.clear(); }

private:
    QList<QJsonObject> m_entries;
};
