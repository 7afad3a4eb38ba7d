#pragma once

#include "models/tag.h"
#include "net/api_client.h"

#include <QCoro/QCoroTask>
#include <QList>

// Server client of the company's tags and of tagging a session.
class TagProvider
{
public:
    explicit TagProvider(ApiClient &api) : m_api(api) {}

    // GET /app/tags: the company's tags.
    QCoro::Task<QList<Tag>> getCompanyTags();
    // POST /app/tags/toggle {"session": sessionId, "tag": tagId}: the server adds the tag or
    // takes it off, as the session stands there. Any answer but "success": true throws
    // "Falha ao selecionar Tag.".
    QCoro::Task<void> tagToggle(qint64 sessionId, qint64 tagId);

private:
    ApiClient &m_api;
};
