// Suggested rewrites of a draft and the latest published version of the client.

#include "api_util.h"
#include "sandbox.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace {

// Chat shorthand and missing accents, written out. Whole words only, case-insensitive.
const QList<QPair<QString, QString>> kSpelling = {
    {QStringLiteral("vc"), QStringLiteral("você")},       {QStringLiteral("vcs"), QStringLiteral("vocês")},
    {QStringLiteral("voce"), QStringLiteral("você")},     {QStringLiteral("tb"), QStringLiteral("também")},
    {QStringLiteral("tbm"), QStringLiteral("também")},    {QStringLiteral("tambem"), QStringLiteral("também")},
    {QStringLiteral("pq"), QStringLiteral("porque")},     {QStringLiteral("q"), QStringLiteral("que")},
    {QStringLiteral("obg"), QStringLiteral("obrigado")},  {QStringLiteral("blz"), QStringLiteral("beleza")},
    {QStringLiteral("msg"), QStringLiteral("mensagem")},  {QStringLiteral("td"), QStringLiteral("tudo")},
    {QStringLiteral("hj"), QStringLiteral("hoje")},       {QStringLiteral("cmg"), QStringLiteral("comigo")},
    {QStringLiteral("nao"), QStringLiteral("não")},       {QStringLiteral("entao"), QStringLiteral("então")},
    {QStringLiteral("amanha"), QStringLiteral("amanhã")}, {QStringLiteral("informacao"), QStringLiteral("informação")},
    {QStringLiteral("ja"), QStringLiteral("já")},         {QStringLiteral("so"), QStringLiteral("só")},
};

// Casual words a formal reply avoids.
const QList<QPair<QString, QString>> kFormal = {
    {QStringLiteral("pra"), QStringLiteral("para")},
    {QStringLiteral("tá"), QStringLiteral("está")},
    {QStringLiteral("beleza"), QStringLiteral("certo")},
    {QStringLiteral("valeu"), QStringLiteral("obrigado")},
    {QStringLiteral("show"), QStringLiteral("ótimo")},
    {QStringLiteral("tranquilo"), QStringLiteral("sem problemas")},
    {QStringLiteral("rapidinho"), QStringLiteral("brevemente")},
};

// Applies the table entries one after another, so each entry works on the output of the ones
// before it. Every whole-word, case-insensitive match is replaced, and a match whose first
// character is a capital gets a capital first letter. For example, "Vc" and "VC" both become
// "Você", since only the first letter is raised.
QString replaceWords(QString text, const QList<QPair<QString, QString>> &table)
{
    for (const auto &[from, to] : table) {
        // The lookbehind and lookahead refuse a word character on either side. With Unicode
        // properties, accented letters count as word characters, so "so" inside "sobre" or "só" is
        // left alone.
        const QRegularExpression re(QStringLiteral("(?<![\\w])%1(?![\\w])").arg(QRegularExpression::escape(from)),
                                    QRegularExpression::CaseInsensitiveOption
                                        | QRegularExpression::UseUnicodePropertiesOption);
        // The result is built from the unmatched spans between matches plus the replacement words.
        // The tail after the last match is appended once the loop ends, and with no match the text
        // comes back unchanged.
        QString out;
        qsizetype last = 0;
        auto it = re.globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            out += text.mid(last, m.capturedStart() - last);
            QString word = to;
            if (m.captured().at(0).isUpper())
                word[0] = word.at(0).toUpper();
            out += word;
            last = m.capturedEnd();
        }
        text = out + text.mid(last);
    }
    return text;
}

// Raises the first letter of the text and the first letter after each '.', '!', '?' or newline.
// Spaces and the markup characters *, _ and ~ do not end the sentence start, so "ok. *sim*"
// becomes "Ok. *Sim*". Any other character ends it without raising anything, so in "1 item" the
// word stays lowercase.
QString capitaliseSentences(const QString &text)
{
    QString out = text;
    bool start = true;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (start && c.isLetter()) {
            out[i] = c.toUpper();
            start = false;
        } else if (c == QLatin1Char('.') || c == QLatin1Char('!') || c == QLatin1Char('?') || c == QLatin1Char('\n')) {
            start = true;
        } else if (!c.isSpace() && c != QLatin1Char('*') && c != QLatin1Char('_') && c != QLatin1Char('~')) {
            start = false;
        }
    }
    return out;
}

// Trims the draft, collapses runs of spaces and tabs, drops spaces before punctuation, adds one
// after punctuation that meets a letter, expands shorthand and capitalises sentences. A text
// ending on a letter or digit gets a full stop. For example, "oi  vc ta bem ?" becomes "Oi você ta
// bem?", with no dot added after the '?'.
QString corrected(const QString &draft)
{
    QString text = draft.trimmed();
    text.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
    text.replace(QRegularExpression(QStringLiteral(" +([,.!?;:])")), QStringLiteral("\\1"));
    // The lookahead [^\W\d_] accepts letters only, so "1,5" and "3.14" get no space. A dot
    // followed by another dot is skipped, so "ok...sim" becomes "ok... sim": only the last dot of
    // the ellipsis gains a space.
    text.replace(QRegularExpression(QStringLiteral("([,!?;:]|\\.(?!\\.))(?=[^\\W\\d_])"),
                                    QRegularExpression::UseUnicodePropertiesOption),
                 QStringLiteral("\\1 "));
    text = capitaliseSentences(replaceWords(text, kSpelling));
    // An empty or blank draft stays empty instead of becoming ".".
    if (!text.isEmpty() && text.back().isLetterOrNumber())
        text += QLatin1Char('.');
    return text;
}

const QRegularExpression &greeting()
{
    // Matches only at the very start of the text, taking the greeting with its trailing
    // punctuation and spaces. \b keeps "oito" from counting as "oi".
    static const QRegularExpression re(QStringLiteral(R"(^(oi|olá|ola|bom dia|boa tarde|boa noite)\b[,!.]*\s*)"),
                                       QRegularExpression::CaseInsensitiveOption
                                           | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// The greeting test runs on the corrected, already capitalised text, and the pattern is
// case-insensitive, so "Bom dia" still counts. The closing sentence is added in every case.
QString friendlier(const QString &draft)
{
    QString text = corrected(draft);
    if (!greeting().match(text).hasMatch())
        text = QStringLiteral("Olá! 😊 ") + text;
    return text + QStringLiteral(" Qualquer dúvida, estou por aqui!");
}

// Formal casual words are swapped only after spelling expansion. So "blz" first becomes "beleza"
// and then "certo". A leading greeting is removed, and the text is capitalised again because the
// removal can leave a lowercase word first. For example, "Oi, tudo certo." becomes "Tudo certo.".
QString formalised(const QString &draft)
{
    QString text = replaceWords(corrected(draft), kFormal);
    text.remove(greeting());
    text = capitaliseSentences(text);
    return QStringLiteral("Prezado(a) cliente,\n\n") + text + QStringLiteral("\n\nAtenciosamente.");
}

// Build numbers the client knows per platform; the desk publishes the Windows build only.
const QStringList kPlatforms = {QStringLiteral("web"),   QStringLiteral("ios"), QStringLiteral("windows"),
                                QStringLiteral("linux"), QStringLiteral("mac"), QStringLiteral("android")};

} // namespace

void registerAssistRoutes(Sandbox &sandbox)
{
    HttpServer &http = sandbox.http();
    using A = HttpServer::Access;

    // Checks run in order: the message must be a string, the context one of three words, and the
    // operator's gpt_permission set. Only then is a blank message answered with an empty object
    // instead of a rewrite.
    http.route("POST", QStringLiteral("/app/suggestion-message"), A::Operator, [&sandbox](HttpRequest &req) {
        const QJsonObject body = api::body(req);
        const QJsonValue message = body.value(QStringLiteral("message"));
        if (!message.isString())
            return api::validation(QStringLiteral("message"), QStringLiteral("The message field must be a string."));
        const QString context = body.value(QStringLiteral("context")).toString();
        if (context != QLatin1String("fix") && context != QLatin1String("friendly")
            && context != QLatin1String("formalize"))
            return api::validation(QStringLiteral("context"),
                                   QStringLiteral("The context must be fix, friendly or formalize."));
        // A record with no "gpt_permission" key counts as false, so suggestions stay off unless
        // the record turns them on.
        if (!sandbox.store().operatorById(req.operatorId)->value(QStringLiteral("gpt_permission")).toBool())
            return HttpReply::error(403, QStringLiteral("Suggestions are not enabled for this operator."));
        // Nothing to reword: the answer carries no "message", which the client reads as "not understood".
        if (message.toString().trimmed().isEmpty())
            return HttpReply::json(QJsonObject{});
        // The untrimmed draft is passed on; each rewrite trims it through corrected.
        const QString draft = message.toString();
        const QString suggestion = context == QLatin1String("fix") ? corrected(draft)
            : context == QLatin1String("friendly")                 ? friendlier(draft)
                                                                   : formalised(draft);
        return HttpReply::json(QJsonObject{{QStringLiteral("message"), suggestion}});
    });

    // Every listed platform passes validation, but only "windows" can get a version. Any other
    // platform, or an empty published version, gets a 404.
    http.route("POST", QStringLiteral("/app/latest-version"), A::Operator, [&sandbox](HttpRequest &req) {
        const QJsonObject body = api::body(req);
        const QString platform = body.value(QStringLiteral("platform")).toString();
        if (!kPlatforms.contains(platform))
            return api::validation(
                QStringLiteral("platform"),
                QStringLiteral("The platform must be one of %1.").arg(kPlatforms.join(QStringLiteral(", "))));
        QJsonObject version = sandbox.store().latestVersion();
        if (platform != QLatin1String("windows") || version.isEmpty())
            return HttpReply::error(404, QStringLiteral("No version is published for %1.").arg(platform));
        // A link given as a path points at this sandbox, wherever it listens.
        const QString link = version.value(QStringLiteral("download_link")).toString();
        // A link such as "/downloads/app.exe" becomes baseUrl() plus that path, while an absolute
        // link is sent unchanged.
        if (link.startsWith(QLatin1Char('/')))
            version.insert(QStringLiteral("download_link"), sandbox.baseUrl() + link);
        return HttpReply::json(version);
    });
}
