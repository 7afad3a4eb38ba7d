#include "controllers/tags_controller.h"

#include "app/log_categories.h"
#include "app/zarvi_error.h"
#include "models/session.h"

namespace {

QString noticeText(const Tag &tag, bool added)
{
    return QStringLiteral("Tag ") + tag.text + (added ? QStringLiteral(" adicionada!") : QStringLiteral(" removida!"));
}

} // namespace

TagsController::TagsController(ServiceRegistry &registry, QObject *parent)
    : QObject(parent), m_provider(*registry.find<ApiClient>()), m_tags(new TagList(this))
{
}

QCoro::Task<TagList *> TagsController::getTags()
{
    if (m_tags->isEmpty()) {
        setLoading(true);
        try {
            QList<Tag> tags = co_await m_provider.getCompanyTags();
            m_tags->setItems(std::move(tags));
        } catch (const ZarviError &e) {
            logFailure(lcTags(), QStringLiteral("Erro ao carregar tags: "), e);
        }
        setLoading(false);
    }
    co_return m_tags;
}

void TagsController::loadTags()
{
    getTags(); // swallows its failures
}

QCoro::Task<void> TagsController::toggle(qint64 sessionId, qint64 tagId)
{
    co_await m_provider.tagToggle(sessionId, tagId);
    Q_EMIT updated();
}

QCoro::Task<void> TagsController::tapTag(Session *session, Tag tag)
{
    const qint64 sessionId = session->id(); // the session is not touched after the wait
    const bool had = sessionHasTag(session, tag.id);
    if (had)
        session->tags()->removeIf([id = tag.id](const Tag &t) { return t.id == id; });
    else
        session->tags()->append(tag);
    m_tags->refresh();
    Q_EMIT tagNotice(noticeText(tag, !had), !had);
    try {
        co_await toggle(sessionId, tag.id);
    } catch (const ZarviError &e) {
        logFailure(lcTags(), QStringLiteral("Erro ao selecionar tag: "), e);
    }
}

void TagsController::tap(Session *session, qint64 tagId)
{
    if (!session)
        return;
    const int row = m_tags->indexOf([tagId](const Tag &t) { return t.id == tagId; });
    if (row < 0)
        return;
    tapTag(session, m_tags->at(row));
}

void TagsController::sortTagsByText()
{
    m_tags->sort([](const Tag &a, const Tag &b) { return a.text.toLower() < b.text.toLower(); });
}

bool TagsController::sessionHasTag(const Session *session, qint64 tagId)
{
    return session && session->tags()->indexOf([tagId](const Tag &t) { return t.id == tagId; }) >= 0;
}

quint32 TagsController::parseColor(const QString &text, quint32 fallback)
{
    if (text.size() != 7 || !text.startsWith(QLatin1Char('#')))
        return fallback;
    quint32 rgb = 0;
    for (int i = 1; i < 7; ++i) {
        const QChar c = text.at(i);
        int value;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            value = c.unicode() - '0';
        else if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            value = c.unicode() - 'a' + 10;
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
            value = c.unicode() - 'A' + 10;
        else
            return fallback;
        rgb = rgb * 16 + quint32(value);
    }
    return 0xFF000000u | rgb;
}

void TagsController::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}
