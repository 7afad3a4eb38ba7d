/*
 * Keeps the preview, time and department name of one sessions-panel row as properties that change
 * only when their value does. setSession and setHolding recompute all three through updateAll.
 * followLastMessage moves the watches from the old last message to the new one, so changes to its
 * status, text and time reach updatePreview and updateTime. When the holding controller is
 * registered, changes to its department list re-run updateDepartment. Each update compares the new
 * strings with the stored ones and emits its signal only on a difference.
 */
#include "session_row_text.h"

#include "qml_controllers.h"

#include "controllers/holding_sessions_controller.h"
#include "models/department.h"
#include "utils/helpers.h"
#include "utils/row_preview.h"

namespace {
// A waiting row uses the session's createdAt string as it stands. An active row uses the last
// message's time, converted to UTC ISO text with milliseconds, so both reach formatDateTime as ISO
// strings. No session, no last message or an invalid time gives an empty string.
QString timeOf(const Session *session, bool holding)
{
    if (!session)
        return {};
    QString iso;
    if (holding) {
        iso = session->createdAt();
    } else if (const Message *last = session->lastMessagePtr(); last && last->createdAt().isValid()) {
        iso = last->createdAt().toUTC().toString(Qt::ISODateWithMs);
    }
    if (iso.isEmpty())
        return {};
    try {
        return Helpers::formatDateTime(iso);
    } catch (const std::exception &) {
        return {}; // a row never fails over a bad date
    }
}
} // namespace

SessionRowText::SessionRowText(QObject *parent) : QObject(parent)
{
    screens::installHooks();
    // A department box names one of the operator's departments, which load after the rows.
    if (ServiceRegistry::instance().has<HoldingSessionsController>()) {
        auto *holding = ServiceRegistry::instance().find<HoldingSessionsController>();
        // Without a registered controller, nothing here re-reads the department later; it is read
        // only when the session or holding flag changes.
        connect(holding->departments(), &ObservableListBase::changed, this, &SessionRowText::updateDepartment);
    }
}

void SessionRowText::setSession(Session *session)
{
    if (m_session == session)
        return;
    // The old session's watch is cut before switching, so a late lastMessageChanged from it cannot
    // rewrite this row.
    disconnect(m_sessionWatch);
    m_session = session;
    if (session)
        m_sessionWatch = connect(session, &Session::lastMessageChanged, this, [this] {
            // The watches move to the new last message first; the department does not depend on
            // the message, so it is not recomputed here.
            followLastMessage();
            updatePreview();
            updateTime();
        });
    // This also runs for a null session, so the previous message's watches are cut.
    followLastMessage();
    Q_EMIT sessionChanged();
    updateAll();
}

void SessionRowText::setHolding(bool holding)
{
    if (m_holding == holding)
        return;
    m_holding = holding;
    Q_EMIT holdingChanged();
    updateAll();
}

void SessionRowText::setPreviewWidth(double width)
{
    if (qFuzzyCompare(m_previewWidth, width))
        return;
    m_previewWidth = width;
    Q_EMIT previewWidthChanged();
    updatePreview();
}

void SessionRowText::followLastMessage()
{
    // Only the current last message may trigger updates. With no session or no last message, the
    // list stays empty.
    for (const QMetaObject::Connection &watch : std::as_const(m_messageWatches))
        disconnect(watch);
    m_messageWatches.clear();
    m_lastMessage = m_session ? m_session->lastMessagePtr() : nullptr;
    if (!m_lastMessage)
        return;
    // Status and text changes redo the preview; a changed creation time redoes only the time.
    m_messageWatches << connect(m_lastMessage, &Message::statusChanged, this, &SessionRowText::updatePreview)
                     << connect(m_lastMessage, &Message::messageChanged, this, &SessionRowText::updatePreview)
                     << connect(m_lastMessage, &Message::createdAtChanged, this, &SessionRowText::updateTime);
}

void SessionRowText::updateAll()
{
    updatePreview();
    updateTime();
    updateDepartment();
}

void SessionRowText::updatePreview()
{
    QString kind;
    QString text;
    QString icon;
    // With no session, all three stay empty, so previewKind is "" rather than "none".
    if (m_session) {
        const RowPreview p = m_holding ? RowPreview::forHolding(*m_session, m_previewWidth)
                                       : RowPreview::forActive(*m_session, m_previewWidth);
        switch (p.kind) {
        case RowPreview::Kind::NoMessage: kind = QStringLiteral("none"); break;
        case RowPreview::Kind::Deleted: kind = QStringLiteral("deleted"); break;
        case RowPreview::Kind::Markup: kind = QStringLiteral("markup"); break;
        case RowPreview::Kind::Plain: kind = QStringLiteral("plain"); break;
        }
        text = p.text;
        icon = p.icon;
    }
    // When the kind, text and icon are all unchanged, no signal is emitted.
    if (kind == m_previewKind && text == m_previewText && icon == m_previewIcon)
        return;
    m_previewKind = kind;
    m_previewText = text;
    m_previewIcon = icon;
    Q_EMIT previewChanged();
}

void SessionRowText::updateTime()
{
    const QString time = timeOf(m_session, m_holding);
    if (time == m_time)
        return;
    m_time = time;
    Q_EMIT timeChanged();
}

void SessionRowText::updateDepartment()
{
    QString name;
    // Waiting rows and id 0 skip the lookup and leave the name empty.
    const qint64 id = m_session && !m_holding ? m_session->departmentId() : 0;
    if (id != 0 && ServiceRegistry::instance().has<HoldingSessionsController>()) {
        const QSharedPointer<Department> department =
            ServiceRegistry::instance().find<HoldingSessionsController>()->getDepartmentById(id);
        // A department returned with id 0 counts as not among the operator's, so the box stays
        // empty.
        if (department->id() != 0)
            name = department->name();
    }
    if (name == m_departmentName)
        return;
    m_departmentName = name;
    Q_EMIT departmentNameChanged();
}
