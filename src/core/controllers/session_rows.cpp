/*
 * Turns a SessionList into the rows a sessions view shows, one per element in the list's order,
 * each answering the roles of roleNames. Cheap roles are read from the session at each data()
 * call; the preview, time and department texts are built on first read, cached in the row and
 * rebuilt only by part, with dataChanged naming just the roles whose text changed. m_rows and
 * m_rowSessions stay parallel to the list: its inserts and removals become the same model changes,
 * a single moved row becomes a move, anything else a reset, and its revision tells a real change
 * from a plain refresh. A session's signals, its costumer's name and its last message's signals
 * are connected once however many rows show it, through a counted Watch. The mode decides which
 * rows follow the waiting rules.
 */
#include "controllers/session_rows.h"

#include "app/log_categories.h"
#include "app/service_registry.h"
#include "controllers/chat_controller.h"
#include "controllers/holding_sessions_controller.h"
#include "controllers/notification_controller.h"
#include "models/department.h"
#include "utils/helpers.h"
#include "utils/row_preview.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace {

// Gives the previewKind role its value; setPreviewWidth and setRowPreviewWidth look for rows whose
// kind is "markup" by this name.
QString kindName(RowPreview::Kind kind)
{
    switch (kind) {
    case RowPreview::Kind::NoMessage: return QStringLiteral("none");
    case RowPreview::Kind::Deleted: return QStringLiteral("deleted");
    case RowPreview::Kind::Markup: return QStringLiteral("markup");
    case RowPreview::Kind::Plain: return QStringLiteral("plain");
    }
    return {};
}

// Empty for an empty string or for a date that formatDateTime throws on, so a row's time text is
// at worst blank.
QString formatTime(const QString &iso)
{
    if (iso.isEmpty())
        return {};
    try {
        return Helpers::formatDateTime(iso);
    } catch (const std::exception &) {
        return {}; // a row never fails over a bad date
    }
}

} // namespace

SessionRows::SessionRows(ServiceRegistry &registry, QObject *parent) : QAbstractListModel(parent)
{
    // Each controller is optional: without ChatController no row is ever open, without
    // NotificationController every unseen count is 0, and without HoldingSessionsController no
    // department is named.
    if (registry.has<ChatController>()) {
        m_chat = registry.find<ChatController>();
        m_open = m_chat->sessionPtr();
        connect(m_chat, &ChatController::sessionChanged, this, &SessionRows::onOpenSessionChanged);
    }
    if (registry.has<NotificationController>()) {
        m_notifications = registry.find<NotificationController>();
        // The map is captured so onUnseenChanged signals only the rows that read their count from
        // the map that changed.
        for (const ObservableMap *map : {m_notifications->unseenMessages(), m_notifications->unseenHoldingMessages()})
            connect(map, &ObservableMap::changed, this, [this, map](qint64 key) { onUnseenChanged(map, key); });
    }
    // A department box names one of the operator's departments, which may load after the rows.
    if (registry.has<HoldingSessionsController>()) {
        m_holding = registry.find<HoldingSessionsController>();
        connect(m_holding->departments(), &ObservableListBase::changed, this, &SessionRows::onDepartmentsChanged);
    }
}

SessionRows::~SessionRows()
{
    // Dropping every row's watch disconnects the signals of every session still watched.
    clearRows();
}

void SessionRows::setSessions(ObservableListBase *sessions)
{
    // Setting the same list again keeps the rows and their cached texts.
    if (m_source == sessions)
        return;
    for (const QMetaObject::Connection &c : std::as_const(m_sourceWatches))
        disconnect(c);
    m_sourceWatches.clear();
    const int before = rowCount();
    beginResetModel();
    clearRows();
    m_source = sessions;
    // A list that is not a SessionList leaves the model empty; m_source still records it, so
    // setting it again is a no-op.
    m_list = dynamic_cast<SessionList *>(sessions);
    if (sessions && !m_list)
        qCWarning(lcActiveSessions) << "session rows over a list that holds no sessions:" << sessions;
    if (m_list) {
        SessionList *list = m_list;
        m_sourceWatches << connect(list, &QAbstractItemModel::rowsInserted, this,
                                   [this](const QModelIndex &, int first, int last) { sourceInserted(first, last); })
                        << connect(list, &QAbstractItemModel::rowsRemoved, this,
                                   [this](const QModelIndex &, int first, int last) { sourceRemoved(first, last); })
                        << connect(list, &QAbstractItemModel::modelReset, this, &SessionRows::sourceReset)
                        << connect(list, &QAbstractItemModel::layoutChanged, this, &SessionRows::sourceReordered)
                        << connect(list, &QAbstractItemModel::rowsMoved, this, &SessionRows::sourceReordered)
                        << connect(list, &QAbstractItemModel::dataChanged, this,
                                   [this](const QModelIndex &first, const QModelIndex &last) {
                                       sourceDataChanged(first.row(), last.row());
                                   })
                        // The list's elements went with it: so do the rows.
                        << connect(list, &QObject::destroyed, this, [this] {
                               // m_list is cleared first so the rows are not rebuilt from the list
                               // being destroyed.
                               m_list = nullptr;
                               const int had = rowCount();
                               beginResetModel();
                               clearRows();
                               endResetModel();
                               if (had != 0)
                                   Q_EMIT countChanged();
                           });
        loadRows();
    }
    endResetModel();
    // countChanged only when the count differs; sessionsChanged on every change of list.
    if (rowCount() != before)
        Q_EMIT countChanged();
    Q_EMIT sessionsChanged();
}

void SessionRows::setMode(Mode mode)
{
    if (m_mode == mode)
        return;
    // Every row's rules change: the rows are made again.
    beginResetModel();
    // Texts are dropped, not rebuilt: data() makes each again on first read under the new mode,
    // which may change the unseen map, preview, time and department rules.
    m_mode = mode;
    for (Row &row : m_rows)
        row.texts.reset();
    endResetModel();
    Q_EMIT modeChanged();
}

void SessionRows::setPreviewWidth(double width)
{
    if (qFuzzyCompare(m_previewWidth, width))
        return;
    m_previewWidth = width;
    Q_EMIT previewWidthChanged();
    // Only markup is cut to the width.
    for (int i = 0; i < rowCount(); ++i) {
        const Row &row = m_rows[size_t(i)];
        // Rows with their own width (>= 0) ignore the shared one, and rows whose texts are not
        // built yet use the new width when first read.
        if (row.width < 0 && row.texts && row.texts->previewKind == QLatin1String("markup"))
            refreshTexts(i, PreviewPart);
    }
}

void SessionRows::setRowPreviewWidth(int row, double width)
{
    if (row < 0 || row >= rowCount())
        return;
    Row &r = m_rows[size_t(row)];
    // Any negative width becomes -1, meaning the row follows the shared previewWidth.
    width = width < 0 ? -1 : width;
    if (qFuzzyCompare(r.width + 2, width + 2)) // +2: qFuzzyCompare fails on 0
        return;
    // Only a change of the width actually used rebuilds the preview: with a shared width of 300,
    // giving a following row 300 stores it but signals nothing.
    const double before = widthOf(r);
    r.width = width;
    if (!qFuzzyCompare(before + 2, widthOf(r) + 2) && r.texts && r.texts->previewKind == QLatin1String("markup"))
        refreshTexts(row, PreviewPart);
}

int SessionRows::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QHash<int, QByteArray> SessionRows::roleNames() const
{
    return {{SessionRole, "session"},
            {SessionIdRole, "sessionId"},
            {NameRole, "name"},
            {AvatarRole, "avatar"},
            {PreviewKindRole, "previewKind"},
            {PreviewTextRole, "previewText"},
            {PreviewIconRole, "previewIcon"},
            {TimeTextRole, "timeText"},
            {DepartmentNameRole, "departmentName"},
            {UnseenRole, "unseen"},
            {OpenRole, "open"},
            {PinnedRole, "pinned"},
            {HasNewMessagesRole, "hasNewMessages"},
            {StatusTextRole, "statusText"}};
}

QVariant SessionRows::data(const QModelIndex &index, int role) const
{
    // Roles read straight from the session are answered before the cached texts are touched, so
    // they never build texts.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row &row = m_rows[size_t(index.row())];
    Session *session = row.session.data();
    switch (role) {
    case SessionRole: return QVariant::fromValue(session);
    case SessionIdRole: return session->id();
    case NameRole: return session->costumer()->name();
    case AvatarRole: {
        // Links.avatarUrl's rule: a server path or a full address, empty for none.
        const QString picture = session->costumer()->profilePicture();
        return picture.isEmpty() ? QString() : Helpers::getUserAvatarUrl(picture);
    }
    case UnseenRole: {
        const ObservableMap *map = unseenMapOf(row);
        return map ? map->count(session->id()) : 0;
    }
    // Rows compare by record: a different Session object with the same id is not open.
    case OpenRole: return !m_open.isNull() && m_open.data() == session;
    case PinnedRole: return session->isFixed();
    case HasNewMessagesRole: return session->hasNewMessages();
    case StatusTextRole:
        // Any status other than "active" reads as waiting.
        return session->status() == QLatin1String("active") ? QStringLiteral("Ativo") : QStringLiteral("Em Espera");
    default: break;
    }
    // The first read of a text role builds every text part at once; later changes refresh them
    // part by part.
    if (!row.texts)
        row.texts = makeTexts(row, AllParts);
    const Texts &texts = *row.texts;
    switch (role) {
    case PreviewKindRole: return texts.previewKind;
    case PreviewTextRole: return texts.previewText;
    case PreviewIconRole: return texts.previewIcon;
    case TimeTextRole: return texts.time;
    case DepartmentNameRole: return texts.department;
    default: return {};
    }
}

SessionRows::Row SessionRows::makeRow(const QSharedPointer<Session> &session)
{
    Session *s = session.data();
    // m_watches is keyed by the session's address and counts the rows showing it, so a session in
    // two rows is connected once.
    Watch &watch = m_watches[s];
    if (watch.rows++ == 0) {
        auto &c = watch.connections;
        // Slots 0 to 4 hold the session's own signals, 5 its costumer's name, 6 to 8 its last
        // message's; dropRow disconnects all nine.
        c[0] = connect(s, &Session::lastMessageChanged, this, [this, s] { onLastMessageChanged(s); });
        c[1] = connect(s, &Session::statusChanged, this, [this, s] { onStatusChanged(s); });
        c[2] = connect(s, &Session::isFixedChanged, this,
                       [this, s] { forRowsOf(s, [this](int i) { emitRow(i, {PinnedRole}); }); });
        c[3] = connect(s, &Session::hasNewMessagesChanged, this,
                       [this, s] { forRowsOf(s, [this](int i) { emitRow(i, {HasNewMessagesRole}); }); });
        c[4] = connect(s, &Session::costumerChanged, this, [this, s] { onCostumerChanged(s); });
        watchCostumer(s);
        watchLastMessage(s);
    }
    // A new row has no texts yet and width -1, so it follows the shared preview width.
    return Row{session, std::nullopt, -1};
}

void SessionRows::dropRow(const Row &row)
{
    const auto it = m_watches.find(row.session.data());
    // Only the last row showing a session disconnects it; a row whose session has no watch is
    // ignored.
    if (it == m_watches.end() || --it->rows > 0)
        return;
    for (const QMetaObject::Connection &c : it->connections)
        disconnect(c);
    m_watches.erase(it);
}

void SessionRows::watchCostumer(Session *s)
{
    // The costumer object can be replaced (onCostumerChanged calls here), so the name watch is
    // moved to the current one.
    QMetaObject::Connection &c = m_watches[s].connections[5];
    disconnect(c);
    c = connect(s->costumerPtr(), &Costumer::nameChanged, this,
                [this, s] { forRowsOf(s, [this](int i) { emitRow(i, {NameRole}); }); });
}

void SessionRows::watchLastMessage(Session *s)
{
    auto &c = m_watches[s].connections;
    // The old last message's connections go first; with no last message, slots 6 to 8 stay
    // disconnected until lastMessageChanged.
    for (size_t i = 6; i < 9; ++i)
        disconnect(c[i]);
    Message *last = s->lastMessagePtr();
    if (!last)
        return;
    // Status and text change the preview; the creation time changes only the time text.
    c[6] = connect(last, &Message::statusChanged, this, [this, s] { onMessageChanged(s, PreviewPart); });
    c[7] = connect(last, &Message::messageChanged, this, [this, s] { onMessageChanged(s, PreviewPart); });
    c[8] = connect(last, &Message::createdAtChanged, this, [this, s] { onMessageChanged(s, TimePart); });
}

void SessionRows::clearRows()
{
    for (const Row &row : m_rows)
        dropRow(row);
    m_rows.clear();
    m_rowSessions.clear();
}

void SessionRows::loadRows()
{
    // Needs m_list; rows are built in the list's order, so row i shows element i of both vectors.
    m_rows.reserve(size_t(m_list->size()));
    m_rowSessions.reserve(size_t(m_list->size()));
    for (const QSharedPointer<Session> &session : *m_list) {
        m_rows.push_back(makeRow(session));
        m_rowSessions.push_back(session.data());
    }
    sync();
}

void SessionRows::sync()
{
    // The list's revision as the rows last matched it; with no list it is 0.
    m_syncedRevision = m_list ? m_list->revision() : 0;
}

void SessionRows::sourceInserted(int first, int last)
{
    // New rows are built and placed between begin and end, so the views see them at the same
    // indexes as the list.
    beginInsertRows({}, first, last);
    std::vector<Row> added;
    std::vector<const Session *> addedSessions;
    for (int i = first; i <= last; ++i) {
        added.push_back(makeRow(m_list->at(i)));
        addedSessions.push_back(m_list->at(i).data());
    }
    m_rows.insert(m_rows.begin() + first, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    m_rowSessions.insert(m_rowSessions.begin() + first, addedSessions.begin(), addedSessions.end());
    sync();
    endInsertRows();
    Q_EMIT countChanged();
}

void SessionRows::sourceRemoved(int first, int last)
{
    beginRemoveRows({}, first, last);
    // The rows' sessions stay until the views have let go of them.
    std::vector<Row> gone(std::make_move_iterator(m_rows.begin() + first),
                          std::make_move_iterator(m_rows.begin() + last + 1));
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
    m_rowSessions.erase(m_rowSessions.begin() + first, m_rowSessions.begin() + last + 1);
    // Watches are dropped after the erase; the rows moved into gone keep their sessions alive
    // until the function returns, after endRemoveRows.
    for (const Row &row : gone)
        dropRow(row);
    sync();
    endRemoveRows();
    Q_EMIT countChanged();
}

void SessionRows::sourceReset()
{
    const int before = rowCount();
    beginResetModel();
    // Kept until the views have let go of them, as the list itself does.
    std::vector<Row> old = std::exchange(m_rows, {});
    // A session in both the old and the new list reaches a count of 0 here and is disconnected,
    // then loadRows connects it again.
    for (const Row &row : old)
        dropRow(row);
    m_rowSessions.clear();
    loadRows();
    endResetModel();
    if (rowCount() != before)
        Q_EMIT countChanged();
}

// The list was put in a new order. The usual re-sort after a message moves one session: the
// views hear that one move and keep every other row. Anything else is a reset.
void SessionRows::sourceReordered()
{
    const QList<QSharedPointer<Session>> &now = m_list->items();
    const int n = rowCount();
    // A change of count cannot be one moved row, so the rows are reset.
    if (now.size() != n) {
        sourceReset();
        return;
    }
    int first = 0;
    while (first < n && now.at(first).data() == m_rowSessions[size_t(first)])
        ++first;
    // Same order throughout: only the revision is taken.
    if (first == n) {
        sync();
        return;
    }
    int last = n - 1;
    // Stops at first at the latest, since that row differs, so no bound check is needed.
    while (now.at(last).data() == m_rowSessions[size_t(last)])
        --last;
    const auto shifted = [&](int from, int to, int by) {
        for (int i = from; i <= to; ++i)
            if (now.at(i).data() != m_rowSessions[size_t(i + by)])
                return false;
        return true;
    };
    const auto begin = m_rows.begin();
    const auto sessions = m_rowSessions.begin();
    // Rows [A,B,C,D,E] listed as [A,D,B,C,E] give first 1 and last 3; D was at last and B, C sit
    // one row lower, so row 3 moves to 1.
    if (now.at(first).data() == m_rowSessions[size_t(last)] && shifted(first + 1, last, -1)) {
        // The last row of the window went up to its front.
        beginMoveRows({}, last, last, {}, first);
        // Both vectors are rotated alike, keeping m_rows and m_rowSessions in step with the list
        // before endMoveRows.
        std::rotate(begin + first, begin + last, begin + last + 1);
        std::rotate(sessions + first, sessions + last, sessions + last + 1);
        sync();
        endMoveRows();
    } else if (now.at(last).data() == m_rowSessions[size_t(first)] && shifted(first, last - 1, 1)) {
        // The first row of the window went down to its end.
        beginMoveRows({}, first, first, {}, last + 1);
        std::rotate(begin + first, begin + first + 1, begin + last + 1);
        std::rotate(sessions + first, sessions + first + 1, sessions + last + 1);
        sync();
        endMoveRows();
    } else {
        sourceReset();
    }
}

void SessionRows::sourceDataChanged(int first, int last)
{
    // Without a change of which session stands where, this is the list's refresh: each row
    // follows its own session already.
    if (m_list->revision() == m_syncedRevision)
        return;
    // The range is clamped to the rows, so a signal naming rows past the end touches none.
    for (int i = std::max(first, 0); i <= last && i < rowCount(); ++i) {
        const QSharedPointer<Session> &session = m_list->at(i);
        if (session.data() == m_rowSessions[size_t(i)])
            continue;
        // The row's watch moves from the old session to the new, its texts are rebuilt on next
        // read, and an empty role list tells the views every role changed.
        const Row old = std::exchange(m_rows[size_t(i)], makeRow(session));
        dropRow(old);
        m_rowSessions[size_t(i)] = session.data();
        emitRow(i, {});
    }
    sync();
}

bool SessionRows::isWaiting(const Row &row) const
{
    switch (m_mode) {
    case Mode::Active: return false;
    case Mode::Waiting: return true;
    // In Search mode each row follows the waiting rules unless its own status is "active".
    case Mode::Search: return row.session->status() != QLatin1String("active");
    }
    return false;
}

const ObservableMap *SessionRows::unseenMapOf(const Row &row) const
{
    if (!m_notifications)
        return nullptr;
    return isWaiting(row) ? m_notifications->unseenHoldingMessages() : m_notifications->unseenMessages();
}

double SessionRows::widthOf(const Row &row) const
{
    return row.width >= 0 ? row.width : m_previewWidth;
}

SessionRows::Texts SessionRows::makeTexts(const Row &row, int parts, const Texts &from) const
{
    // Starting from `from` keeps every part not asked for as it was.
    Texts texts = from;
    const Session &session = *row.session;
    const bool waiting = isWaiting(row);
    if (parts & PreviewPart) {
        const RowPreview p =
            waiting ? RowPreview::forHolding(session, widthOf(row)) : RowPreview::forActive(session, widthOf(row));
        texts.previewKind = kindName(p.kind);
        texts.previewText = p.text;
        texts.previewIcon = p.icon;
    }
    if (parts & TimePart) {
        if (waiting) {
            // A waiting row shows when the session was created; an active row when its last
            // message was, converted to a UTC ISO string with milliseconds for formatTime, empty
            // with no message or an invalid time.
            texts.time = formatTime(session.createdAt());
        } else {
            const Message *last = session.lastMessagePtr();
            texts.time = last && last->createdAt().isValid()
                ? formatTime(last->createdAt().toUTC().toString(Qt::ISODateWithMs))
                : QString();
        }
    }
    if (parts & DepartmentPart) {
        texts.department.clear();
        // Only active rows name a department; id 0 means none, and a lookup answering a department
        // with id 0 counts as not found.
        if (!waiting && session.departmentId() != 0 && m_holding) {
            const QSharedPointer<Department> department = m_holding->getDepartmentById(session.departmentId());
            if (department->id() != 0)
                texts.department = department->name();
        }
    }
    return texts;
}

void SessionRows::refreshTexts(int row, int parts, QList<int> also)
{
    const Row &r = m_rows[size_t(row)];
    // Rows whose texts were never read have nothing to compare and stay unbuilt; only the given
    // extra roles are signalled for them.
    if (r.texts) {
        const Texts next = makeTexts(r, parts, *r.texts);
        const Texts &was = *r.texts;
        if (next.previewKind != was.previewKind)
            also << PreviewKindRole;
        if (next.previewText != was.previewText)
            also << PreviewTextRole;
        if (next.previewIcon != was.previewIcon)
            also << PreviewIconRole;
        if (next.time != was.time)
            also << TimeTextRole;
        if (next.department != was.department)
            also << DepartmentNameRole;
        // Cached after the comparison so the next refresh compares against what the views now
        // show.
        r.texts = next;
    }
    if (!also.isEmpty())
        emitRow(row, also);
}

void SessionRows::emitRow(int row, const QList<int> &roles)
{
    // An empty role list tells the views that every role of the row changed.
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at, roles);
}

template <typename F>
void SessionRows::forRowsOf(const Session *session, F f)
{
    if (!session)
        return;
    // A session may show in several rows; f runs for each, and a null session reaches none.
    for (size_t i = 0; i < m_rowSessions.size(); ++i)
        if (m_rowSessions[i] == session)
            f(static_cast<int>(i));
}

void SessionRows::onLastMessageChanged(Session *session)
{
    // The watch moves to the new last message first, so its later edits are heard.
    watchLastMessage(session);
    forRowsOf(session, [this](int i) { refreshTexts(i, PreviewPart | TimePart); });
}

void SessionRows::onMessageChanged(Session *session, int parts)
{
    forRowsOf(session, [this, parts](int i) { refreshTexts(i, parts); });
}

void SessionRows::onCostumerChanged(Session *session)
{
    watchCostumer(session);
    forRowsOf(session, [this](int i) { emitRow(i, {NameRole, AvatarRole}); });
}

void SessionRows::onStatusChanged(Session *session)
{
    // In Search mode the status also picks the unseen map, hence UnseenRole.
    forRowsOf(session, [this](int i) {
        // A search row follows the queue's rules or the active list's by its status.
        if (m_mode == Mode::Search)
            refreshTexts(i, AllParts, {StatusTextRole, UnseenRole});
        else
            emitRow(i, {StatusTextRole});
    });
}

void SessionRows::onUnseenChanged(const ObservableMap *map, qint64 key)
{
    for (int i = 0; i < rowCount(); ++i) {
        const Row &row = m_rows[size_t(i)];
        // A key of -1 signals every row whose counts come from that map; otherwise only the rows
        // of that session id.
        if ((key == -1 || row.session->id() == key) && unseenMapOf(row) == map)
            emitRow(i, {UnseenRole});
    }
}

void SessionRows::onOpenSessionChanged()
{
    Session *now = m_chat->sessionPtr();
    // m_open changes before the signals, so data() already answers OpenRole for the new session;
    // the old row is signalled to lose it and the new one to gain it.
    if (m_open.data() == now)
        return;
    const Session *before = m_open.data();
    m_open = now;
    forRowsOf(before, [this](int i) { emitRow(i, {OpenRole}); });
    forRowsOf(now, [this](int i) { emitRow(i, {OpenRole}); });
}

void SessionRows::onDepartmentsChanged()
{
    // Every row's department text is refreshed; rows whose texts were never built are skipped.
    for (int i = 0; i < rowCount(); ++i)
        refreshTexts(i, DepartmentPart);
}
