// The rows of the sessions lists: what each role holds, which change reaches the views as which
// dataChanged, and the list's own changes passed on as inserts, removals and moves.

#include "app/service_registry.h"
#include "app/settings.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/chat_controller.h"
#include "controllers/holding_sessions_controller.h"
#include "controllers/notification_controller.h"
#include "controllers/session_rows.h"
#include "models/department.h"
#include "net/api_client.h"
#include "net/secure_store.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

namespace {

using Mode = SessionRows::Mode;
using SessionList = ObservableList<QSharedPointer<Session>>;

// A long-gone day, so times read "dd/MM HH:mm" whatever the day the test runs (TZ is São Paulo).
const QString kLongAgo = QStringLiteral("2024-03-05T15:04:00.000Z");
// kLongAgo is 15:04 UTC; read in São Paulo (three hours behind), it gives 12:04 on 05/03.
const QString kLongAgoText = QStringLiteral("05/03 12:04");
// One day after kLongAgo, so a changed time yields different time text.
const QString kNextDay = QStringLiteral("2024-03-06T15:04:00.000Z");

// Builds a last-message object with a fixed id 7. Status "4" is the default; the deleted case
// passes "5".
QJsonObject message(const QString &from, const QString &type, const QString &text, const QString &status = "4",
                    const QString &createdAt = kLongAgo)
{
    return {{"id", 7},         {"from", from},     {"type", type},
            {"message", text}, {"status", status}, {"created_at", createdAt}};
}

// The customer's id is the session's plus 1000 and its name is "Cliente <id>". Both timestamps are
// 13:30 UTC, so waiting rows, which show the creation time, read "01/02 10:30".
QSharedPointer<Session> makeSession(qint64 id, const QString &status, qint64 department, const QJsonObject &last,
                                    const QString &picture = QString())
{
    QJsonObject json{{"id", id},
                     {"costumer",
                      QJsonObject{{"id", id + 1000},
                                  {"name", QStringLiteral("Cliente %1").arg(id)},
                                  {"token", "5511999990000"},
                                  {"profile_picture", picture}}},
                     {"department_id", department},
                     {"status", status},
                     {"has_new_messages", false},
                     {"created_at", "2024-02-01T13:30:00.000Z"},
                     {"updated_at", "2024-02-01T13:30:00.000Z"}};
    // With an empty object the JSON has no last_message key, so the session has no last message.
    // That gives the "none" preview and no time.
    if (!last.isEmpty())
        json.insert("last_message", last);
    return Session::fromJson(json);
}

QVariant role(const SessionRows &rows, int row, int role)
{
    return rows.data(rows.index(row), role);
}

// Every role of every row read, as a view showing them would.
void readAll(const SessionRows &rows)
{
    // Reading every role before the spies attach means a change is measured against rows a view
    // has already shown.
    const auto names = rows.roleNames();
    for (int i = 0; i < rows.rowCount(); ++i)
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            role(rows, i, it.key());
}

// The roles of one or more dataChanged signals come in no fixed order, so both sides are compared
// sorted; a role signalled twice still counts twice.
QList<int> sorted(QList<int> roles)
{
    std::sort(roles.begin(), roles.end());
    return roles;
}

} // namespace

// No sandbox runs here. Sessions are built from JSON and put straight into m_list. The rows read
// the open session, the unseen counters and the served departments from the controllers in the
// registry.
class TestSessionRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void roles_data();
    void roles();
    void eachChangeSignalsItsRowAndRoles_data();
    void eachChangeSignalsItsRowAndRoles();
    void waitingRowCutsToItsOwnWidth();
    void followsTheListsRows();

private:
    ServiceRegistry *m_registry = nullptr;
    ChatController *m_chat = nullptr;
    NotificationController *m_notifications = nullptr;
    HoldingSessionsController *m_holding = nullptr;
    // Owned by the test, outside the registry; cleanup() deletes it before the registry.
    SessionList *m_list = nullptr;
};

void TestSessionRows::init()
{
    m_registry = new ServiceRegistry;
    auto *store = m_registry->put<SecureStore>(new MemorySecureStore);
    // No test here awaits a request through this client.
    m_registry->put(new ApiClient(QStringLiteral("http://127.0.0.1:9"), store, 10));
    m_registry->put(new ActiveSessionsController(*m_registry));
    m_holding = m_registry->put(new HoldingSessionsController(*m_registry));
    m_notifications = m_registry->put(new NotificationController(*m_registry));
    m_chat = m_registry->put(new ChatController(*m_registry));
    // The operator serves Vendas (1) and Financeiro (3).
    m_holding->departments()->setItems({QSharedPointer<Department>::create(1, QStringLiteral("Vendas")),
                                        QSharedPointer<Department>::create(3, QStringLiteral("Financeiro"))});
    // A fresh list per test, filled by each test with setItems.
    m_list = new SessionList;
}

void TestSessionRows::cleanup()
{
    delete m_list;
    delete m_registry;
}

void TestSessionRows::roles_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("status");
    QTest::addColumn<qint64>("department");
    QTest::addColumn<QJsonObject>("last");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("avatar");
    QTest::addColumn<int>("unseen");
    QTest::addColumn<QString>("statusText");

    // A relative picture path gets this server URL in front of it, as in the first row. An
    // absolute URL, as in the second row, is kept as it is.
    const QString server = Settings::current().serverUrl;
    // The active counter of every session is 2, the waiting one 5.
    QTest::newRow("active text: emphasis as markup, department box")
        << Mode::Active << "active" << qint64(3) << message("costumer", "text", "*oi* <img src=x>") << "/media/a.png"
        << "markup"
        << "<b>oi</b> &lt;img src=x&gt;"
        << "" << kLongAgoText << "Financeiro" << server + "/media/a.png" << 2 << "Ativo";
    // A picture gives plain text "Imagem" with the "image" icon. Department 2 is not in the served
    // list, so the box stays empty.
    QTest::newRow("active picture: icon and its words, a department not served")
        << Mode::Active << "active" << qint64(2) << message("costumer", "image", "") << "https://cdn.example/b.png"
        << "plain"
        << "Imagem"
        << "image" << kLongAgoText << ""
        << "https://cdn.example/b.png" << 2 << "Ativo";
    // Status "5" makes the preview the "deleted" kind with fixed text, whatever the message held.
    QTest::newRow("active deleted message, department 0")
        << Mode::Active << "active" << qint64(0) << message("costumer", "text", "apagada", "5") << ""
        << "deleted"
        << "Mensagem apagada"
        << "" << kLongAgoText << ""
        << "" << 2 << "Ativo";
    // Without a last message there is a fixed notice and no time. Department 1 is served, so the
    // box still reads "Vendas".
    QTest::newRow("active without a message: no time") << Mode::Active << "active" << qint64(1) << QJsonObject() << ""
                                                       << "none"
                                                       << "Nenhuma mensagem enviada."
                                                       << ""
                                                       << ""
                                                       << "Vendas"
                                                       << "" << 2 << "Ativo";
    // In the queue a customer's text is left as written. The time is the session's creation (13:30
    // UTC, read as 10:30), the box is empty even for a served department, and the waiting counter,
    // 5, is shown.
    QTest::newRow("waiting customer text stays plain; creation time, no box")
        << Mode::Waiting << "hold" << qint64(1) << message("costumer", "text", "*oi*") << ""
        << "plain"
        << "*oi*"
        << ""
        << "01/02 10:30"
        << ""
        << "" << 5 << "Em Espera";
    // A system sender's text is still converted to markup in the queue.
    QTest::newRow("waiting system notice as markup")
        << Mode::Waiting << "hold" << qint64(1) << message("system", "text", "*Transferida*") << ""
        << "markup"
        << "<b>Transferida</b>"
        << ""
        << "01/02 10:30"
        << ""
        << "" << 5 << "Em Espera";
    // In the search, a row follows the rules of the list its session's status belongs to. So the
    // same message reads as markup for "active" and plain for "hold".
    QTest::newRow("search, active session: the active rules")
        << Mode::Search << "active" << qint64(3) << message("costumer", "text", "*oi*") << ""
        << "markup"
        << "<b>oi</b>"
        << "" << kLongAgoText << "Financeiro"
        << "" << 2 << "Ativo";
    QTest::newRow("search, waiting session: the queue's rules")
        << Mode::Search << "hold" << qint64(3) << message("costumer", "text", "*oi*") << ""
        << "plain"
        << "*oi*"
        << ""
        << "01/02 10:30"
        << ""
        << "" << 5 << "Em Espera";
}

void TestSessionRows::roles()
{
    QFETCH(Mode, mode);
    QFETCH(QString, status);
    QFETCH(qint64, department);
    QFETCH(QJsonObject, last);
    QFETCH(QString, picture);

    // Session 42 is pinned and opened in the chat, and only its counters are set. Row 0 shares the
    // status and department but none of that, so the last checks expect defaults there.
    const auto session = makeSession(42, status, department, last, picture);
    session->setIsFixed(true);
    m_list->setItems({makeSession(41, status, department, last), session});
    m_notifications->unseenMessages()->set(42, 2);
    m_notifications->unseenHoldingMessages()->set(42, 5);
    m_chat->setSession(session);

    SessionRows rows(*m_registry);
    rows.setMode(mode);
    // Wide enough that none of these previews is cut.
    rows.setPreviewWidth(400);
    rows.setSessions(m_list);
    QCOMPARE(rows.rowCount(), 2);
    QCOMPARE(role(rows, 1, SessionRows::SessionRole).value<Session *>(), session.data());
    QCOMPARE(role(rows, 1, SessionRows::SessionIdRole).toLongLong(), 42);
    QCOMPARE(role(rows, 1, SessionRows::NameRole).toString(), QStringLiteral("Cliente 42"));
    QTEST(role(rows, 1, SessionRows::AvatarRole).toString(), "avatar");
    QTEST(role(rows, 1, SessionRows::PreviewKindRole).toString(), "kind");
    QTEST(role(rows, 1, SessionRows::PreviewTextRole).toString(), "text");
    QTEST(role(rows, 1, SessionRows::PreviewIconRole).toString(), "icon");
    QTEST(role(rows, 1, SessionRows::TimeTextRole).toString(), "time");
    QTEST(role(rows, 1, SessionRows::DepartmentNameRole).toString(), "box");
    QTEST(role(rows, 1, SessionRows::UnseenRole).toInt(), "unseen");
    QTEST(role(rows, 1, SessionRows::StatusTextRole).toString(), "statusText");
    QCOMPARE(role(rows, 1, SessionRows::OpenRole).toBool(), true);
    QCOMPARE(role(rows, 1, SessionRows::PinnedRole).toBool(), true);
    QCOMPARE(role(rows, 1, SessionRows::HasNewMessagesRole).toBool(), false);
    // The other row: another session, not open, not pinned, nothing unseen.
    QCOMPARE(role(rows, 0, SessionRows::SessionIdRole).toLongLong(), 41);
    QCOMPARE(role(rows, 0, SessionRows::OpenRole).toBool(), false);
    QCOMPARE(role(rows, 0, SessionRows::PinnedRole).toBool(), false);
    QCOMPARE(role(rows, 0, SessionRows::UnseenRole).toInt(), 0);
}

namespace {

// Each value is one mutation that eachChangeSignalsItsRowAndRoles applies to the middle session or
// its surroundings.
enum class Change {
    NewLastMessageText,
    NewLastMessagePicture,
    LastMessageDeleted,
    LastMessageEdited,
    LastMessageTime,
    Status,
    Pinned,
    NewMessages,
    CostumerName,
    CostumerReplaced,
    UnseenActive,
    UnseenWaiting,
    UnseenCleared,
    OpenSession,
    DepartmentsChanged,
    PreviewWidth,
};

} // namespace

// Declared as a metatype so Change can be a QTest data column.
Q_DECLARE_METATYPE(Change)

void TestSessionRows::eachChangeSignalsItsRowAndRoles_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<Change>("change");
    QTest::addColumn<QList<int>>("roles"); // empty: no dataChanged at all

    using R = SessionRows;
    // The changed session (the middle row) has a text in department 3 (Financeiro).
    QTest::newRow("new last message, another text")
        << Mode::Active << Change::NewLastMessageText << QList<int>{R::PreviewTextRole, R::TimeTextRole};
    QTest::newRow("new last message, a picture")
        << Mode::Active << Change::NewLastMessagePicture
        << QList<int>{R::PreviewKindRole, R::PreviewTextRole, R::PreviewIconRole, R::TimeTextRole};
    // Deleting keeps the time, but the kind and the text become the deleted notice.
    QTest::newRow("last message deleted")
        << Mode::Active << Change::LastMessageDeleted << QList<int>{R::PreviewKindRole, R::PreviewTextRole};
    QTest::newRow("last message edited") << Mode::Active << Change::LastMessageEdited << QList<int>{R::PreviewTextRole};
    QTest::newRow("last message's time") << Mode::Active << Change::LastMessageTime << QList<int>{R::TimeTextRole};
    // A waiting row shows the session's creation time, so the message's own time changes nothing
    // there.
    QTest::newRow("waiting row: the message's time is not shown")
        << Mode::Waiting << Change::LastMessageTime << QList<int>{};
    QTest::newRow("status") << Mode::Active << Change::Status << QList<int>{R::StatusTextRole};
    // Going to "hold" moves a search row from the active rules to the queue's. The counter shown
    // switches from the active one (1) to the waiting one (0) and the customer text turns plain.
    // The time becomes the creation time and the department box empties.
    QTest::newRow("status in the search: the queue's rules from now on")
        << Mode::Search << Change::Status << QList<int>{R::StatusTextRole,  R::UnseenRole,   R::PreviewKindRole,
                                                        R::PreviewTextRole, R::TimeTextRole, R::DepartmentNameRole};
    QTest::newRow("pinned") << Mode::Active << Change::Pinned << QList<int>{R::PinnedRole};
    QTest::newRow("new messages flag") << Mode::Active << Change::NewMessages << QList<int>{R::HasNewMessagesRole};
    QTest::newRow("customer renamed") << Mode::Active << Change::CostumerName << QList<int>{R::NameRole};
    QTest::newRow("customer replaced") << Mode::Active << Change::CostumerReplaced
                                       << QList<int>{R::NameRole, R::AvatarRole};
    QTest::newRow("active counter, active row") << Mode::Active << Change::UnseenActive << QList<int>{R::UnseenRole};
    // An active row shows only the active counter, so a change to the waiting one is silent.
    QTest::newRow("waiting counter, active row") << Mode::Active << Change::UnseenWaiting << QList<int>{};
    QTest::newRow("waiting counter, waiting row")
        << Mode::Waiting << Change::UnseenWaiting << QList<int>{R::UnseenRole};
    // Clearing the whole active counter signals all three rows; that is the only case with more
    // than the middle row.
    QTest::newRow("counters cleared") << Mode::Active << Change::UnseenCleared << QList<int>{R::UnseenRole};
    QTest::newRow("opened") << Mode::Active << Change::OpenSession << QList<int>{R::OpenRole};
    QTest::newRow("operator leaves the department")
        << Mode::Active << Change::DepartmentsChanged << QList<int>{R::DepartmentNameRole};
    // Waiting rows show no department box, so losing a department changes nothing visible.
    QTest::newRow("departments of a waiting row") << Mode::Waiting << Change::DepartmentsChanged << QList<int>{};
    // Only the middle row has text long enough to be cut at these widths, so only its preview is
    // signalled.
    QTest::newRow("preview width") << Mode::Active << Change::PreviewWidth << QList<int>{R::PreviewTextRole};
}

void TestSessionRows::eachChangeSignalsItsRowAndRoles()
{
    QFETCH(Mode, mode);
    QFETCH(Change, change);
    QFETCH(QList<int>, roles);

    const QString longText = QStringLiteral("*Bom dia*, gostaria de saber o prazo de entrega do meu pedido");
    // In the queue the sender is "system" so the preview is markup, as it is for an active
    // customer's text. The change cases then compare like with like.
    const auto target = makeSession(2, mode == Mode::Waiting ? "hold" : "active", 3,
                                    message(mode == Mode::Waiting ? "system" : "costumer", "text", longText));
    m_list->setItems({makeSession(1, "active", 1, message("costumer", "text", "a")), target,
                      makeSession(3, "active", 1, QJsonObject())});
    // The middle session has 1 in the active counter and nothing in the waiting one. The search's
    // status change relies on that difference.
    m_notifications->unseenMessages()->set(2, 1);
    SessionRows rows(*m_registry);
    rows.setMode(mode);
    // Narrow enough to cut the long text, so a later width change alters it.
    rows.setPreviewWidth(160);
    rows.setSessions(m_list);
    readAll(rows);
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy layout(&rows, &QAbstractItemModel::layoutChanged);

    switch (change) {
    case Change::NewLastMessageText:
        target->setLastMessage(Message::fromJson(message("costumer", "text", "*Outro* texto", "4", kNextDay)));
        break;
    case Change::NewLastMessagePicture:
        target->setLastMessage(Message::fromJson(message("costumer", "image", "", "4", kNextDay)));
        break;
    case Change::LastMessageDeleted: target->lastMessage()->setStatus("5"); break;
    case Change::LastMessageEdited: target->lastMessage()->setMessage("*Bom dia*"); break;
    case Change::LastMessageTime:
        target->lastMessage()->setCreatedAt(QDateTime::fromString(kNextDay, Qt::ISODateWithMs));
        break;
    // In the search, "hold" moves the row to the queue's rules. Elsewhere "ended" leaves only the
    // status text to change.
    case Change::Status: target->setStatus(mode == Mode::Search ? "hold" : "ended"); break;
    case Change::Pinned: target->setIsFixed(true); break;
    case Change::NewMessages: target->setHasNewMessages(true); break;
    case Change::CostumerName: target->costumer()->setName("Outro Nome"); break;
    case Change::CostumerReplaced:
        // A new customer object changes both name and picture, unlike a rename of the current one.
        target->setCostumer(QSharedPointer<Costumer>::create(9, "Outra Pessoa", "5511", "/media/c.png"));
        break;
    case Change::UnseenActive: m_notifications->incrementNotification(2); break;
    case Change::UnseenWaiting: m_notifications->incrementHoldingNotification(2); break;
    case Change::UnseenCleared: m_notifications->unseenMessages()->clear(); break;
    case Change::OpenSession: m_chat->setSession(target); break;
    case Change::DepartmentsChanged:
        m_holding->departments()->removeIf([](const QSharedPointer<Department> &d) { return d->id() == 3; });
        break;
    case Change::PreviewWidth: rows.setPreviewWidth(240); break;
    }

    // Every change must reach the views as dataChanged alone, never as a reset or a layout change.
    QCOMPARE(reset.count(), 0);
    QCOMPARE(layout.count(), 0);
    if (roles.isEmpty()) {
        QCOMPARE(changed.count(), 0);
        return;
    }
    // Counters cleared as a whole tell every row; every other change the changed session's alone.
    const QList<int> expectedRows = change == Change::UnseenCleared ? QList<int>{0, 1, 2} : QList<int>{1};
    QList<int> signalledRows;
    QList<int> signalledRoles;
    // Each signal must cover a single row. Rows are collected in emission order, but roles only
    // from the middle row's signals.
    for (const QList<QVariant> &args : std::as_const(changed)) {
        const auto first = args.at(0).value<QModelIndex>();
        const auto last = args.at(1).value<QModelIndex>();
        QCOMPARE(first.row(), last.row());
        signalledRows << first.row();
        if (first.row() == 1)
            signalledRoles << args.at(2).value<QList<int>>();
    }
    QCOMPARE(signalledRows, expectedRows);
    QCOMPARE(sorted(signalledRoles), sorted(roles));
}

// A waiting row's preview is as wide as its own time and dot leave it: its width, once set,
// cuts its markup rather than the list's width.
void TestSessionRows::waitingRowCutsToItsOwnWidth()
{
    // A system notice in the queue, so its preview is markup that the cut must keep balanced.
    const auto notice = makeSession(1, "hold", 1, message("system", "text", "*Sessão transferida de Vendas*"));
    m_list->setItems({notice});
    SessionRows rows(*m_registry);
    rows.setMode(Mode::Waiting);
    rows.setPreviewWidth(400);
    rows.setSessions(m_list);
    QCOMPARE(role(rows, 0, SessionRows::PreviewTextRole).toString(), "<b>Sessão transferida de Vendas</b>");
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    rows.setRowPreviewWidth(0, 80); // 10 characters
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(2).value<QList<int>>(), QList<int>{SessionRows::PreviewTextRole});
    // Ten characters of text are kept and "..." is added inside the bold tag, so the markup stays
    // closed.
    QCOMPARE(role(rows, 0, SessionRows::PreviewTextRole).toString(), "<b>Sessão tra...</b>");
    rows.setPreviewWidth(480); // the list's width no longer counts for that row
    QCOMPARE(changed.count(), 1);
    rows.setRowPreviewWidth(0, -1); // back to the list's
    // Going back to the list's width is one more signal, and the full text returns.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(role(rows, 0, SessionRows::PreviewTextRole).toString(), "<b>Sessão transferida de Vendas</b>");
}

// The list's changes reach the views as the same rows moving: the re-sort after a message is
// one row's move, its refresh nothing, a replaced session that row's every role.
void TestSessionRows::followsTheListsRows()
{
    const auto a = makeSession(1, "active", 1, QJsonObject());
    const auto b = makeSession(2, "active", 1, QJsonObject());
    const auto c = makeSession(3, "active", 1, QJsonObject());
    const auto d = makeSession(4, "active", 1, QJsonObject());
    m_list->setItems({a, b, c});
    SessionRows rows(*m_registry);
    rows.setSessions(m_list);
    readAll(rows);
    // The current row order, read through the id role as a view would.
    const auto ids = [&rows] {
        QList<qint64> out;
        for (int i = 0; i < rows.rowCount(); ++i)
            out << role(rows, i, SessionRows::SessionIdRole).toLongLong();
        return out;
    };
    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&rows, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy count(&rows, &SessionRows::countChanged);

    // An insert at the top is one rowsInserted starting at row 0, and one countChanged.
    m_list->insert(0, d);
    QCOMPARE(ids(), (QList<qint64>{4, 1, 2, 3}));
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 0);
    QCOMPARE(count.count(), 1);

    // up: row 3 to the top, as after a message
    m_list->moveRow(3, 0);
    QCOMPARE(ids(), (QList<qint64>{3, 4, 1, 2}));
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.at(0).at(1).toInt(), 3); // source row
    // Qt's move destination is the row before which the moved row lands, counted before the move.
    // Moving row 0 of four to the end therefore reports 4, not 3.
    QCOMPARE(moved.at(0).at(4).toInt(), 0); // destination
    // down: row 0 to the end
    m_list->moveRow(0, 3);
    QCOMPARE(ids(), (QList<qint64>{4, 1, 2, 3}));
    QCOMPARE(moved.count(), 2);
    QCOMPARE(moved.at(1).at(1).toInt(), 0);
    QCOMPARE(moved.at(1).at(4).toInt(), 4);
    // a reordering that moves nothing, and the refresh after every sort, say nothing
    m_list->moveRow(2, 2);
    m_list->refresh();
    QCOMPARE(changed.count(), 0);

    // the moved session's row still follows it
    c->setIsFixed(true);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 3);

    // Session 1 at row 1 is replaced by b, which is already at row 2, giving {4, 2, 2, 3}. An
    // empty role list in that signal means every role.
    m_list->replace(1, b);
    QCOMPARE(ids(), (QList<qint64>{4, 2, 2, 3}));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).value<QModelIndex>().row(), 1);
    QVERIFY(changed.at(1).at(2).value<QList<int>>().isEmpty()); // every role
    // a session listed twice: both rows follow it
    b->setHasNewMessages(true);
    // b now fills rows 1 and 2, so one change gives two signals, four in all.
    QCOMPARE(changed.count(), 4);

    // Removing the top row (d) is one rowsRemoved at row 0, with no reset.
    m_list->removeAt(0);
    QCOMPARE(ids(), (QList<qint64>{2, 2, 3}));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 0);
    QCOMPARE(reset.count(), 0);

    // new contents, and a new order that moves more than one session, are resets
    m_list->setItems({a, b, c});
    QCOMPARE(ids(), (QList<qint64>{1, 2, 3}));
    QCOMPARE(reset.count(), 1);
    m_list->sort([](const QSharedPointer<Session> &x, const QSharedPointer<Session> &y) { return x->id() > y->id(); });
    QCOMPARE(ids(), (QList<qint64>{3, 2, 1}));
    QCOMPARE(reset.count(), 2);
    QCOMPARE(moved.count(), 2);

    // a removed row's session no longer reaches the rows
    changed.clear();
    // d left at the removeAt and is not among the new items, so its change reaches no row.
    d->setIsFixed(true);
    QCOMPARE(changed.count(), 0);
}

QTEST_GUILESS_MAIN(TestSessionRows)
#include "test_session_rows.moc"
