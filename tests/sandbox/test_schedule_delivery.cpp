// Scheduled messages going out at their time: into which session, with which events, once; and
// the edits, deletions, resets and broken records that must keep one from going out.

#include "conversation_fixture.h"
#include "sim_desk.h"

namespace {

// The company channel where message and session events are announced.
const QString kCompany = QStringLiteral("company.3");

// The local time without a zone, as the client's record writes it.
QString localText(const QDateTime &t)
{
    // A time in another zone is first shifted to local, then written without a zone, as the
    // client's record does.
    return t.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// A substring match, so the marker is still found behind the author prefix that delivery adds to
// the text.
bool carries(const QJsonObject &message, const QString &marker)
{
    return message.value(QStringLiteral("message")).toString().contains(marker);
}

} // namespace

// Every test starts a fresh sandbox in init and drops it in cleanup; messages are found by a
// marker text, not by id.
class ScheduleDeliveryTest : public QObject, protected ConversationFixture
{
    Q_OBJECT

    int m_made = 0;

    // Schedules a text for `at` as operator 7 and returns the record's id (0 on failure).
    qint64 schedule(const QString &phone, const QDateTime &at, const QString &text, qint64 transferTo = 0)
    {
        // Creates the record as operator 7 on channel 1; a transferTo of 0 sends a null operator.
        // Returns data.id on 201, or 0 on any other status.
        const Reply r = post(QStringLiteral("/app/schedule-messages/create"),
                             {{"id", 0},
                              {"session_id", QJsonValue()},
                              {"user_id", 7},
                              {"message", text},
                              {"scheduled_at", localText(at)},
                              {"status", "pending"},
                              {"message_type", "text"},
                              {"costumer_token", phone},
                              {"channel_id", 1},
                              {"contact_id", QJsonValue()},
                              {"transferred_operator_id", transferTo ? QJsonValue(transferTo) : QJsonValue()}});
        return r.status == 201
            ? r.object().value(QStringLiteral("data")).toObject().value(QStringLiteral("id")).toInteger()
            : 0;
    }

    // The counter is never reset, so markers stay unique across every test and row of one run.
    QString marker() { return QStringLiteral("agendada-%1").arg(++m_made); }

    // The stored messages carrying the marker, with their sessions.
    QList<QPair<qint64, QJsonObject>> delivered(const QString &marker)
    {
        // Reads the store directly rather than through the routes; every match is returned, so a
        // double send shows as a size above 1.
        QList<QPair<qint64, QJsonObject>> out;
        Store &store = m_sandbox->store();
        for (const qint64 session : store.sessionIds())
            for (const QJsonObject &m : store.messages(session))
                if (carries(m, marker))
                    out.append({session, m});
        return out;
    }

    // Lists through the HTTP route with the current token.
    QJsonArray schedules()
    {
        return get(QStringLiteral("/app/schedule-messages/get")).object().value(QStringLiteral("data")).toArray();
    }

    // Empty object when no listed record has the id.
    QJsonObject record(qint64 id)
    {
        for (const QJsonValue &v : schedules())
            if (v.toObject().value(QStringLiteral("id")).toInteger() == id)
                return v.toObject();
        return {};
    }

    // Counts the listener's events with that name whose data pass match.
    static int count(const Listener *l, const QString &name, const std::function<bool(const QJsonObject &)> &match)
    {
        int n = 0;
        for (const Event &e : l->named(name))
            n += match(e.data) ? 1 : 0;
        return n;
    }

private slots:
    void init() { start(20); }

    // Listeners first, then the sandbox, then the data, so the next init starts from nothing.
    void cleanup()
    {
        m_listeners.clear();
        m_sandbox.reset();
        m_data.reset();
    }

    // session is the customer's session the message must land in; 0 means a new one, found by its
    // phone digits.
    void deliveredOnce_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<qint64>("transferTo"); // 0: none
        QTest::addColumn<qint64>("session");    // the customer's session it must land in; 0: a new one
        QTest::addColumn<qint64>("owner");      // the session's operator afterwards
        QTest::addColumn<bool>("opened");       // NewActiveSession announced before the message
        QTest::newRow("active with the author") << "5511987654321" << qint64(0) << qint64(101) << qint64(7) << false;
        // Session 102 belongs to operator 8; the message still goes in under author 7, and 8 keeps
        // the session.
        QTest::newRow("active with another operator")
            << "5511900000002" << qint64(0) << qint64(102) << qint64(8) << false;
        // The phone is written with punctuation; the new session's token is compared by digits.
        QTest::newRow("no session: one is opened")
            << "+55 11 95555-4444" << qint64(0) << qint64(0) << qint64(7) << true;
        // Session 103 is waiting, and delivery makes it active for the author, so it is announced
        // as newly active.
        QTest::newRow("waiting: taken from the queue")
            << "5511900000003" << qint64(0) << qint64(103) << qint64(7) << true;
        QTest::newRow("transferred after sending") << "5511987654321" << qint64(8) << qint64(101) << qint64(8) << false;
        QTest::newRow("opened, then transferred") << "5511955554444" << qint64(9) << qint64(0) << qint64(9) << true;
    }
    void deliveredOnce()
    {
        QFETCH(QString, phone);
        QFETCH(qint64, transferTo);
        QFETCH(qint64, session);
        QFETCH(qint64, owner);
        QFETCH(bool, opened);
        // user.7 is needed for the notice that the author's session was transferred.
        Listener *company = listen({kCompany, QStringLiteral("user.7")});
        QVERIFY(company);
        // The receiver listens with its own token on its own channel; it is made only when there
        // is a transfer.
        Listener *receiver =
            transferTo ? listen({QStringLiteral("user.%1").arg(transferTo)}, tokenFor(transferTo)) : nullptr;
        QVERIFY(!transferTo || receiver);
        // Snapshot taken before sending, to prove that a "new" session did not exist yet.
        const QList<qint64> before = m_sandbox->store().sessionIds();

        const QString text = marker();
        // Two seconds ahead, so the scheduler sends it while the test waits in await.
        const qint64 id = schedule(phone, QDateTime::currentDateTime().addSecs(2), text, transferTo);
        QVERIFY(id > 0);
        const auto isOurs = [&text](const QJsonObject &d) {
            return carries(d.value(QStringLiteral("message")).toObject(), text);
        };
        const auto announced = company->await(kCompany, QStringLiteral("NewMessageEvent"), isOurs);
        QVERIFY2(announced, "the scheduled message was never announced");

        // One message, in the expected session, written by the record's author as the send route writes it.
        const auto found = delivered(text);
        // Exactly one stored copy: neither lost nor doubled.
        QCOMPARE(found.size(), 1);
        const qint64 landed = found.first().first;
        if (session != 0) {
            QCOMPARE(landed, session);
        } else {
            QVERIFY(!before.contains(landed));
            // Digits only, since the phone may have been written with spaces, a plus sign and a
            // dash.
            QCOMPARE(desk::digitsOf(m_sandbox->store()
                                        .session(landed)
                                        .value(QStringLiteral("costumer"))
                                        .toObject()
                                        .value(QStringLiteral("token"))
                                        .toString()),
                     desk::digitsOf(phone));
        }
        const QJsonObject message = announced->data.value(QStringLiteral("message")).toObject();
        // The announced message is the stored one.
        QCOMPARE(message.value(QStringLiteral("id")).toInteger(),
                 found.first().second.value(QStringLiteral("id")).toInteger());
        QCOMPARE(message.value(QStringLiteral("chat_session_id")).toInteger(), landed);
        QCOMPARE(message.value(QStringLiteral("from")).toString(), QStringLiteral("user"));
        QCOMPARE(message.value(QStringLiteral("user_id")).toInteger(), 7);
        // The stored text gets the author's name in bold before it, as the send route writes it.
        QCOMPARE(message.value(QStringLiteral("message")).toString(), QStringLiteral("<b>Ana Souza</b>: ") + text);
        QCOMPARE(m_sandbox->store().session(landed).value(QStringLiteral("status")).toString(),
                 QStringLiteral("active"));

        const auto isLanded = [landed](const QJsonObject &d) {
            return d.value(QStringLiteral("session")).toObject().value(QStringLiteral("id")).toInteger() == landed;
        };
        if (opened) {
            // The session reaches the desk before its first message does.
            QVERIFY(company->await(kCompany, QStringLiteral("NewActiveSession"), isLanded));
            // Scan for the first index of each event; -1 means not seen.
            qsizetype openedAt = -1, sentAt = -1;
            for (qsizetype i = 0; i < company->events.size(); ++i) {
                const Event &e = company->events.at(i);
                if (openedAt < 0 && e.name == QLatin1String("NewActiveSession") && isLanded(e.data))
                    openedAt = i;
                if (sentAt < 0 && e.name == QLatin1String("NewMessageEvent") && isOurs(e.data))
                    sentAt = i;
            }
            // If the message event was never seen, sentAt stays -1 and the check fails as well.
            QVERIFY(openedAt >= 0 && openedAt < sentAt);
        }
        if (transferTo) {
            // The receiver hears the transfer on its channel, and the author hears that the
            // session left on user.7.
            QVERIFY(receiver->await(QStringLiteral("user.%1").arg(transferTo), QStringLiteral("TransferSessionEvent"),
                                    isLanded));
            QVERIFY(
                company->await(QStringLiteral("user.7"), QStringLiteral("NotifySessionWasTransferredEvent"), isLanded));
        }
        bool listed = false;
        // The owner's own token is used, so the list is that operator's.
        for (const QJsonValue &s : get(QStringLiteral("/app/operator/active-sessions"), tokenFor(owner)).array())
            listed = listed || s.toObject().value(QStringLiteral("id")).toInteger() == landed;
        QVERIFY2(listed, "the session is not in its operator's active list");

        const QJsonObject sent = record(id);
        QCOMPARE(sent.value(QStringLiteral("status")).toString(), QStringLiteral("sent"));

        // Once: a timer firing again, or late, sends nothing more; nor does time passing.
        m_sandbox->scheduled().run();
        // Waits for a status update with "4" for this message id before counting, giving the run
        // time to act.
        QVERIFY(company->await(kCompany, QStringLiteral("MessageStatusUpdateEvent"), [&message](const QJsonObject &d) {
            const QJsonObject m = d.value(QStringLiteral("chatMessage")).toObject();
            return m.value(QStringLiteral("id")) == message.value(QStringLiteral("id"))
                && m.value(QStringLiteral("status")) == QLatin1String("4");
        }));
        // A further second in which a late send would still show.
        QTest::qWait(1000);
        QCOMPARE(delivered(text).size(), 1);
        QCOMPARE(count(company, QStringLiteral("NewMessageEvent"), isOurs), 1);
        // A sent record is not moved to a new time.
        QCOMPARE(record(id).value(QStringLiteral("scheduled_at")), sent.value(QStringLiteral("scheduled_at")));
    }

    // A record that something happens to before its time, beside one that goes out a second
    // later: once that one is out, the first's time has passed too.
    void keptFromGoingOut_data()
    {
        // Which change is made to the first record before its time.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("laterAtNewTime"); // an edit: it goes out at the new time instead
        QTest::addColumn<QString>("logged");      // a warning that names the broken record, or ""
        QTest::newRow("edited to later") << "edit" << true << "";
        QTest::newRow("deleted") << "delete" << false << "";
        QTest::newRow("desk reset") << "reset" << false << "";
        // Channel 99 is written straight into the store, past the routes' checks.
        QTest::newRow("channel gone") << "channel" << false << "its channel is gone";
        QTest::newRow("author gone") << "author" << false << "its author is no operator";
    }
    // Each row must leave the first record unsent at its time; a broken record must also stay
    // pending and log its reason.
    void keptFromGoingOut()
    {
        QFETCH(QString, change);
        QFETCH(bool, laterAtNewTime);
        QFETCH(QString, logged);
        Listener *company = listen({kCompany});
        QVERIFY(company);
        const QString text = marker();
        // The witness goes a second after this, so once it is out this record's time has passed
        // too.
        const QDateTime first = QDateTime::currentDateTime().addSecs(2);
        const qint64 id = schedule(QStringLiteral("5511987654321"), first, text);
        QVERIFY(id > 0);
        QDateTime moved;
        if (change == QLatin1String("edit")) {
            // Three seconds after the first time, two seconds after the witness.
            moved = first.addSecs(3);
            // The edit sends only four keys; the text is kept, so the marker still finds it.
            const Reply r = post(QStringLiteral("/app/schedule-messages/edit/%1").arg(id),
                                 {{"message", text},
                                  {"scheduled_at", localText(moved)},
                                  {"costumer_token", "5511987654321"},
                                  {"channel_id", 1}});
            QCOMPARE(r.status, 200);
        } else if (change == QLatin1String("delete")) {
            // The body's id must match the path's.
            QCOMPARE(call("DELETE", QStringLiteral("/app/schedule-messages/delete/%1").arg(id),
                          QJsonDocument(QJsonObject{{"id", id}}).toJson())
                         .status,
                     200);
        } else if (change == QLatin1String("reset")) {
            QCOMPARE(post(QStringLiteral("/__sandbox/reset"), {}).status, 200);
            m_token = tokenFor(7); // the reset desk forgot the logins
        } else {
            // Records the routes would refuse, as a desk's files can hold them.
            for (qsizetype i = 0; i < m_sandbox->store().schedules().size(); ++i) {
                // Every record is written back; only the one with this id gets the broken value.
                QJsonObject r = m_sandbox->store().schedules().at(i).toObject();
                if (r.value(QStringLiteral("id")).toInteger() == id)
                    r.insert(change == QLatin1String("channel") ? QStringLiteral("channel_id")
                                                                : QStringLiteral("user_id"),
                             99);
                m_sandbox->store().schedules()[i] = r;
            }
            // Expects a warning starting "scheduled message <id> not sent (" and the row's reason;
            // QtTest fails the test if that warning never comes.
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("scheduled message %1 not sent \\(%2")
                                                        .arg(id)
                                                        .arg(QRegularExpression::escape(logged))));
        }

        const QString witnessText = marker();
        // Another customer's record, a second after the first one's time.
        QVERIFY(schedule(QStringLiteral("5511900000002"), first.addSecs(1), witnessText) > 0);
        QVERIFY(company->await(kCompany, QStringLiteral("NewMessageEvent"), [&witnessText](const QJsonObject &d) {
            return carries(d.value(QStringLiteral("message")).toObject(), witnessText);
        }));
        // By now the first time has passed, so any copy would have been sent.
        QVERIFY2(delivered(text).isEmpty(), "went out at its old time, or at all");

        if (laterAtNewTime) {
            // An edited record must still go out, at its new time.
            QVERIFY(company->await(kCompany, QStringLiteral("NewMessageEvent"), [&text](const QJsonObject &d) {
                return carries(d.value(QStringLiteral("message")).toObject(), text);
            }));
            const auto found = delivered(text);
            QCOMPARE(found.size(), 1);
            // created_at of the stored message must not come before the edited time.
            const QDateTime at = QDateTime::fromString(
                found.first().second.value(QStringLiteral("created_at")).toString(), Qt::ISODateWithMs);
            QVERIFY2(at >= moved, "went out before its new time");
            QCOMPARE(record(id).value(QStringLiteral("status")).toString(), QStringLiteral("sent"));
        } else if (!logged.isEmpty()) {
            // A broken record is neither sent nor removed; it stays pending.
            QCOMPARE(record(id).value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
        } else {
            // Ids start again after a reset, so the record is looked for by its text.
            for (const QJsonValue &v : schedules())
                QVERIFY(!carries(v.toObject(), text));
        }
    }
};

QTEST_MAIN(ScheduleDeliveryTest)
#include "test_schedule_delivery.moc"
