#pragma once

#include "app/observable.h"
#include "models/session.h"

#include <QAbstractListModel>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <array>
#include <optional>
#include <vector>

class ServiceRegistry;
class ChatController;
class NotificationController;
class HoldingSessionsController;

// The rows of a sessions list as the panel and the search show them: a list model over a list
// of sessions (the active list, one department's queue, the search results) that follows its
// rows (inserts, removals, a session moving up, resets) and gives each row what it shows, so a
// delegate binds roles rather than working its texts out itself.
//
// Roles:
//   session         Session*  the row's session, for actions (opening, the take)
//   sessionId       qint64
//   name            QString   the customer's current name (plain text)
//   avatar          QString   the customer's picture address, empty for none (Links.avatarUrl's rule)
//   previewKind     QString   "none" | "deleted" | "markup" | "plain"
//   previewText     QString   markup: sanitised HTML cut to the row's preview width; else plain text
//   previewIcon     QString   a RowPreview::lastMessageIconName, or empty
//   timeText        QString   the last message's time (active) or the session's creation
//                             (waiting), "HH:mm" today and "dd/MM HH:mm" otherwise; empty for none
//   departmentName  QString   an active row's department box: one of the operator's departments,
//                             empty for id 0, a department not among them, or a waiting row
//   unseen          int       the row's unseen counter (the active or the waiting one)
//   open            bool      the row's session is the conversation's open session
//   pinned          bool      the session's isFixed
//   hasNewMessages  bool
//   statusText      QString   "Ativo" for an active session, "Em Espera" otherwise
//
// A waiting row follows the queue's rules (RowPreview::forHolding, its creation time, the
// waiting counter): every row of a Waiting list, and the search's rows of sessions that are
// not active.
//
// Each change reaches the views as dataChanged of the rows it touches, with the roles it
// changes: a session's last message (its text, status or time), status, pin, new-messages flag
// or customer; the unseen counters; the open session; the operator's departments; the preview
// width. The texts (preview, time, department) are worked out when first read and kept; a
// change recomputes them only for rows whose texts were read, and signals only what differs.
class SessionRows : public QAbstractListModel
{
    Q_OBJECT
    // The list shown: an ObservableList<QSharedPointer<Session>>; any other model is refused.
    Q_PROPERTY(ObservableListBase *sessions READ sessions WRITE setSessions NOTIFY sessionsChanged)
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)
    // The preview's width in logical pixels, the same in every row of a list: markup is cut to
    // what fits. A row whose preview is narrower than its list's (a waiting row's width depends
    // on its own time and dot) sets its own with setRowPreviewWidth.
    Q_PROPERTY(double previewWidth READ previewWidth WRITE setPreviewWidth NOTIFY previewWidthChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum class Mode { Active, Waiting, Search };
    Q_ENUM(Mode)

    enum Role {
        SessionRole = Qt::UserRole + 1,
        SessionIdRole,
        NameRole,
        AvatarRole,
        PreviewKindRole,
        PreviewTextRole,
        PreviewIconRole,
        TimeTextRole,
        DepartmentNameRole,
        UnseenRole,
        OpenRole,
        PinnedRole,
        HasNewMessagesRole,
        StatusTextRole,
    };
    Q_ENUM(Role)

    // Looks up the open conversation, the unseen counters and the departments in the registry;
    // each one missing leaves its roles at their empty value.
    explicit SessionRows(ServiceRegistry &registry, QObject *parent = nullptr);
    ~SessionRows() override;

    ObservableListBase *sessions() const { return m_source; }
    void setSessions(ObservableListBase *sessions);
    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    double previewWidth() const { return m_previewWidth; }
    void setPreviewWidth(double width);
    // That row's own preview width, in place of previewWidth (a negative width gives it back).
    Q_INVOKABLE void setRowPreviewWidth(int row, double width);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void sessionsChanged();
    void modeChanged();
    void previewWidthChanged();
    void countChanged();

private:
    using SessionList = ObservableList<QSharedPointer<Session>>;

    // The texts that take work to make, made when first read.
    struct Texts
    {
        QString previewKind;
        QString previewText;
        QString previewIcon;
        QString time;
        QString department;
    };
    enum Part { PreviewPart = 1, TimePart = 2, DepartmentPart = 4, AllParts = 7 };

    struct Row
    {
        QSharedPointer<Session> session;
        mutable std::optional<Texts> texts;
        double width = -1; // the row's own preview width, or -1 for the list's
    };
    // The signals of a listed session, its customer's name and its last message's, heard once
    // however many rows show it.
    struct Watch
    {
        int rows = 0;
        std::array<QMetaObject::Connection, 9> connections;
    };

    Row makeRow(const QSharedPointer<Session> &session);
    void dropRow(const Row &row);
    void watchCostumer(Session *session);
    void watchLastMessage(Session *session);
    void clearRows();
    void loadRows();
    void sync();

    void sourceInserted(int first, int last);
    void sourceRemoved(int first, int last);
    void sourceReset();
    void sourceReordered();
    void sourceDataChanged(int first, int last);

    bool isWaiting(const Row &row) const;
    const ObservableMap *unseenMapOf(const Row &row) const;
    Texts makeTexts(const Row &row, int parts, const Texts &from = {}) const;
    double widthOf(const Row &row) const;
    // Works out again the parts of the row's texts, if they were read, and signals what
    // differs, with any `also` roles.
    void refreshTexts(int row, int parts, QList<int> also = {});
    void emitRow(int row, const QList<int> &roles);
    // Every row holding that session.
    template <typename F>
    void forRowsOf(const Session *session, F f);

    void onLastMessageChanged(Session *session);
    void onMessageChanged(Session *session, int parts);
    void onCostumerChanged(Session *session);
    void onStatusChanged(Session *session);
    void onUnseenChanged(const ObservableMap *map, qint64 key);
    void onOpenSessionChanged();
    void onDepartmentsChanged();

    ChatController *m_chat = nullptr;
    NotificationController *m_notifications = nullptr;
    HoldingSessionsController *m_holding = nullptr;
    QPointer<ObservableListBase> m_source;
    SessionList *m_list = nullptr;
    QList<QMetaObject::Connection> m_sourceWatches;
    quint64 m_syncedRevision = 0;
    Mode m_mode = Mode::Active;
    double m_previewWidth = 0;
    std::vector<Row> m_rows;
    std::vector<const Session *> m_rowSessions; // row for row with m_rows: look-ups scan these
    QHash<const Session *, Watch> m_watches;
    QPointer<Session> m_open;
};
