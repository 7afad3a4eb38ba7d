// The address-book search, starting a conversation with any number, and fetching a customer.

#include "api_util.h"
#include "conversation_util.h"
#include "sandbox.h"
#include "sim_desk.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace {

// Lower case without accents, so "joao" finds "João" the way operators type.
QString folded(const QString &text)
{
    // Decomposing to form D splits an accented letter into its base letter and a separate
    // non-spacing mark, so dropping the marks and lowering the rest turns "João" into "joao".
    QString out;
    for (const QChar c : text.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing)
            out += c.toLower();
    return out;
}

// The needle arrives already folded, so name and nickname are folded the same way before the
// substring test; token and phone_number are compared only as digit strings, against the digits of
// the search.
bool contactMatches(const QJsonObject &contact, const QString &needle, const QString &needleDigits)
{
    // An empty search matches every contact, so the route then returns the whole address book.
    if (needle.isEmpty())
        return true;
    for (const char *key : {"name", "nickname"})
        if (folded(contact.value(QLatin1String(key)).toString()).contains(needle))
            return true;
    // needleDigits is empty whenever the search has a letter or fewer than two digits, so such
    // searches match by name or nickname only.
    if (needleDigits.isEmpty())
        return false;
    for (const char *key : {"token", "phone_number"})
        if (desk::digitsOf(contact.value(QLatin1String(key)).toString()).contains(needleDigits))
            return true;
    return false;
}

// Linear scan of the store's channels that returns the first one whose id equals the given id, or
// nullopt when none does.
std::optional<QJsonObject> channelById(const Store &store, qint64 id)
{
    for (const QJsonValue &v : store.channels())
        if (v.toObject().value(QStringLiteral("id")).toInteger() == id)
            return v.toObject();
    return std::nullopt;
}

} // namespace

// Each lambda captures the sandbox by reference, so the sandbox has to outlive the HTTP server's
// routes.
void registerDirectoryRoutes(Sandbox &sandbox)
{
    HttpServer &http = sandbox.http();
    using A = HttpServer::Access;

    http.route(
        "POST", QStringLiteral("/app/start-conversation/contact/filter"), A::Operator, [&sandbox](HttpRequest &req) {
            const QJsonObject body = api::body(req);
            const QJsonValue search = body.value(QStringLiteral("search"));
            // An absent or null search is accepted and reads as an empty string, which lists every
            // contact; only a value of another JSON type is refused.
            if (!search.isString() && !search.isNull() && !search.isUndefined())
                return api::validation(QStringLiteral("search"), QStringLiteral("The search field must be a string."));
            // The search is trimmed and folded exactly like the contact names it is compared with,
            // so case and accents do not matter.
            const QString needle = folded(search.toString().trimmed());
            // A name like "Ana 2" must not turn into a phone search for "2".
            const QString needleDigits =
                desk::digitsOf(needle).size() >= 2 && !needle.contains(QRegularExpression(QStringLiteral("[a-z]")))
                ? desk::digitsOf(needle)
                : QString();
            // Matches keep the store's contact order, and nothing limits how many are returned.
            QJsonArray data;
            for (const QJsonValue &v : sandbox.store().contacts())
                if (contactMatches(v.toObject(), needle, needleDigits))
                    data.append(v);
            // The array is always wrapped under "data", even when nothing matched.
            return HttpReply::json(QJsonObject{{QStringLiteral("data"), data}});
        });

    http.route("POST", QStringLiteral("/app/start-conversation"), A::Operator, [&sandbox](HttpRequest &req) {
        const QJsonObject body = api::body(req);
        const qint64 channelId = api::integer(body, "channel");
        Store &store = sandbox.store();
        // The checks run in a fixed order: unknown channel, then a malformed phone, then the
        // operator's permission. A request with several faults reports only the first.
        if (!channelById(store, channelId))
            return api::validation(QStringLiteral("channel"), QStringLiteral("The selected channel is invalid."));
        const QJsonValue phoneValue = body.value(QStringLiteral("phone"));
        // The phone is not cleaned up: it must already equal its own digitsOf form and be 10 to 15
        // characters long. A 13-digit "5511987654321" passes, while a 9-digit number or any
        // formatted input is refused.
        const QString phone = phoneValue.toString();
        // E.164: at most 15 digits with the country code; fewer than 10 cannot be a mobile number.
        if (!phoneValue.isString() || phone.size() < 10 || phone.size() > 15 || desk::digitsOf(phone) != phone)
            return api::validation(QStringLiteral("phone"),
                                   QStringLiteral("The phone must be 10 to 15 digits, country code first."));
        const QJsonObject op = *store.operatorById(req.operatorId);
        // The operator's can_start flag decides whether starting is allowed; a missing or
        // non-boolean flag counts as false.
        if (!op.value(QStringLiteral("can_start")).toBool())
            return HttpReply::error(403, QStringLiteral("This operator may not start conversations."));

        const conv::Started started = conv::startConversation(sandbox, req.operatorId, channelId, phone);
        // startConversation returning session 0 is read as the customer already being held by
        // another operator, and becomes a 409.
        if (started.session == 0)
            return HttpReply::error(409, QStringLiteral("This customer is already being served by another operator."));
        return HttpReply::json(store.renderSession(started.session, true));
    });

    http.route("POST", QStringLiteral("/app/costumer"), A::Operator, [&sandbox](HttpRequest &req) {
        const QJsonObject body = api::body(req);
        const qint64 id = api::integer(body, "id");
        // The customer object is returned as the desk lookup gives it; an unknown id gives 404.
        const auto costumer = desk::costumerById(sandbox.store(), id);
        if (!costumer)
            return HttpReply::error(404, QStringLiteral("Customer not found"));
        return HttpReply::json(*costumer);
    });
}
