/*
 * Keeps the company's tag list and puts tags on sessions or takes them off. getTags fills the
 * shared list once, while it is empty, and keeps isLoading up during that load. tapTag changes the
 * session's own tag list first, then asks the server through toggle. It emits a notice when the
 * server accepts, or puts the tags back and emits the failure message when it refuses. The tap,
 * sort and colour helpers serve the dialog that lists the tags.
 */
#include "controllers/tags_controller.h"

#include "app/log_categories.h"
#include "app/zarvi_error.h"
#include "models/session.h"

#include <algorithm>

const QString TagsController::toggleFailedMessage = QStringLiteral("Falha ao selecionar Tag.");

namespace {

QString noticeText(const Tag &tag, bool added)
{
    // For example, a tag with text "VIP" that was added gives "Tag VIP adicionada!".
    return QStringLiteral("Tag ") + tag.text + (added ? QStringLiteral(" adicionada!") : QStringLiteral(" removida!"));
}

} // namespace

TagsController::TagsController(ServiceRegistry &registry, QObject *parent)
    : QObject(parent), m_provider(*registry.find<ApiClient>()), m_tags(new TagList(this))
{
}

QCoro::Task<TagList *> TagsController::getTags()
{
    // Only an empty list triggers a load, so a load that failed or returned no tags is tried again
    // on the next call.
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
    // The returned task is neither awaited nor kept; QCoro tasks run at once up to their first
    // suspension, so the load still starts here.
    getTags(); // swallows its failures
}

QCoro::Task<void> TagsController::toggle(qint64 sessionId, qint64 tagId)
{
    co_await m_provider.tagToggle(sessionId, tagId);
    Q_EMIT updated();
}

QCoro::Task<void> TagsController::tapTag(Session *session, Tag tag)
{
    // The id is copied before the await because the raw session pointer is not touched again after
    // it; only the QPointer is checked.
    const qint64 sessionId = session->id();
    QPointer<Session> target(session); // it may go away during the wait
    const bool had = sessionHasTag(session, tag.id);
    // What a refusal puts back: the removed entries at their rows, or no entry of the tag.
    QList<QPair<int, Tag>> removed;
    // Rows are collected in ascending order before removal, which is what lets restore put each
    // entry back at its old row.
    if (had) {
        for (int row = 0; row < session->tags()->count(); ++row)
            if (session->tags()->at(row).id == tag.id)
                removed.append(qMakePair(row, session->tags()->at(row)));
        session->tags()->removeIf([id = tag.id](const Tag &t) { return t.id == id; });
    } else {
        session->tags()->append(tag);
    }
    // Readers are told before the server answers, so the change shows at once and is undone only
    // on failure.
    m_tags->refresh();
    QString failure;
    try {
        co_await toggle(sessionId, tag.id);
    } catch (const ZarviError &e) {
        logFailure(lcTags(), QStringLiteral("Erro ao selecionar tag: "), e);
        failure = e.message();
    } catch (const std::exception &e) {
        logFailure(lcTags(), QStringLiteral("Erro ao selecionar tag: "), e);
        failure = toggleFailedMessage;
    }
    if (failure.isEmpty()) {
        // had == false means the tag was appended, so the notice reads "adicionada" with added ==
        // true; otherwise "removida" with false.
        Q_EMIT tagNotice(noticeText(tag, !had), !had);
        co_return;
    }
    // A session destroyed during the wait has nothing to restore, but the list is still refreshed
    // and the failure still emitted.
    if (target)
        restore(*target, tag, removed);
    m_tags->refresh();
    Q_EMIT tagToggleFailed(failure);
}

void TagsController::restore(Session &session, const Tag &tag, const QList<QPair<int, Tag>> &removed)
{
    TagList *tags = session.tags();
    // An empty removed list means tapTag appended the tag, so only the first entry with that id is
    // taken off.
    if (removed.isEmpty()) {
        // Undoes the append.
        const int row = tags->indexOf([id = tag.id](const Tag &t) { return t.id == id; });
        if (row >= 0)
            tags->removeAt(row);
        return;
    }
    if (tags->indexOf([id = tag.id](const Tag &t) { return t.id == id; }) >= 0)
        return; // taken again meanwhile
    // Inserting in ascending row order rebuilds the old positions: rows 1 and 3 taken from five
    // entries leave three; inserting at 1 gives four, then at 3 gives five. The std::min clamp
    // appends when the list has since shrunk.
    for (const auto &[row, removedTag] : removed)
        tags->insert(std::min(row, tags->count()), removedTag);
}

void TagsController::tap(Session *session, qint64 tagId)
{
    if (!session)
        return;
    // Unknown ids and a null session are ignored; the tag is copied from the company list and
    // tapTag is started without waiting.
    const int row = m_tags->indexOf([tagId](const Tag &t) { return t.id == tagId; });
    if (row < 0)
        return;
    tapTag(session, m_tags->at(row));
}

void TagsController::sortTagsByText()
{
    // Lower-casing both texts makes "beta" sort before "Gama".
    m_tags->sort([](const Tag &a, const Tag &b) { return a.text.toLower() < b.text.toLower(); });
}

bool TagsController::sessionHasTag(const Session *session, qint64 tagId)
{
    // A null session counts as not having the tag.
    return session && session->tags()->indexOf([tagId](const Tag &t) { return t.id == tagId; }) >= 0;
}

quint32 TagsController::parseColor(const QString &text, quint32 fallback)
{
    // Exactly seven characters starting with '#' are required, so "#FFF" or "FFFFFFF" gives
    // fallback.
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
        // Each hex digit shifts in four bits: "#1A2B3C" builds 0x1A2B3C, returned as 0xFF1A2B3C
        // with the alpha byte set to opaque.
        rgb = rgb * 16 + quint32(value);
    }
    return 0xFF000000u | rgb;
}

void TagsController::setLoading(bool loading)
{
    // Emits only on a real change.
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}
