/*
 * Lists the company's tags and toggles one tag on a session. The list is parsed from the text body
 * as a JSON array of Tag records. The toggle only asks ActionAnswer whether the raw answer settled
 * the action.
 */
#include "providers/tags_provider.h"

#include "app/zarvi_error.h"
#include "net/routes.h"
#include "providers/action_answer.h"
#include "utils/json_reader.h"

#include <QJsonObject>

namespace {

QJsonObject toggleBody(qint64 sessionId, qint64 tagId)
{
    QJsonObject body;
    body.insert(QStringLiteral("session"), sessionId);
    body.insert(QStringLiteral("tag"), tagId);
    return body;
}

QList<Tag> decodeTags(const ApiResponse &response)
{
    // There is no status check here: any answer is decoded, and a body that is not an array fails
    // inside doc.array.
    const JsonDocument doc = JsonDocument::parse(response.body.toUtf8(), "Tag");
    return readJsonList<Tag>(doc.array("Tag"));
}

void requireToggled(const ApiResponse &response)
{
    // An answer that ActionAnswer does not settle, with WithoutSuccess::Refused as the rule for
    // answers without success, throws one fixed message that does not include the server's body.
    if (!ActionAnswer::settled(response.rawBody, ActionAnswer::WithoutSuccess::Refused))
        throw ZarviError(QStringLiteral("Falha ao selecionar Tag."));
}

} // namespace

QCoro::Task<QList<Tag>> TagProvider::getCompanyTags()
{
    const ApiResponse answer = co_await m_api.get(Routes::tags);
    co_return decodeTags(answer);
}

QCoro::Task<void> TagProvider::tagToggle(qint64 sessionId, qint64 tagId)
{
    const ApiResponse answer = co_await m_api.postJson(Routes::toggleTag, toggleBody(sessionId, tagId));
    requireToggled(answer);
}
