// The conversation screen with a session of 10,000 messages, against a bare list view of
// 10,000 one-line texts (floor/chat_floor.cpp) measured the same way in the same run:
//  - opening: from making the session the open one (what the controller does once a picked
//    conversation has been fetched) to the first frame painted with the list at its newest
//    message;
//  - the walk to the oldest message, ten rows per step, each step painted;
//  - the peak RSS of the run.
// Each run is a process of its own (this program again with --client, or chat_floor); every
// figure is the median of the runs. Rendering: offscreen, software scene graph, Material,
// America/Sao_Paulo, whatever the caller's environment says.
//
// The client run is the real screen: ChatWidget (header, message list with its delegates and
// day separators, composer) with the registered controllers and the real model, showing
// Message records decoded by the reader the controllers use from the session's JSON answer
// (written by the parent, read from a file by each run, as a fetch would hand it over). The messages'
// media, link pages and the static map point at a zarvi-sandbox on a loopback port, which
// serves its demo media and pages, so pictures, players and previews load as an operator's
// would; the REST calls point at a closed loopback port and fail at once.

#include "bench_sandbox.h"
#include "bench_support.h"
#include "floor/list_walk.h"

#include "app/navigator.h"
#include "app/service_registry.h"
#include "app/settings.h"
#include "controllers/chat_controller.h"
#include "controllers/controllers_setup.h"
#include "models/session.h"
#include "net/api_client.h"
#include "net/secure_store.h"
#include "utils/json_reader.h"

#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlDebuggingEnabler>
#include <QQuickStyle>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

Q_IMPORT_QML_PLUGIN(Zarvi_UiPlugin)

namespace {

constexpr int kMessages = 10000;
constexpr int kDays = 200;
constexpr qint64 kSessionId = 4242;
constexpr qint64 kCostumerId = 9001;
constexpr int kDefaultRuns = 5;

// --- the conversation's data

const char *const kEmphasis[] = {
    "Olá, *bom dia*! Tudo _bem_ por aí?",
    "O pedido *#%1* saiu para entrega hoje; ~ontem~ não deu por causa da chuva.",
    "Pode confirmar o _endereço_ de entrega, por favor? *Rua das Flores, 120*, apto 31.",
    "Quero ~cancelar~ *manter* o pedido, só trocar a cor para _azul_.",
    "*Resumo do atendimento*\n_Produto:_ fone Zarvi Pro\n_Situação:_ ~aguardando~ *em trânsito*\nPrazo: até "
    "sexta-feira.",
    "Consegui resolver por aqui, *muito obrigado* pela _paciência_ 😊",
    "Vou verificar com o setor de *logística* e já te retorno em _poucos minutos_.",
    "O valor era ~R$ 349,90~ e agora está *R$ 299,90* no Pix, parcelado em até _10x_ sem juros no cartão de crédito.",
    "Certo!",
    "Recebi a caixa *amassada* e o fone _não liga_. Dá para trocar? Já tentei carregar a noite toda e nada.",
};

struct Kind
{
    const char *type;
    int variant;
};
// The fifth of the messages that is not plain text with emphasis, in turn.
const Kind kOtherKinds[] = {
    {"image", 0},   {"image", 1}, {"audio", 0}, {"video", 0}, {"document", 0}, {"sticker", 0}, {"location", 0},
    {"contact", 0}, {"vcard", 0}, {"link", 0},  {"text", 1},  {"text", 2},     {"text", 3},    {"text", 4},
};

QString json(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QJsonObject messageJson(const QString &media, qint64 id, int i, const QDateTime &at)
{
    const char *const images[] = {"caixa-amassada.jpg", "comprovante-pix.jpg", "fone-zarvi-pro.jpg", "oferta-20.png"};
    const char *const pages[] = {"promocao-verao", "rastreio-pedido", "central-ajuda"};
    const QString unique = QStringLiteral("?m=%1").arg(id); // every picture and page its own, as in a real chat
    const Kind kind = i % 5 != 0 ? Kind{"text", 0} : kOtherKinds[(i / 5) % std::size(kOtherKinds)];
    QString type = QLatin1String(kind.type);
    QString from = (i / 3) % 2 == 0 ? QStringLiteral("costumer") : QStringLiteral("user");
    QString status = QStringLiteral("4");
    bool edited = false;
    QString content;
    if (type == QLatin1String("text")) {
        QString words = QString::fromUtf8(kEmphasis[i % std::size(kEmphasis)]);
        if (words.contains(QLatin1String("%1")))
            words = words.arg(100000 + i);
        switch (kind.variant) {
        case 1: // a text with a web address
            words = QStringLiteral("Acompanhe por aqui: %1/demo/pages/%2%3 e me avise *qualquer coisa*.")
                        .arg(media, QLatin1String(pages[i % 3]), unique);
            break;
        case 2: // deleted
            status = QStringLiteral("5");
            break;
        case 3: edited = true; break;
        case 4:
            from = QStringLiteral("system");
            words = QStringLiteral("Atendimento transferido de Beatriz Lima para Operador Demo");
            break;
        default: break;
        }
        content = from == QLatin1String("user") ? QStringLiteral("<b>Operador Demo</b>: ") + words : words;
    } else if (type == QLatin1String("image")) {
        const QString url = media + QStringLiteral("/media/demo/") + QLatin1String(images[i % 4]) + unique;
        content = kind.variant == 0
            ? url
            : json({{QStringLiteral("url"), url},
                    {QStringLiteral("caption"), QStringLiteral("Olha como _chegou_ a *caixa*")}});
    } else if (type == QLatin1String("audio")) {
        content = media
            + (i % 2 ? QStringLiteral("/media/demo/audio-cliente.ogg")
                     : QStringLiteral("/media/demo/audio-operador.mp3"));
    } else if (type == QLatin1String("video")) {
        content = json({{QStringLiteral("url"),
                         media
                             + (i % 2 ? QStringLiteral("/media/demo/entrega.mp4")
                                      : QStringLiteral("/media/demo/unboxing.webm"))}});
    } else if (type == QLatin1String("document")) {
        content = i % 2
            ? media + QStringLiteral("/media/demo/boleto-4821.pdf")
            : json({{QStringLiteral("title"), QStringLiteral("Manual do Fone Zarvi Pro.pdf")},
                    {QStringLiteral("url"), media + QStringLiteral("/media/demo/manual-fone-zarvi-pro.pdf")}});
    } else if (type == QLatin1String("sticker")) {
        content = media + QStringLiteral("/media/demo/figurinha-obrigado.webp");
    } else if (type == QLatin1String("location")) {
        content = json(
            {{QStringLiteral("latitude"), -23.5505},
             {QStringLiteral("longitude"), -46.6333},
             {QStringLiteral("clientUrl"), media + QStringLiteral("/maps/search/?api=1&query=-23.5505%2C-46.6333")},
             {QStringLiteral("message"), QStringLiteral("Praça da Sé, São Paulo - SP")}});
    } else if (type == QLatin1String("contact")) {
        content = QStringLiteral("304");
    } else if (type == QLatin1String("vcard")) {
        content = QStringLiteral("BEGIN:VCARD\nVERSION:3.0\nFN:Roberto Lima\nTEL;TYPE=CELL:5511998765432\nEND:VCARD");
    } else if (type == QLatin1String("link")) {
        content = json(
            {{QStringLiteral("message"), QStringLiteral("Aproveite a nossa oferta da semana")},
             {QStringLiteral("url"), media + QStringLiteral("/demo/pages/") + QLatin1String(pages[i % 3]) + unique}});
    }
    const QString when = at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.000000Z"));
    const bool customer = from == QLatin1String("costumer");
    return {{QStringLiteral("id"), id},
            {QStringLiteral("chat_session_id"), kSessionId},
            {QStringLiteral("token"), QStringLiteral("wamid.%1").arg(id)},
            {QStringLiteral("from"), from},
            {QStringLiteral("type"), type},
            {QStringLiteral("has_media"), type == QLatin1String("text") || type == QLatin1String("link") ? 0 : 1},
            {QStringLiteral("is_forwarded"), 0},
            {QStringLiteral("is_status"), 0},
            {QStringLiteral("is_starred"), 0},
            {QStringLiteral("is_edited"), edited ? 1 : 0},
            {QStringLiteral("broadcast"), 0},
            {QStringLiteral("message"), content},
            {QStringLiteral("status"), status},
            {QStringLiteral("created_at"), when},
            {QStringLiteral("updated_at"), when},
            {QStringLiteral("costumer_id"), customer ? QJsonValue(kCostumerId) : QJsonValue()},
            {QStringLiteral("user_id"), from == QLatin1String("user") ? QJsonValue(7) : QJsonValue()},
            {QStringLiteral("human_date"), QStringLiteral("há 3 dias")},
            {QStringLiteral("location"), QJsonValue()},
            {QStringLiteral("reply_to"), QJsonValue()},
            {QStringLiteral("reactions"), QJsonArray()}};
}

// A session of `count` messages from both sides over kDays days (one separator a day), as the
// server answers a fetched session.
QByteArray sessionJson(const QString &media, qint64 sessionId, int count)
{
    const QDateTime first = QDateTime::currentDateTimeUtc().addDays(-kDays);
    const qint64 spanSecs = qint64(kDays) * 24 * 3600 - 3600;
    QJsonArray messages;
    for (int i = 0; i < count; ++i) {
        const qint64 id = 7000000 + i;
        QJsonObject m = messageJson(media, id, i, first.addSecs(spanSecs * i / std::max(1, count - 1)));
        if (i % 20 == 7 && i >= 3) { // a reply, quoting a message shortly before
            QJsonObject quoted = messages.at(i - 3).toObject();
            quoted.insert(QStringLiteral("reactions"), QJsonArray());
            m.insert(QStringLiteral("reply_to"), quoted);
        }
        if (i % 15 == 4)
            m.insert(QStringLiteral("reactions"),
                     QJsonArray{QJsonObject{
                         {QStringLiteral("id"), 9000000 + i},
                         {QStringLiteral("chat_message_id"), id},
                         {QStringLiteral("customer_id"), kCostumerId},
                         {QStringLiteral("user_id"), QJsonValue()},
                         {QStringLiteral("token"), QStringLiteral("5511987650000")},
                         {QStringLiteral("reaction"), i % 2 ? QStringLiteral("❤️") : QStringLiteral("👍")}}});
        messages.append(m);
    }
    const QString created = first.toString(Qt::ISODateWithMs);
    const QJsonObject session{
        {QStringLiteral("id"), sessionId},
        {QStringLiteral("costumer"),
         QJsonObject{{QStringLiteral("id"), kCostumerId},
                     {QStringLiteral("name"), QStringLiteral("Maria Oliveira")},
                     {QStringLiteral("token"), QStringLiteral("5511987650000")},
                     {QStringLiteral("profile_picture"), media + QStringLiteral("/media/demo/avatar-maria.png")}}},
        {QStringLiteral("department_id"), 1},
        {QStringLiteral("channel_id"), 1},
        {QStringLiteral("operator_id"), 7},
        {QStringLiteral("status"), QStringLiteral("active")},
        {QStringLiteral("has_new_messages"), false},
        {QStringLiteral("is_fixed"), false},
        {QStringLiteral("isContact"), false},
        {QStringLiteral("gpt_permission"), true},
        {QStringLiteral("created_at"), created},
        {QStringLiteral("updated_at"), created},
        {QStringLiteral("tags"), QJsonArray()},
        {QStringLiteral("messages"), messages}};
    return QJsonDocument(session).toJson(QJsonDocument::Compact);
}

// The answer read by the reader the controllers use for a fetched session.
QSharedPointer<Session> readSession(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const JsonDocument doc = JsonDocument::parse(file.readAll(), "Session");
    return Session::fromJson(doc.object("Session"));
}

// --- the client run (this program with --client MEDIA_URL WARM_JSON SESSION_JSON): the
// sessions' answers are written by the parent, so the run holds only what a fetch would.

int clientRun(int argc, char *argv[], const QString &media, const QString &warmPath, const QString &sessionPath)
{
    // For qmlprofiler, by hand: ZARVI_BENCH_QML_DEBUG=1 qmlprofiler -o FILE -- bench_chat --client ...
    if (qEnvironmentVariableIsSet("ZARVI_BENCH_QML_DEBUG"))
        QQmlDebuggingEnabler::enableDebugging(true);
    QGuiApplication app(argc, argv);
    Settings settings;
    settings.serverUrl = QStringLiteral("http://127.0.0.1:1"); // nothing listens: REST calls fail at once
    settings.assetUrl = media;
    settings.mapsUrl = media;
    settings.realtimePort = 1;
    Settings::setCurrent(settings);
    ServiceRegistry &registry = ServiceRegistry::instance();
    auto *navigator = registry.put(new Navigator);
    registry.setNavigator(navigator);
    auto *store = registry.put<SecureStore>(new MemorySecureStore);
    registry.put(new ApiClient(settings.serverUrl, store, 10));
    registerControllers(registry);
    auto *chat = registry.find<ChatController>();

    const QSharedPointer<Session> warm = readSession(warmPath);
    const QSharedPointer<Session> session = readSession(sessionPath);
    if (!warm || !session || session->messages()->count() != kMessages) {
        std::fprintf(stderr, "bench_chat: the sessions were not read\n");
        return 1;
    }
    auto open = [chat](const QSharedPointer<Session> &s) {
        // As ChatController::getChat ends once the fetched session has arrived.
        chat->setSession(s);
        chat->setSelectedSessionId(s->id());
        chat->setChatLoaded(true);
    };
    open(warm); // another conversation was open before: the screen and its views are made

    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.loadData(QByteArrayLiteral("import QtQuick\nimport QtQuick.Controls\nimport Zarvi.Ui\n"
                                      "ApplicationWindow { width: 900; height: 800; visible: true\n"
                                      "  ChatWidget { anchors.fill: parent } }\n"));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    auto *list = window->findChild<QQuickItem *>(QStringLiteral("chatMessageList"));
    if (!list)
        return 1;
    QElapsedTimer shown;
    shown.start();
    if (listwalk::untilFrame(window, shown,
                             [&] { return listwalk::atEnd(list, static_cast<int>(warm->messages()->count())); })
        < 0)
        return 1;
    // Let the warm conversation's pictures and players settle before the measured switch.
    QEventLoop settle;
    QTimer::singleShot(1000, &settle, &QEventLoop::quit);
    settle.exec();

    const auto result = listwalk::measure(
        window, list, kMessages, [&] { open(session); },
        // As when the operator leaves the end: the list stops following new rows there.
        [&] { list->setProperty("followEnd", false); });
    return listwalk::print(result);
}

// --- the runs and their medians

struct Run
{
    double openMs = 0;
    double walkMs = 0;
    double peakMb = 0;
    int steps = 0;
};

std::optional<Run> runOnce(const QString &program, const QStringList &args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, args);
    if (!process.waitForFinished(600000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    static const QRegularExpression mark(QStringLiteral("CHAT_RESULT (\\S+) (\\S+) (\\d+) (\\d+)"));
    const auto match = mark.match(QString::fromLatin1(process.readAllStandardOutput()));
    if (!match.hasMatch()) {
        std::printf("bench_chat: %s gave no result:\n%s\n", qPrintable(program),
                    process.readAllStandardError().right(3000).constData());
        return std::nullopt;
    }
    return Run{match.captured(1).toDouble(), match.captured(2).toDouble(), match.captured(3).toDouble() / 1024.0,
               match.captured(4).toInt()};
}

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool writeSessions(const QString &media, const QString &warmPath, const QString &sessionPath)
{
    for (const auto &[path, id, count] :
         {std::tuple{warmPath, kSessionId + 1, static_cast<int>(2 * std::size(kOtherKinds) * 5)},
          std::tuple{sessionPath, kSessionId, kMessages}}) {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(sessionJson(media, id, count)) <= 0) {
            std::printf("bench_chat: could not write %s\n", qPrintable(path));
            return false;
        }
    }
    return true;
}

int benchmark(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    bench::Sandbox sandbox;
    if (!sandbox.start(work.filePath(QStringLiteral("data")))) {
        std::printf("bench_chat: the sandbox did not start\n");
        return 1;
    }
    const QString warmPath = work.filePath(QStringLiteral("warm.json"));
    const QString sessionPath = work.filePath(QStringLiteral("session.json"));
    if (!writeSessions(sandbox.baseUrl, warmPath, sessionPath))
        return 1;
    const int runs = qEnvironmentVariableIsSet("ZARVI_BENCH_RUNS")
        ? std::max(1, qEnvironmentVariableIntValue("ZARVI_BENCH_RUNS"))
        : kDefaultRuns;
    std::vector<Run> client;
    std::vector<Run> floor;
    for (int i = 0; i < runs; ++i) { // alternated, so that a busy moment of the machine touches both
        const auto f = runOnce(QStringLiteral(ZARVI_BIN_DIR "/chat_floor"), {QString::number(kMessages)});
        const auto c = runOnce(QCoreApplication::applicationFilePath(),
                               {QStringLiteral("--client"), sandbox.baseUrl, warmPath, sessionPath});
        if (!f || !c)
            return 1;
        std::printf("chat: run %d: floor open %.1f ms, walk %.1f ms (%d steps), peak RSS %.1f MB; "
                    "conversation open %.1f ms, walk %.1f ms (%d steps), peak RSS %.1f MB\n",
                    i + 1, f->openMs, f->walkMs, f->steps, f->peakMb, c->openMs, c->walkMs, c->steps, c->peakMb);
        std::fflush(stdout);
        floor.push_back(*f);
        client.push_back(*c);
    }
    auto median = [](const std::vector<Run> &rs, double Run::*field) {
        std::vector<double> v;
        for (const Run &r : rs)
            v.push_back(r.*field);
        return medianOf(v);
    };
    const double floorOpen = median(floor, &Run::openMs), open = median(client, &Run::openMs);
    const double floorWalk = median(floor, &Run::walkMs), walk = median(client, &Run::walkMs);
    const double floorRss = median(floor, &Run::peakMb), rss = median(client, &Run::peakMb);
    std::printf("chat: %d messages, median of %d runs: floor (bare list of one-line texts) open %.1f ms, walk %.1f ms, "
                "peak RSS %.1f MB; conversation open %.1f ms, walk %.1f ms, peak RSS %.1f MB\n",
                kMessages, runs, floorOpen, floorWalk, floorRss, open, walk, rss);
    bench::report("chat.open_10k_first_frame", open, "ms", "<=", 2 * floorOpen);
    bench::report("chat.open_10k_vs_floor", open / floorOpen, "x", "<=", 2);
    bench::report("chat.walk_10k_by_10", walk, "ms", "<=", 2 * floorWalk);
    bench::report("chat.walk_10k_vs_floor", walk / floorWalk, "x", "<=", 2);
    bench::report("chat.peak_rss", rss, "MB", "<=", floorRss + 60);
    bench::report("chat.peak_rss_over_floor", rss - floorRss, "MB", "<=", 60);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    listwalk::setRenderingEnvironment();
    // (qmlprofiler puts its own option first.)
    for (int i = 1; i + 3 < argc; ++i)
        if (qstrcmp(argv[i], "--client") == 0)
            return clientRun(argc, argv, QString::fromLocal8Bit(argv[i + 1]), QString::fromLocal8Bit(argv[i + 2]),
                             QString::fromLocal8Bit(argv[i + 3]));
    // To run or profile one client run by hand: --write MEDIA_URL WARM_JSON SESSION_JSON, then
    // --client with the same arguments (MEDIA_URL: a running zarvi-sandbox); with
    // ZARVI_BENCH_OPEN_ONLY set, the run stops after the opening.
    if (argc > 4 && qstrcmp(argv[1], "--write") == 0)
        return writeSessions(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                             QString::fromLocal8Bit(argv[4]))
            ? 0
            : 1;
    return benchmark(argc, argv);
}
