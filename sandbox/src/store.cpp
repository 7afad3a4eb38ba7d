/*
 * Holds the sandbox desk's state in memory. load() reads desk.json, sessions.json and an optional
 * schedules.json, swapping in placeholder values in the raw text before parsing. Sessions are
 * split as they are inserted: the session object is kept without its messages, and the messages go
 * into a per-session list stamped with the session id. Counters in m_nextIds are raised to the
 * highest ids loaded, so nextId() hands out ids past them. The render functions rebuild API-shaped
 * JSON from these pieces on every call, resolving tag ids and quoted messages.
 */
#include "store.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>

namespace {

// Returns the parsed document or nullopt. On either failure a message naming the path is written
// through error, which is dereferenced without a check.
std::optional<QJsonDocument> readJson(const QString &path, QString *error, const QHash<QString, QString> &placeholders)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return std::nullopt;
    }
    QByteArray text = f.readAll();
    // Replacement works on the raw bytes, so a placeholder can sit anywhere, inside a JSON string
    // or as a bare value. Every "{{KEY}}" occurrence of every key is replaced.
    for (auto it = placeholders.cbegin(); it != placeholders.cend(); ++it)
        text.replace("{{" + it.key().toUtf8() + "}}", it.value().toUtf8());
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
    // The reported offset counts bytes of the substituted text, so it drifts from the file
    // position when a value is longer or shorter than its placeholder.
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("%1: %2 at offset %3").arg(path, parseError.errorString()).arg(parseError.offset);
        return std::nullopt;
    }
    return doc;
}

// A missing or non-numeric "id" reads as 0.
qint64 idOf(const QJsonObject &o)
{
    return o.value(QStringLiteral("id")).toInteger();
}

// Linear scan that returns the first match. Non-object entries read as empty objects with id 0, so
// looking up 0 can match them.
std::optional<QJsonObject> findById(const QJsonArray &array, qint64 id)
{
    for (const QJsonValue &v : array)
        if (idOf(v.toObject()) == id)
            return v.toObject();
    return std::nullopt;
}

// The session with its "repeat" messages written out.
QJsonObject withRepeats(QJsonObject session)
{
    QJsonArray messages = session.value(QStringLiteral("messages")).toArray();
    for (qsizetype i = 0; i < messages.size(); ++i) {
        QJsonObject m = messages.at(i).toObject();
        // take() drops "repeat" only from the local copy. Messages skipped below are never written
        // back, so they keep the key.
        const qint64 length = m.take(QStringLiteral("repeat")).toInteger();
        const QString unit = m.value(QStringLiteral("message")).toString();
        if (length <= 0 || unit.isEmpty())
            continue;
        // For example, "ab" with repeat 5 gives 5/2+1 = 3 copies, "ababab", and left(5) trims that
        // to "ababa". The +1 ensures there are at least length characters before trimming.
        m.insert(QStringLiteral("message"), unit.repeated(length / unit.size() + 1).left(length));
        messages.replace(i, m);
    }
    session.insert(QStringLiteral("messages"), messages);
    return session;
}

} // namespace

bool Store::load(const QString &fixturesDir, QString *error, const QHash<QString, QString> &placeholders)
{
    *this = Store();
    const QDir dir(fixturesDir);
    const auto desk = readJson(dir.filePath(QStringLiteral("desk.json")), error, placeholders);
    if (!desk)
        return false;
    const auto sessions = readJson(dir.filePath(QStringLiteral("sessions.json")), error, placeholders);
    if (!sessions)
        return false;
    std::optional<QJsonDocument> schedules;
    // An absent schedules.json leaves m_schedules empty, but one that is present and unreadable
    // fails the whole load.
    if (QFile::exists(dir.filePath(QStringLiteral("schedules.json")))) {
        schedules = readJson(dir.filePath(QStringLiteral("schedules.json")), error, placeholders);
        if (!schedules)
            return false;
    }

    const QJsonObject d = desk->object();
    m_password = d.value(QStringLiteral("password")).toString();
    m_company = d.value(QStringLiteral("company")).toObject();
    // Operators are keyed by id, so with duplicate ids the last entry wins.
    for (const QJsonValue &v : d.value(QStringLiteral("operators")).toArray())
        m_operators.insert(idOf(v.toObject()), v.toObject());
    m_channels = d.value(QStringLiteral("channels")).toArray();
    m_departments = d.value(QStringLiteral("departments")).toArray();
    m_tags = d.value(QStringLiteral("tags")).toArray();
    m_contacts = d.value(QStringLiteral("contacts")).toArray();
    m_locations = d.value(QStringLiteral("locations")).toArray();
    m_templates = d.value(QStringLiteral("templates")).toArray();
    m_latestVersion = d.value(QStringLiteral("latest_version")).toObject();
    // When this check fails, no sessions have been inserted yet.
    if (m_password.isEmpty() || m_operators.isEmpty() || m_company.isEmpty()) {
        *error = QStringLiteral("desk.json needs a password, a company and operators");
        return false;
    }
    // Repeats are expanded before insertion, so the stored messages already hold the full text.
    for (const QJsonValue &v : sessions->array())
        insertSession(withRepeats(v.toObject()));
    if (schedules)
        m_schedules = schedules->array();
    return true;
}

std::optional<QJsonObject> Store::operatorById(qint64 id) const
{
    const auto it = m_operators.constFind(id);
    if (it == m_operators.cend())
        return std::nullopt;
    return *it;
}

std::optional<QJsonObject> Store::operatorByEmail(const QString &email) const
{
    // The match ignores case. With several matches, the lowest operator id wins, because QMap
    // iterates in key order.
    for (const QJsonObject &o : m_operators)
        if (o.value(QStringLiteral("email")).toString().compare(email, Qt::CaseInsensitive) == 0)
            return o;
    return std::nullopt;
}

QString Store::issueToken(qint64 operatorId)
{
    // The shape of the tokens the real back-end issues: "<id>|<40 random characters>".
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString random;
    // sizeof(alphabet) - 1 leaves out the terminating null, giving 62 choices per character.
    for (int i = 0; i < 40; ++i)
        random += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]);
    // The "token" counter starts at 0 after load(), so the first token issued is "1|" followed by
    // the random part.
    const QString token = QStringLiteral("%1|%2").arg(nextId(QStringLiteral("token"))).arg(random);
    m_tokens.insert(token, operatorId);
    return token;
}

bool Store::servesDepartment(qint64 operatorId, qint64 departmentId) const
{
    const auto op = operatorById(operatorId);
    // An unknown operator serves no department.
    if (!op)
        return false;
    for (const QJsonValue &v : op->value(QStringLiteral("departments")).toArray())
        if (v.toInteger() == departmentId)
            return true;
    return false;
}

QJsonObject Store::userJson(qint64 operatorId) const
{
    // For an unknown id this is an empty object. The photo fields then fall back to empty strings
    // and the flags to false, while name, email and hash_slug are copied as stored.
    const QJsonObject o = m_operators.value(operatorId);
    return {{QStringLiteral("id"), operatorId},
            {QStringLiteral("company_id"), companyId()},
            {QStringLiteral("name"), o.value(QStringLiteral("name"))},
            {QStringLiteral("email"), o.value(QStringLiteral("email"))},
            {QStringLiteral("profile_photo_path"), o.value(QStringLiteral("profile_photo_path")).toString()},
            {QStringLiteral("profile_photo_url"), o.value(QStringLiteral("profile_photo_url")).toString()},
            {QStringLiteral("hash_slug"), o.value(QStringLiteral("hash_slug"))},
            {QStringLiteral("can_add_as_contact"), o.value(QStringLiteral("can_add_as_contact")).toBool()},
            {QStringLiteral("can_start"), o.value(QStringLiteral("can_start")).toBool()}};
}

QJsonObject Store::operatorJson(qint64 operatorId) const
{
    const QJsonObject o = m_operators.value(operatorId);
    return {{QStringLiteral("id"), operatorId},
            {QStringLiteral("name"), o.value(QStringLiteral("name"))},
            {QStringLiteral("is_online"), o.value(QStringLiteral("is_online")).toBool()},
            {QStringLiteral("profile_photo_url"), o.value(QStringLiteral("profile_photo_url")).toString()},
            {QStringLiteral("hash_slug"), o.value(QStringLiteral("hash_slug"))}};
}

std::optional<QJsonObject> Store::tagById(qint64 id) const
{
    return findById(m_tags, id);
}

std::optional<QJsonObject> Store::contactById(qint64 id) const
{
    return findById(m_contacts, id);
}

std::optional<QJsonObject> Store::locationById(qint64 id) const
{
    return findById(m_locations, id);
}

void Store::insertSession(const QJsonObject &session)
{
    QJsonObject s = session;
    const qint64 id = idOf(s);
    QList<QJsonObject> messages;
    // take() removes the messages from the stored session object. Each message is kept in
    // m_messages with its session's id added.
    for (const QJsonValue &v : s.take(QStringLiteral("messages")).toArray()) {
        QJsonObject m = v.toObject();
        m.insert(QStringLiteral("chat_session_id"), id);
        messages.append(m);
        // Counters only grow. For example, loading messages 7 and 12 makes the next
        // nextId("message") return 13.
        m_nextIds[QStringLiteral("message")] = std::max(m_nextIds.value(QStringLiteral("message")), idOf(m));
    }
    m_nextIds[QStringLiteral("session")] = std::max(m_nextIds.value(QStringLiteral("session")), id);
    m_nextIds[QStringLiteral("costumer")] =
        std::max(m_nextIds.value(QStringLiteral("costumer")), idOf(s.value(QStringLiteral("costumer")).toObject()));
    // An existing session with the same id is replaced together with its messages.
    m_sessions.insert(id, s);
    m_messages.insert(id, messages);
}

void Store::removeSession(qint64 id)
{
    m_sessions.remove(id);
    m_messages.remove(id);
}

// Scans every session's list. The pointer points into the stored list, so edits made through it
// change the store. sessionId is optional and written only on a match.
QJsonObject *Store::findMessage(qint64 messageId, qint64 *sessionId)
{
    for (auto it = m_messages.begin(); it != m_messages.end(); ++it) {
        for (QJsonObject &m : it.value()) {
            if (idOf(m) == messageId) {
                if (sessionId)
                    *sessionId = it.key();
                return &m;
            }
        }
    }
    return nullptr;
}

QJsonObject Store::renderMessage(const QJsonObject &message, qint64 sessionId, int depth) const
{
    QJsonObject m = message;
    // take() strips the internal key from the output. A value of 0, or no key at all, means no
    // quote.
    const qint64 quoted = m.take(QStringLiteral("quoted_id")).toInteger();
    QJsonValue replyTo;
    // Starting from depth 0, quotes are resolved at depths 0, 1 and 2, so at most three nested
    // reply_to levels appear; this also stops messages that quote each other. Only the same
    // session is searched. If several messages match, the last one wins, and if none match,
    // reply_to is null.
    if (quoted != 0 && depth < 3) {
        for (const QJsonObject &other : m_messages.value(sessionId))
            if (idOf(other) == quoted)
                replyTo = renderMessage(other, sessionId, depth + 1);
    }
    m.insert(QStringLiteral("reply_to"), replyTo);
    m.insert(QStringLiteral("chat_session_id"), sessionId);
    return m;
}

QJsonObject Store::renderSession(qint64 id, bool withMessages) const
{
    QJsonObject s = m_sessions.value(id);
    QJsonArray tagObjects;
    // Tag ids with no matching tag are dropped silently.
    for (const QJsonValue &t : s.value(QStringLiteral("tags")).toArray())
        if (const auto tag = tagById(t.toInteger()))
            tagObjects.append(*tag);
    s.insert(QStringLiteral("tags"), tagObjects);
    const QJsonObject costumer = s.value(QStringLiteral("costumer")).toObject();
    s.insert(QStringLiteral("costumer_id"), idOf(costumer));
    s.insert(QStringLiteral("company_id"), companyId());
    s.insert(QStringLiteral("conversation_id"), id);
    // These keys are fixed, whatever the fixture holds.
    s.insert(QStringLiteral("device"), QStringLiteral("whatsapp"));
    s.insert(QStringLiteral("nps_recommends"), QJsonValue());
    s.insert(QStringLiteral("nps_grade"), QJsonValue());
    s.insert(QStringLiteral("variables"), QJsonValue());
    const QList<QJsonObject> messages = m_messages.value(id);
    if (!messages.isEmpty()) {
        // "Last" means last in list order, not the latest created_at.
        const QJsonObject last = renderMessage(messages.last(), id);
        s.insert(QStringLiteral("last_message"), last);
        s.insert(QStringLiteral("last_message_date"), last.value(QStringLiteral("created_at")));
    } else {
        s.insert(QStringLiteral("last_message"), QJsonValue());
        // A session without messages takes its own created_at as its last message date.
        s.insert(QStringLiteral("last_message_date"), s.value(QStringLiteral("created_at")));
    }
    if (withMessages) {
        QJsonArray all;
        for (const QJsonObject &m : messages)
            all.append(renderMessage(m, id));
        s.insert(QStringLiteral("messages"), all);
    }
    return s;
}

qint64 Store::nextId(const QString &kind)
{
    // A kind never seen before starts at 0, so its first id is 1.
    return ++m_nextIds[kind];
}

QString Store::now()
{
    // "zzz" gives milliseconds and the literal "000" pads them to six fractional digits, for
    // example ".123000Z".
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz000Z"));
}
