#include "controllers/image_sender_controller.h"

#include "app/log_categories.h"
#include "app/zarvi_error.h"
#include "controllers/chat_controller.h"
#include "utils/ordered_json.h"

#include <QCoro/QCoroSignal>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUuid>
#include <exception>
#include <memory>

namespace {

QString temporaryContent(const QString &path)
{
    return QString::fromUtf8(OrderedJsonWriter().add(QStringLiteral("localPath"), path).toJson());
}

QString failedContent(const std::optional<QString> &path, const QString &error)
{
    OrderedJsonWriter w;
    w.add(QStringLiteral("localPath"), path ? QJsonValue(*path) : QJsonValue(QJsonValue::Null));
    w.add(QStringLiteral("error"), error);
    return QString::fromUtf8(w.toJson());
}

QSharedPointer<Message> temporaryMessage(const QString &token, qint64 sessionId, const QString &path,
                                         QSharedPointer<Message> replyTo)
{
    const QDateTime now = QDateTime::currentDateTime();
    return QSharedPointer<Message>::create(Message::Fields{.id = 0,
                                                           .chatSessionId = sessionId,
                                                           .token = token,
                                                           .from = QStringLiteral("user"),
                                                           .type = QStringLiteral("image"),
                                                           .hasMedia = true,
                                                           .replyTo = std::move(replyTo),
                                                           .message = temporaryContent(path),
                                                           .status = QStringLiteral("uploading"),
                                                           .createdAt = now,
                                                           .updatedAt = now,
                                                           .humanDate = QStringLiteral("Agora")});
}

// The sent message as the upload's answer describes it, with the file it came from.
QSharedPointer<Message> confirmedMessage(const SentMessage &sent, qint64 sessionId, const QString &path,
                                         QSharedPointer<Message> replyTo)
{
    const QString content = QString::fromUtf8(
        OrderedJsonWriter().add(QStringLiteral("url"), sent.content).add(QStringLiteral("localPath"), path).toJson());
    return QSharedPointer<Message>::create(Message::Fields{.id = sent.id,
                                                           .chatSessionId = sessionId,
                                                           .token = sent.token,
                                                           .from = QStringLiteral("user"),
                                                           .type = QStringLiteral("image"),
                                                           .hasMedia = true,
                                                           .replyTo = std::move(replyTo),
                                                           .message = content,
                                                           .status = QStringLiteral("1"),
                                                           .createdAt = sent.createdAt,
                                                           .updatedAt = sent.updatedAt,
                                                           .humanDate = QStringLiteral("Agora")});
}

QString errorText(const std::exception &error)
{
    if (const auto *z = dynamic_cast<const ZarviError *>(&error))
        return z->message();
    return QString::fromUtf8(error.what());
}

// One batch: the queue of paths not started yet and the uploads running.
struct Batch : QObject
{
    Q_OBJECT
public:
    QStringList queue;
    int running = 0;
    bool done = false;
    std::optional<qint64> quotedId;
    QSharedPointer<Message> quote;
Q_SIGNALS:
    void finished();
};

} // namespace

ImageSenderController::ImageSenderController(ServiceRegistry &registry, UuidGenerator newUuid, QObject *parent)
    : QObject(parent), m_registry(registry), m_provider(*registry.find<ApiClient>()), m_newUuid(std::move(newUuid))
{
    if (!m_newUuid)
        m_newUuid = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
}

ChatController *ImageSenderController::chat() const
{
    return m_registry.find<ChatController>();
}

std::optional<QString> ImageSenderController::localPathOf(const QString &content)
{
    const QJsonDocument doc = QJsonDocument::fromJson(content.toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    const QJsonValue v = doc.object().value(QLatin1String("localPath"));
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

namespace {

// Runs one upload of a batch and then lets the batch start the next.
QCoro::Task<void> runOne(QPointer<ImageSenderController> self, std::shared_ptr<Batch> batch, QString path,
                         qint64 sessionId, std::function<void()> pump)
{
    if (self)
        co_await self->sendImageOptimistic(path, sessionId, batch->quotedId, batch->quote);
    --batch->running;
    pump();
}

} // namespace

QCoro::Task<void> ImageSenderController::sendImages(QStringList filePaths, qint64 sessionId)
{
    if (filePaths.isEmpty())
        co_return;
    auto batch = std::make_shared<Batch>();
    const QSharedPointer<Message> reply = chat()->replyMessage();
    batch->quotedId = reply ? std::optional<qint64>(reply->id()) : std::nullopt;
    batch->quote = reply ? reply->clone() : QSharedPointer<Message>();
    batch->queue = filePaths;

    QPointer<ImageSenderController> self(this);
    auto pump = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> weakPump = pump;
    std::weak_ptr<Batch> weakBatch = batch;
    *pump = [self, weakBatch, weakPump, sessionId] {
        auto b = weakBatch.lock();
        auto p = weakPump.lock();
        if (!b || !p)
            return;
        while (b->running < maxParallelUploads && !b->queue.isEmpty()) {
            ++b->running;
            runOne(self, b, b->queue.takeFirst(), sessionId, *p);
        }
        if (b->running == 0 && b->queue.isEmpty() && !b->done) {
            b->done = true;
            Q_EMIT b->finished();
        }
    };
    (*pump)();
    if (!batch->done)
        co_await qCoro(batch.get(), &Batch::finished);

    if (self)
        Q_EMIT self->imagesSent(filePaths);
    if (self) {
        ChatController *c = chat();
        const std::optional<qint64> current =
            c->replyMessage() ? std::optional<qint64>(c->replyMessage()->id()) : std::nullopt;
        if (current == batch->quotedId)
            c->cancelReply();
    }
}

void ImageSenderController::startSendImages(const QStringList &filePaths, qint64 sessionId)
{
    sendImages(filePaths, sessionId); // never fails: each upload marks its own failure
}

QCoro::Task<void> ImageSenderController::sendImageOptimistic(QString filePath, qint64 sessionId,
                                                             std::optional<qint64> quotedId,
                                                             QSharedPointer<Message> replyRef)
{
    QPointer<ImageSenderController> self(this);
    rememberPicked(filePath);
    const QString temporaryId = QStringLiteral("local-") + m_newUuid();
    {
        ChatController *c = chat();
        const qint64 openId = c->session() ? c->session()->id() : sessionId;
        c->addMessage(temporaryMessage(temporaryId, openId, filePath, replyRef));
    }
    Q_EMIT uploadStarted(temporaryId);

    QSharedPointer<Message> confirmed;
    QString error;
    try {
        const SentMessage sent = co_await m_provider.sendImage(sessionId, filePath, quotedId);
        if (!self)
            co_return;
        ChatController *c = chat();
        const qint64 openId = c->session() ? c->session()->id() : sessionId;
        confirmed = confirmedMessage(sent, openId, filePath, replyRef);
    } catch (const std::exception &e) {
        error = errorText(e);
    }
    if (!self)
        co_return;

    ChatController *c = chat();
    const QSharedPointer<Session> open = c->session();
    const int row = open ? open->messages()->indexOf(
                        [&temporaryId](const QSharedPointer<Message> &m) { return m->token() == temporaryId; })
                         : -1;
    if (confirmed) {
        if (row >= 0) {
            open->messages()->replace(row, confirmed);
            open->setLastMessage(confirmed);
        }
    } else {
        logLine(lcImages(), QStringLiteral("Falha ao enviar imagem ") + filePath + QStringLiteral(" : ") + error);
        if (row >= 0) {
            const QSharedPointer<Message> failed = open->messages()->at(row);
            failed->setStatus(QStringLiteral("error"));
            failed->setMessage(failedContent(localPathOf(failed->message()), error));
        }
    }
    Q_EMIT uploadFinished(temporaryId, !confirmed.isNull());
}

bool ImageSenderController::retry(Message *failed)
{
    ChatController *c = chat();
    const QSharedPointer<Session> open = c->session();
    if (!failed || !open)
        return false;
    const std::optional<QString> path = localPathOf(failed->message());
    const int row =
        open->messages()->indexOf([failed](const QSharedPointer<Message> &m) { return m.data() == failed; });
    if (row < 0 || !path || !m_givenPaths.contains(*path))
        return false;
    const qint64 sessionId = failed->chatSessionId();
    open->messages()->removeAt(row);
    sendImageOptimistic(*path, sessionId);
    return true;
}

bool ImageSenderController::discard(Message *failed)
{
    const QSharedPointer<Session> open = chat()->session();
    if (!failed || !open || failed->status() != QLatin1String("error"))
        return false;
    const int row =
        open->messages()->indexOf([failed](const QSharedPointer<Message> &m) { return m.data() == failed; });
    if (row < 0)
        return false;
    open->messages()->removeAt(row);
    return true;
}

#include "image_sender_controller.moc"
