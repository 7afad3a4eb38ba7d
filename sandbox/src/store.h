#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// The desk's state, in memory, seeded from the fixture files:
//   desk.json      {"password", "company", "channels", "operators", "departments", "tags",
//                   "contacts", "locations", "templates", "latest_version"}
//                  operators carry, beside the account keys, "departments" (ids they serve),
//                  "permission" (may use the client), "manager", "gpt_permission", "is_online".
//   sessions.json  [session]: "id", "costumer" {id, name, token, profile_picture},
//                  "department_id", "channel_id", "operator_id" (null while waiting),
//                  "status" ("active" | "hold"), "has_new_messages", "is_fixed", "isContact",
//                  "created_at", "updated_at", "tags" (tag ids), "messages" (message objects;
//                  "quoted_id" names the message a reply quotes; reactions inline).
//   schedules.json [scheduled message]
// A message with "repeat": N has its "message" written again and again up to N characters (the
// megabyte texts of the hostile desk). Every "{{NAME}}" of the placeholders given to load() is
// replaced in the files' text before they are read ({{SANDBOX}}: the sandbox's base URL,
// {{OUTSIDE}}: the outside listener's, {{OUTSIDE_HOST}}: its host and port).
// Sessions and messages are kept as the JSON the API sends, plus the internal keys above; the
// render functions build the answer shapes.
class Store
{
public:
    bool load(const QString &fixturesDir, QString *error, const QHash<QString, QString> &placeholders = {});

    // ---- identity
    QString password() const { return m_password; }
    QJsonObject company() const { return m_company; }
    qint64 companyId() const { return m_company.value(QStringLiteral("id")).toInteger(); }
    QList<QJsonObject> operators() const { return m_operators.values(); }
    std::optional<QJsonObject> operatorById(qint64 id) const;
    std::optional<QJsonObject> operatorByEmail(const QString &email) const;
    QString issueToken(qint64 operatorId);
    qint64 operatorForToken(const QString &token) const { return m_tokens.value(token, 0); }
    void revokeToken(const QString &token) { m_tokens.remove(token); }
    QStringList issuedTokens() const { return m_tokens.keys(); }
    bool servesDepartment(qint64 operatorId, qint64 departmentId) const;
    // The account as "/app/user" answers it.
    QJsonObject userJson(qint64 operatorId) const;
    // An operator as the operator lists answer it.
    QJsonObject operatorJson(qint64 operatorId) const;

    // ---- reference data
    QJsonArray channels() const { return m_channels; }
    QJsonArray departments() const { return m_departments; }
    QJsonArray tags() const { return m_tags; }
    QJsonArray contacts() const { return m_contacts; }
    QJsonArray locations() const { return m_locations; }
    QJsonArray templates() const { return m_templates; }
    QJsonObject latestVersion() const { return m_latestVersion; }
    std::optional<QJsonObject> tagById(qint64 id) const;
    std::optional<QJsonObject> contactById(qint64 id) const;
    std::optional<QJsonObject> locationById(qint64 id) const;
    void addContact(const QJsonObject &contact) { m_contacts.append(contact); }

    // ---- sessions and messages
    QList<qint64> sessionIds() const { return m_sessions.keys(); }
    bool hasSession(qint64 id) const { return m_sessions.contains(id); }
    QJsonObject &session(qint64 id) { return m_sessions[id]; }
    const QJsonObject session(qint64 id) const { return m_sessions.value(id); }
    void insertSession(const QJsonObject &session);
    void removeSession(qint64 id);
    QList<QJsonObject> &messages(qint64 sessionId) { return m_messages[sessionId]; }
    // The message and the session it belongs to; nullptr when unknown.
    QJsonObject *findMessage(qint64 messageId, qint64 *sessionId = nullptr);

    // A session as the lists and the events send it: costumer, tags, last message; with
    // withMessages, every message too.
    QJsonObject renderSession(qint64 id, bool withMessages = false) const;
    // A message with its quote resolved and internal keys removed.
    QJsonObject renderMessage(const QJsonObject &message, qint64 sessionId, int depth = 0) const;

    // ---- scheduled messages
    QJsonArray &schedules() { return m_schedules; }

    qint64 nextId(const QString &kind);
    static QString now(); // ISO 8601 UTC with microseconds, as the server writes dates

private:
    QString m_password;
    QJsonObject m_company;
    QMap<qint64, QJsonObject> m_operators;
    QJsonArray m_channels, m_departments, m_tags, m_contacts, m_locations, m_templates, m_schedules;
    QJsonObject m_latestVersion;
    QMap<qint64, QJsonObject> m_sessions;
    QHash<qint64, QList<QJsonObject>> m_messages;
    QHash<QString, qint64> m_tokens;
    QHash<QString, qint64> m_nextIds;
};
