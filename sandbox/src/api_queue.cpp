// The operator's active sessions, the department queues and the take.

#include "api_util.h"
#include "sandbox.h"

#include <QJsonArray>

// Registers three operator routes that read sessions from the store and change them in place.
void registerQueueRoutes(Sandbox &sandbox)
{
    HttpServer &http = sandbox.http();
    using A = HttpServer::Access;

    // Scans every session and keeps those that are active and held by the caller; sessions of
    // other operators and held sessions are left out.
    http.route("GET", QStringLiteral("/app/operator/active-sessions"), A::Operator, [&sandbox](HttpRequest &req) {
        Store &store = sandbox.store();
        QJsonArray out;
        for (const qint64 id : store.sessionIds()) {
            const QJsonObject s = store.session(id);
            if (s.value(QStringLiteral("status")).toString() == QLatin1String("active")
                && s.value(QStringLiteral("operator_id")).toInteger() == req.operatorId)
                out.append(store.renderSession(id));
        }
        return HttpReply::json(out);
    });

    // A department appears only if the caller serves it. When it does, it is listed even with an
    // empty "sessions" array.
    http.route("GET", QStringLiteral("/app/operator/holding-sessions"), A::Operator, [&sandbox](HttpRequest &req) {
        Store &store = sandbox.store();
        QJsonArray out;
        for (const QJsonValue &d : store.departments()) {
            const qint64 departmentId = d.toObject().value(QStringLiteral("id")).toInteger();
            if (!store.servesDepartment(req.operatorId, departmentId))
                continue;
            QJsonArray sessions;
            // Every department served causes a full pass over all sessions, so the cost grows with
            // departments times sessions.
            for (const qint64 id : store.sessionIds()) {
                const QJsonObject s = store.session(id);
                if (s.value(QStringLiteral("status")).toString() == QLatin1String("hold")
                    && s.value(QStringLiteral("department_id")).toInteger() == departmentId)
                    sessions.append(store.renderSession(id));
            }
            QJsonObject department = d.toObject();
            department.insert(QStringLiteral("sessions"), sessions);
            out.append(department);
        }
        return HttpReply::json(out);
    });

    http.route("POST", QStringLiteral("/app/operator/init-session"), A::Operator, [&sandbox](HttpRequest &req) {
        const QJsonObject body = api::body(req);
        const qint64 id = api::integer(body, "session");
        Store &store = sandbox.store();
        // Unlike the 403 replies below, this one also carries a message.
        if (!store.hasSession(id))
            return HttpReply::json(QJsonObject{{QStringLiteral("success"), false},
                                               {QStringLiteral("message"), QStringLiteral("Session not found")}},
                                   404);
        // A reference to the stored session, so the inserts below change the store directly.
        QJsonObject &session = store.session(id);
        const qint64 departmentId = session.value(QStringLiteral("department_id")).toInteger();
        // Only a held session can be taken. Once one operator takes it, its status is "active", so
        // a second operator trying the same take gets 403.
        if (session.value(QStringLiteral("status")).toString() != QLatin1String("hold"))
            return HttpReply::json(QJsonObject{{QStringLiteral("success"), false}}, 403);
        // An operator who does not serve the session's department is refused with the same bare
        // 403 as for a session that is not held.
        if (!store.servesDepartment(req.operatorId, departmentId))
            return HttpReply::json(QJsonObject{{QStringLiteral("success"), false}}, 403);
        // Status, operator and updated_at change together, which moves the session from the
        // department queue to the caller's active list.
        session.insert(QStringLiteral("status"), QStringLiteral("active"));
        session.insert(QStringLiteral("operator_id"), req.operatorId);
        session.insert(QStringLiteral("updated_at"), Store::now());
        // The session is rendered after the changes, so both events show it as active and held by
        // the caller.
        const QJsonObject rendered = store.renderSession(id);
        sandbox.emitEvent(QStringLiteral("company.%1").arg(store.companyId()), QStringLiteral("NewActiveSession"),
                          QJsonObject{{QStringLiteral("session"), rendered}});
        // The department channel is told that the wait has ended for this session.
        sandbox.emitEvent(QStringLiteral("department.%1").arg(departmentId),
                          QStringLiteral("FinishHoldingSessionEvent"),
                          QJsonObject{{QStringLiteral("session"), rendered}});
        return HttpReply::json(QJsonObject{{QStringLiteral("success"), true}});
    });
}
