// The open conversation: loading it, sending text, files, places and contacts, the lists its
// dialogs show, and the session actions (transfer, hold, end, address book).

#include "api_util.h"
#include "conversation_media.h"
#include "conversation_util.h"
#include "sandbox.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

using conv::Access;

// Adds "success": true to the given fields and overwrites any "success" key already there.
QJsonObject ok(QJsonObject extra = {})
{
    extra.insert(QStringLiteral("success"), true);
    return extra;
}

// Image captions, documents and locations keep their message content as this compact JSON text
// inside a string field.
QString compact(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// An optional text key: absent and null give a null value, anything but a text refuses.
QJsonValue optionalText(const QJsonObject &body, const QString &key)
{
    // A present key that is neither null nor a string, such as a number, is refused under that
    // key's name.
    const QJsonValue v = body.value(key);
    if (v.isUndefined() || v.isNull())
        return QJsonValue();
    if (!v.isString())
        api::refuse(key, QStringLiteral("The %1 field must be a text.").arg(key));
    return v;
}

// A multipart upload: the text fields become a JSON object so the same readers check them.
HttpReply attach(Sandbox &sandbox, HttpRequest &req, const QString &kind)
{
    // Only the first part named "file" is the upload; a later "file" part is treated like any
    // other field. Each other part's trimmed text becomes an integer when it parses as one, so a
    // "session" part of "42" reaches conv::session as the number 42, as a JSON body would give it.
    const QList<MultipartPart> parts = req.multipart();
    const MultipartPart *file = nullptr;
    QJsonObject fields;
    for (const MultipartPart &p : parts) {
        if (p.name == QLatin1String("file") && !file) {
            file = &p;
            continue;
        }
        const QString text = QString::fromUtf8(p.data).trimmed();
        bool isNumber = false;
        const qint64 n = text.toLongLong(&isNumber);
        fields.insert(p.name, isNumber ? QJsonValue(n) : QJsonValue(text));
    }
    // A missing or empty file is refused before the session or the quoted message is looked at.
    if (!file || file->data.isEmpty())
        return api::validation(QStringLiteral("file"),
                               QStringLiteral("A multipart body with a non-empty file part is required."));
    // The session must be one of the caller's own active sessions (Access::OwnActive). The quoted
    // value is checked against that session.
    const qint64 sessionId = conv::session(sandbox, req, fields, "session", Access::OwnActive);
    const qint64 quotedId = conv::quoted(sandbox.store(), sessionId, fields.value(QStringLiteral("quoted")));
    // The file is written under the data directory before the message exists, and its URL is then
    // built from the stored name.
    const QString stored = media::store(sandbox.options().dataDir, kind, *file);
    const QString url = media::url(sandbox, stored);

    conv::NewMessage m;
    m.hasMedia = true;
    m.quotedId = quotedId;
    // The content depends on the kind. Audio stores the bare URL, and an image stores the bare URL
    // unless it has a caption, in which case it stores {"url","caption"}. Anything else stores
    // {"title","url"}.
    if (kind == QLatin1String("audio")) {
        m.type = kind;
        m.content = url;
    } else if (kind == QLatin1String("image")) {
        m.type = kind;
        const QString caption = fields.value(QStringLiteral("caption")).toString();
        m.content =
            caption.isEmpty() ? url : compact({{QStringLiteral("url"), url}, {QStringLiteral("caption"), caption}});
    } else {
        // The client shows these endings as a video; storing them so keeps a reload like the echo.
        const QString name = file->fileName;
        // The ending test is case-sensitive, so "clip.MP4" is stored as a document.
        const bool video = name.endsWith(QLatin1String(".mp4")) || name.endsWith(QLatin1String(".mov"))
            || name.endsWith(QLatin1String(".webm"));
        m.type = video ? QStringLiteral("video") : QStringLiteral("document");
        QString title = media::title(name);
        // When media::title yields nothing for the uploaded name, the stored file name is used as
        // the title.
        if (title.isEmpty())
            title = stored;
        m.content = compact({{QStringLiteral("title"), title}, {QStringLiteral("url"), url}});
    }
    const QJsonObject sent = conv::sendOperatorMessage(sandbox, sessionId, req.operatorId, m);

    // Every kind answers with the new id and the URL under "message". Images also carry the
    // message token, and all but audio carry the timestamps.
    QJsonObject answer{{QStringLiteral("id"), sent.value(QStringLiteral("id"))}, {QStringLiteral("message"), url}};
    if (kind == QLatin1String("image"))
        answer.insert(QStringLiteral("token"), sent.value(QStringLiteral("token")));
    if (kind != QLatin1String("audio")) {
        answer.insert(QStringLiteral("created_at"), sent.value(QStringLiteral("created_at")));
        answer.insert(QStringLiteral("updated_at"), sent.value(QStringLiteral("updated_at")));
    }
    return HttpReply::json(ok(answer));
}

// A place or an address-book contact: the server builds the content from the record's id.
HttpReply sendRecord(Sandbox &sandbox, HttpRequest &req, const QString &kind)
{
    // Checks run in order: the session first, then the record id, then the quoted message. Only
    // after those does a missing location or contact give a 404.
    const QJsonObject body = api::body(req);
    const qint64 sessionId = conv::session(sandbox, req, body, "session", Access::OwnActive);
    const qint64 recordId = api::integer(body, kind == QLatin1String("location") ? "location" : "contact");
    const qint64 quotedId = conv::quoted(sandbox.store(), sessionId, body.value(QStringLiteral("quoted")));

    conv::NewMessage m;
    m.type = kind;
    m.quotedId = quotedId;
    if (kind == QLatin1String("location")) {
        const auto place = sandbox.store().locationById(recordId);
        if (!place)
            return conv::fail(404, QStringLiteral("Location not found"));
        const QJsonValue lat = place->value(QStringLiteral("latitude"));
        const QJsonValue lng = place->value(QStringLiteral("longitude"));
        // A place with no url gets a map link from its coordinates. For example, latitude -23.5
        // and longitude -46.6 give "...?mlat=-23.5&mlon=-46.6".
        QString link = place->value(QStringLiteral("url")).toString();
        if (link.isEmpty())
            link = QStringLiteral("https://www.openstreetmap.org/?mlat=%1&mlon=%2")
                       .arg(lat.toVariant().toString(), lng.toVariant().toString());
        m.content = compact({{QStringLiteral("latitude"), lat},
                             {QStringLiteral("longitude"), lng},
                             {QStringLiteral("clientUrl"), link},
                             {QStringLiteral("message"), place->value(QStringLiteral("message")).toString()}});
        // Besides the content string, the message carries the place's id, name and message as a
        // separate location object.
        m.location = QJsonObject{{QStringLiteral("id"), recordId},
                                 {QStringLiteral("name"), place->value(QStringLiteral("name"))},
                                 {QStringLiteral("message"), place->value(QStringLiteral("message"))}};
    } else {
        if (!sandbox.store().contactById(recordId))
            return conv::fail(404, QStringLiteral("Contact not found"));
        // A contact message's content is only the contact id as text, such as "12".
        m.content = QString::number(recordId);
    }
    const QJsonObject sent = conv::sendOperatorMessage(sandbox, sessionId, req.operatorId, m);
    return HttpReply::json(ok({{QStringLiteral("message"), sent}}));
}

// Renders, through operatorJson, each stored operator the predicate keeps, in the store's order.
QJsonArray operatorsWhere(const Store &store, const std::function<bool(const QJsonObject &)> &keep)
{
    QJsonArray out;
    for (const QJsonObject &o : store.operators())
        if (keep(o))
            out.append(store.operatorJson(o.value(QStringLiteral("id")).toInteger()));
    return out;
}

} // namespace

void registerConversationRoutes(Sandbox &sandbox)
{
    HttpServer &http = sandbox.http();
    using A = HttpServer::Access;

    // Any session the caller may see can be opened. Only its own operator clears has_new_messages,
    // so a colleague looking at a waiting session leaves it marked unread.
    http.route("POST", QStringLiteral("/app/operator/session"), A::Operator, [&sandbox](HttpRequest &req) {
        const QJsonObject body = api::body(req);
        const qint64 id = conv::session(sandbox, req, body, "id", Access::Visible);
        // Opening one's own conversation reads it.
        QJsonObject &s = sandbox.store().session(id);
        if (s.value(QStringLiteral("operator_id")).toInteger() == req.operatorId)
            s.insert(QStringLiteral("has_new_messages"), false);
        return HttpReply::json(sandbox.store().renderSession(id, true));
    });

    // The message must be a non-blank string, but the text is sent untrimmed. The answer carries
    // only the new message's id.
    http.route("POST", QStringLiteral("/app/message/text"), A::Operator, [&sandbox](HttpRequest &req) {
        const QJsonObject body = api::body(req);
        const qint64 sessionId = conv::session(sandbox, req, body, "session", Access::OwnActive);
        const QJsonValue text = body.value(QStringLiteral("message"));
        if (!text.isString() || text.toString().trimmed().isEmpty())
            return api::validation(QStringLiteral("message"),
                                   QStringLiteral("The message field must be a non-empty text."));
        const qint64 quotedId = conv::quoted(sandbox.store(), sessionId, body.value(QStringLiteral("quoted")));
        const QJsonObject sent = conv::sendOperatorText(sandbox, sessionId, req.operatorId, text.toString(), quotedId);
        return HttpReply::json(ok({{QStringLiteral("id"), sent.value(QStringLiteral("id"))}}));
    });

    // Each kind gets its own route /app/attach/<kind>. The kind is captured by value, so each
    // handler keeps the kind it was registered with.
    for (const QString &kind : {QStringLiteral("image"), QStringLiteral("audio"), QStringLiteral("document")})
        http.route("POST", QStringLiteral("/app/attach/") + kind, A::Operator,
                   [&sandbox, kind](HttpRequest &req) { return attach(sandbox, req, kind); });
    for (const QString &kind : {QStringLiteral("location"), QStringLiteral("contact")})
        http.route("POST", QStringLiteral("/app/attach/") + kind, A::Operator,
                   [&sandbox, kind](HttpRequest &req) { return sendRecord(sandbox, req, kind); });

    http.route("GET", QStringLiteral("/app/operator/get-locations"), A::Operator,
               [&sandbox](HttpRequest &) { return HttpReply::json(sandbox.store().locations()); });
    // Every operator but the caller.
    http.route("GET", QStringLiteral("/app/operator/get-operators"), A::Operator, [&sandbox](HttpRequest &req) {
        return HttpReply::json(operatorsWhere(sandbox.store(), [&req](const QJsonObject &o) {
            return o.value(QStringLiteral("id")).toInteger() != req.operatorId;
        }));
    });
    // Every operator of the company, the caller included: the scheduled messages name their
    // authors from it, and any operator may have written one.
    http.route("GET", QStringLiteral("/app/operator/get-operators-manager"), A::Operator, [&sandbox](HttpRequest &) {
        return HttpReply::json(operatorsWhere(sandbox.store(), [](const QJsonObject &) { return true; }));
    });

    // Only the operator of an active session may transfer it. Naming oneself gives a 422 before
    // the receiver is looked up, and an unknown receiver gives a 404.
    http.route("POST", QStringLiteral("/app/operator/transfer-session"), A::Operator, [&sandbox](HttpRequest &req) {
        const QJsonObject body = api::body(req);
        const qint64 sessionId = conv::session(sandbox, req, body, "session", Access::OwnActive);
        const qint64 receiver = api::integer(body, "operator");
        if (receiver == req.operatorId)
            return conv::fail(422, QStringLiteral("A session cannot be transferred to its own operator"));
        Store &store = sandbox.store();
        if (!store.operatorById(receiver))
            return conv::fail(404, QStringLiteral("Operator not found"));
        conv::transferSession(sandbox, sessionId, receiver);
        return HttpReply::json(ok());
    });

    http.route("POST", QStringLiteral("/app/operator/put-on-hold"), A::Operator, [&sandbox](HttpRequest &req) {
        const QJsonObject body = api::body(req);
        const qint64 sessionId = conv::session(sandbox, req, body, "session", Access::OwnActive);
        Store &store = sandbox.store();
        QJsonObject &s = store.session(sessionId);
        const qint64 departmentId = s.value(QStringLiteral("department_id")).toInteger();
        // A department_id of 0, or none at all since toInteger() gives 0, means there is no queue,
        // so the session cannot be held.
        if (departmentId == 0)
            return conv::fail(422, QStringLiteral("A session without a department has no queue to wait in"));
        // The session becomes "hold", loses its operator and its is_fixed flag, and gets a new
        // updated_at. The rendered payload is built after these changes, so both events carry the
        // session in its waiting state.
        s.insert(QStringLiteral("status"), QStringLiteral("hold"));
        s.insert(QStringLiteral("operator_id"), QJsonValue());
        s.insert(QStringLiteral("is_fixed"), false);
        s.insert(QStringLiteral("updated_at"), Store::now());
        const QJsonObject payload{{QStringLiteral("session"), store.renderSession(sessionId)}};
        // The department event takes it out of every active list that hears it and queues it; the
        // giver may not serve that department, so its own channel is told as well.
        sandbox.emitEvent(QStringLiteral("department.%1").arg(departmentId), QStringLiteral("NewHoldingSessionEvent"),
                          payload);
        sandbox.emitEvent(QStringLiteral("user.%1").arg(req.operatorId),
                          QStringLiteral("NotifySessionWasTransferredEvent"), payload);
        return HttpReply::json(ok());
    });

    // Any visible session, a waiting one included, can be ended. Only its status and updated_at
    // change, and the operator stays as it was, before the event goes to the company channel.
    http.route("POST", QStringLiteral("/app/operator/end-session"), A::Operator, [&sandbox](HttpRequest &req) {
        const QJsonObject body = api::body(req);
        // A waiting session can be ended from its header too.
        const qint64 sessionId = conv::session(sandbox, req, body, "session", Access::Visible);
        Store &store = sandbox.store();
        QJsonObject &s = store.session(sessionId);
        s.insert(QStringLiteral("status"), QStringLiteral("finished"));
        s.insert(QStringLiteral("updated_at"), Store::now());
        sandbox.emitEvent(conv::companyChannel(store), QStringLiteral("EndSessionEvent"),
                          QJsonObject{{QStringLiteral("session"), store.renderSession(sessionId)}});
        return HttpReply::json(ok());
    });

    // The name and token must be non-blank strings, while nickname and additional_data are
    // optional texts stored as null when absent. The token is also stored as phone_number.
    http.route("POST", QStringLiteral("/app/operator/add-contact"), A::Operator, [&sandbox](HttpRequest &req) {
        const QJsonObject body = api::body(req);
        const QJsonValue name = body.value(QStringLiteral("name"));
        const QJsonValue token = body.value(QStringLiteral("token"));
        if (!name.isString() || name.toString().trimmed().isEmpty())
            return api::validation(QStringLiteral("name"), QStringLiteral("The name field is required."));
        if (!token.isString() || token.toString().trimmed().isEmpty())
            return api::validation(QStringLiteral("token"), QStringLiteral("The token field is required."));
        const QJsonValue nickname = optionalText(body, QStringLiteral("nickname"));
        const QJsonValue notes = optionalText(body, QStringLiteral("additional_data"));
        Store &store = sandbox.store();
        qint64 id = 0;
        // One pass both refuses a token already in the book and finds the highest id. The
        // comparison is exact, so tokens that differ only in spacing count as different.
        for (const QJsonValue &c : store.contacts()) {
            const QJsonObject contact = c.toObject();
            if (contact.value(QStringLiteral("token")).toString() == token.toString())
                return conv::fail(422, QStringLiteral("This number is already in the address book"));
            id = std::max(id, contact.value(QStringLiteral("id")).toInteger());
        }
        const QString now = Store::now();
        // The new id is the highest existing id plus one. With ids 3 and 9 the contact gets 10,
        // and an empty book gives 1.
        store.addContact({{QStringLiteral("id"), id + 1},
                          {QStringLiteral("company_id"), store.companyId()},
                          {QStringLiteral("name"), name},
                          {QStringLiteral("nickname"), nickname},
                          {QStringLiteral("token"), token},
                          {QStringLiteral("phone_number"), token},
                          {QStringLiteral("additional_data"), notes},
                          {QStringLiteral("status"), QStringLiteral("unknown")},
                          {QStringLiteral("created_at"), now},
                          {QStringLiteral("updated_at"), now}});
        // Every stored session whose customer has this token, whatever its status, is marked
        // isContact true.
        for (const qint64 sid : store.sessionIds()) {
            QJsonObject &s = store.session(sid);
            if (s.value(QStringLiteral("costumer")).toObject().value(QStringLiteral("token")).toString()
                == token.toString())
                s.insert(QStringLiteral("isContact"), true);
        }
        return HttpReply::json(ok());
    });

    // An absent, null or empty search returns every template. Otherwise a template is kept when
    // its trigger or its message contains the search text, ignoring case.
    http.route("POST", QStringLiteral("/app/operator/message-templates"), A::Operator, [&sandbox](HttpRequest &req) {
        const QJsonObject body = api::body(req);
        const QString needle = optionalText(body, QStringLiteral("search")).toString();
        QJsonArray out;
        for (const QJsonValue &t : sandbox.store().templates()) {
            const QJsonObject o = t.toObject();
            if (needle.isEmpty() || o.value(QStringLiteral("trigger")).toString().contains(needle, Qt::CaseInsensitive)
                || o.value(QStringLiteral("message")).toString().contains(needle, Qt::CaseInsensitive))
                out.append(o);
        }
        return HttpReply::json(out);
    });
}
