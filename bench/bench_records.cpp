// Decoding large server answers into records, against the raw JSON parse of the same bytes,
// and the heap a text message record keeps.

#include "bench_support.h"
#include "models/message.h"
#include "models/session.h"
#include "utils/json_reader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

namespace {

// Fixed seed, so every run draws the same word sequence and the generated answers have the same
// shape from run to run.
QRandomGenerator rng(20241216);

// Joins n words from the nine-entry pool with single spaces; the pool mixes accented words and *,
// _ markers, so decoded text is not plain ASCII. Each call advances the shared generator.
QString words(int n)
{
    static const QStringList pool = {
        QStringLiteral("olá"),     QStringLiteral("pedido"),     QStringLiteral("*entrega*"),
        QStringLiteral("amanhã"),  QStringLiteral("_obrigado_"), QStringLiteral("boleto"),
        QStringLiteral("segunda"), QStringLiteral("via"),        QStringLiteral("cartão")};
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << pool.at(rng.bounded(pool.size()));
    return out.join(QLatin1Char(' '));
}

// ISO time of now minus secondsAgo; ISODateWithMs ends in milliseconds and Z, and the replace
// widens that to six fractional digits, so ".123Z" becomes ".123000Z". The values follow the wall
// clock, so the byte count is fixed but the dates are not.
QString stamp(qint64 secondsAgo)
{
    return QDateTime::currentDateTimeUtc()
        .addSecs(-secondsAgo)
        .toString(Qt::ISODateWithMs)
        .replace(QStringLiteral("Z"), QStringLiteral("000Z"));
}

// Builds one server message whose shape is chosen by kind, which drives the type, sender, edit
// flag, status and reactions, so a run of consecutive kinds covers every variant.
QJsonObject message(qint64 id, qint64 sessionId, int kind)
{
    static const char *const types[] = {"text",     "text",     "text",  "image", "audio",
                                        "document", "location", "vcard", "link",  "sticker"};
    // kind % 10 picks the type, so three in ten are text; kind 13 gives index 3, "image".
    const QString type = QString::fromLatin1(types[kind % 10]);
    QString content;
    // audio and sticker both fall to the last branch and carry a bare URL; image, document,
    // location and link carry JSON encoded inside the string, and vcard carries multi-line text.
    if (type == QLatin1String("text"))
        content = words(12);
    else if (type == QLatin1String("image"))
        content = QStringLiteral(R"({"url":"https://cdn.example.com/m/%1.jpg","caption":"%2"})").arg(id).arg(words(3));
    else if (type == QLatin1String("document"))
        content = QStringLiteral(R"({"title":"nota-%1.pdf","url":"https://cdn.example.com/d/%1.pdf"})").arg(id);
    else if (type == QLatin1String("location"))
        content =
            QStringLiteral(R"({"latitude":-23.5,"longitude":-46.6,"clientUrl":"Av. Paulista, 1000","message":""})");
    else if (type == QLatin1String("vcard"))
        content =
            QStringLiteral("BEGIN:VCARD\nVERSION:3.0\nFN:Maria %1\nTEL;type=CELL:+5511987654321\nEND:VCARD").arg(id);
    else if (type == QLatin1String("link"))
        content = QStringLiteral(R"({"message":"veja","url":"https://example.com/p/%1"})").arg(id);
    else
        content = QStringLiteral("https://cdn.example.com/a/%1.bin").arg(id);
    // Odd kinds come from "user" with user_id 7 and a null costumer_id, even kinds from "costumer"
    // with costumer_id sessionId + 1000; is_edited is 1 when kind % 7 is 0, and status is kind % 5
    // as a string. Dates lie id * 13 seconds back, so id 500001 is about 75 days old.
    QJsonObject m{{QStringLiteral("id"), id},
                  {QStringLiteral("chat_session_id"), sessionId},
                  {QStringLiteral("token"), QStringLiteral("wamid.HBgM%1").arg(id * 7919)},
                  {QStringLiteral("from"), kind % 2 ? QStringLiteral("user") : QStringLiteral("costumer")},
                  {QStringLiteral("type"), type},
                  {QStringLiteral("has_media"), type == QLatin1String("text") ? 0 : 1},
                  {QStringLiteral("is_forwarded"), 0},
                  {QStringLiteral("is_status"), 0},
                  {QStringLiteral("is_starred"), 0},
                  {QStringLiteral("is_edited"), kind % 7 == 0 ? 1 : 0},
                  {QStringLiteral("broadcast"), 0},
                  {QStringLiteral("message"), content},
                  {QStringLiteral("status"), QString::number(kind % 5)},
                  {QStringLiteral("created_at"), stamp(id * 13)},
                  {QStringLiteral("updated_at"), stamp(id * 13)},
                  {QStringLiteral("costumer_id"), kind % 2 ? QJsonValue() : QJsonValue(sessionId + 1000)},
                  {QStringLiteral("user_id"), kind % 2 ? QJsonValue(7) : QJsonValue()},
                  {QStringLiteral("human_date"), QStringLiteral("há 2 horas")}};
    // Only kinds whose status is "0" get one reaction, so kinds 0 and 5 do and kind 3 does not.
    if (kind % 5 == 0) {
        QJsonArray reactions;
        reactions.append(QJsonObject{{QStringLiteral("id"), id * 3},
                                     {QStringLiteral("chat_message_id"), id},
                                     {QStringLiteral("customer_id"), sessionId + 1000},
                                     {QStringLiteral("token"), QStringLiteral("c-%1").arg(id)},
                                     {QStringLiteral("reaction"), QStringLiteral("👍")}});
        m.insert(QStringLiteral("reactions"), reactions);
    }
    return m;
}

// A tag whose dates lie id days back, at 86400 seconds per day.
QJsonObject tag(int id)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("text"), QStringLiteral("Etiqueta %1").arg(id)},
            {QStringLiteral("text_color"), QStringLiteral("#1E1B4B")},
            {QStringLiteral("background_color"), QStringLiteral("#F3F4F6")},
            {QStringLiteral("company_id"), 3},
            {QStringLiteral("created_at"), stamp(86400 * id)},
            {QStringLiteral("updated_at"), stamp(86400 * id)}};
}

// One active-list entry: three tags with ids id % 10 to id % 10 + 2, so tags repeat across
// sessions; five messages with ids id*100 to id*100+4 and kinds id to id+4; and a last message
// whose reply_to nests a kind-0 message. For id 7: messages 700 to 704 with kinds 7 to 11, and
// last message 799 quoting 798.
QJsonObject session(qint64 id)
{
    QJsonArray tags;
    for (int t = 0; t < 3; ++t)
        tags.append(tag(static_cast<int>(id % 10) + t));
    QJsonArray messages;
    for (int k = 0; k < 5; ++k)
        messages.append(message(id * 100 + k, id, static_cast<int>(id + k)));
    QJsonObject last = message(id * 100 + 99, id, static_cast<int>(id));
    last.insert(QStringLiteral("reply_to"), message(id * 100 + 98, id, 0));
    return {{QStringLiteral("id"), id},
            {QStringLiteral("costumer"),
             QJsonObject{{QStringLiteral("id"), id + 1000},
                         {QStringLiteral("name"), QStringLiteral("Cliente %1 %2").arg(id).arg(words(2))},
                         {QStringLiteral("token"), QStringLiteral("55119%1").arg(80000000 + id)},
                         {QStringLiteral("profile_picture"), QStringLiteral("/storage/avatars/%1.jpg").arg(id)},
                         {QStringLiteral("email"), QStringLiteral("cliente%1@example.com").arg(id)},
                         {QStringLiteral("created_at"), stamp(id * 1000)}}},
            {QStringLiteral("company_id"), 3},
            {QStringLiteral("channel_id"), 1},
            {QStringLiteral("department_id"), id % 4 + 1},
            {QStringLiteral("conversation_id"), id * 2},
            {QStringLiteral("device"), QStringLiteral("whatsapp")},
            {QStringLiteral("nps_recommends"), QJsonValue()},
            {QStringLiteral("nps_grade"), QJsonValue()},
            {QStringLiteral("status"), QStringLiteral("active")},
            {QStringLiteral("has_new_messages"), id % 3 == 0},
            {QStringLiteral("variables"), QStringLiteral(R"({"origem":"site","campanha":"natal"})")},
            {QStringLiteral("created_at"), stamp(id * 500)},
            {QStringLiteral("updated_at"), stamp(id * 400)},
            {QStringLiteral("last_message_date"), stamp(id * 13)},
            {QStringLiteral("last_message"), last},
            {QStringLiteral("isContact"), id % 2 == 0},
            {QStringLiteral("gpt_permission"), true},
            {QStringLiteral("is_fixed"), id % 50 == 0},
            {QStringLiteral("tags"), tags},
            {QStringLiteral("messages"), messages}};
}

// Raw parse: QJsonDocument alone. Full decode: the client's path from the same bytes to records.
double decodeRatio(const char *name, const QByteArray &bytes, const std::function<void(const QByteArray &)> &decode)
{
    // The raw parse aborts when the bytes are not a top-level array, so a malformed answer stops
    // the bench instead of timing a failed parse.
    const double parse = bench::medianMs(5, [&] {
        const QJsonDocument doc = QJsonDocument::fromJson(bytes);
        if (!doc.isArray())
            std::abort();
    });
    // Both timings go through bench::medianMs with the same count of 5 runs, so the ratio compares
    // like with like.
    const double full = bench::medianMs(5, [&] { decode(bytes); });
    std::printf("# %s: %.1f MB, raw parse %.1f ms, full decode %.1f ms\n", name, bytes.size() / 1e6, parse, full);
    // Above 1 means decoding costs more than the bare parse; 30 ms against 20 ms gives 1.5.
    return full / parse;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    // 2000 sessions, each with six messages plus one quoted, serialised compactly so the size
    // printed is exactly what gets parsed.
    QJsonArray sessions;
    for (int i = 1; i <= 2000; ++i)
        sessions.append(session(i));
    const QByteArray activeAnswer = QJsonDocument(sessions).toJson(QJsonDocument::Compact);

    // 10000 messages of session 42 with ids 500001 to 510000 and kinds 1 to 10000, so every type,
    // sender and reaction case appears many times.
    QJsonArray history;
    for (int i = 1; i <= 10000; ++i)
        history.append(message(500000 + i, 42, i));
    const QByteArray historyAnswer = QJsonDocument(history).toJson(QJsonDocument::Compact);

    // The lambda aborts unless all 2000 records come back, so a decoder that drops entries cannot
    // pass with a good ratio.
    const double sessionsRatio = decodeRatio("active sessions", activeAnswer, [](const QByteArray &bytes) {
        const JsonDocument doc = JsonDocument::parse(bytes);
        const auto read = readJsonList<Session>(doc.array("sessions"));
        if (read.size() != 2000)
            std::abort();
    });
    // Passes while the full decode takes at most twice the raw parse.
    bench::report("records.decode_vs_parse", sessionsRatio, "x", "<=", 2.0);

    const double messagesRatio = decodeRatio("session of 10000 messages", historyAnswer, [](const QByteArray &bytes) {
        const JsonDocument doc = JsonDocument::parse(bytes);
        const auto messages = readJsonList<Message>(doc.array("messages"));
        if (messages.size() != 10000)
            std::abort();
    });
    // Same limit for the message history: at most twice the raw parse.
    bench::report("records.messages_decode_vs_parse", messagesRatio, "x", "<=", 2.0);

    // Heap kept by one text message of 60 characters, the parsed JSON excluded.
    constexpr int count = 20000;
    QJsonArray texts;
    for (int i = 0; i < count; ++i) {
        // Kind 0 is already text from "costumer"; the message is replaced by 60 copies of one
        // letter cycling a to z, and the reaction kind 0 carries is removed, so every record holds
        // the same size of text and no nested array.
        QJsonObject m = message(900000 + i, 42, 0);
        m.insert(QStringLiteral("type"), QStringLiteral("text"));
        m.insert(QStringLiteral("message"), QString(60, QLatin1Char('a' + i % 26)));
        m.remove(QStringLiteral("reactions"));
        texts.append(m);
    }
    // Parsed before the first heap reading, so the document's own memory stays out of the
    // difference.
    const JsonDocument textDoc = JsonDocument::parse(QJsonDocument(texts).toJson(QJsonDocument::Compact));
    const JsonArrayView textArray = textDoc.array("texts");
    QList<QSharedPointer<Message>> kept;
    // Reserved before the reading, so growth of the list itself does not enter the difference.
    kept.reserve(count);
    // after minus before, over count, is the heap one kept record holds; 20,480,000 bytes for
    // 20000 records is 1024 bytes each, exactly at the limit.
    const size_t before = bench::heapInUse();
    for (const JsonValueView v : textArray)
        kept.append(Message::fromJson(v.toObject()));
    const size_t after = bench::heapInUse();
    bench::report("records.text_message_heap", static_cast<double>(after - before) / count, "bytes", "<=", 1024);
    return 0;
}
