// Optimistic image sending against a real sandbox told to delay and fail uploads.

#include "app/service_registry.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/chat_controller.h"
#include "controllers/holding_sessions_controller.h"
#include "controllers/image_sender_controller.h"
#include "net/api_client.h"
#include "net/secure_store.h"
#include "sandbox_process.h"
#include "test_support.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kImagePath = QStringLiteral("/app/attach/image");

QJsonObject jsonOf(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

} // namespace

class TestImageSender : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void batchRunsTwoAtATimeAndReplacesInPlace();
    void failedUploadIsMarkedAndRetried();
    void retrySendsOnlyFilesItWasGiven();
    void confirmationAfterSwitchingSessionsChangesNothing();
    void replyStartedDuringTheBatchStays();
    void localPathOfContent_data();
    void localPathOfContent();

private:
    QString imageFile(const QString &name);
    QList<QJsonObject> requestsTo(const QString &path);

    SandboxProcess m_sandbox;
    QTemporaryDir m_files;
    ServiceRegistry *m_registry = nullptr;
    ActiveSessionsController *m_active = nullptr;
    ChatController *m_chat = nullptr;
    ImageSenderController *m_images = nullptr;
};

void TestImageSender::initTestCase()
{
    QVERIFY2(m_sandbox.start(), qPrintable(m_sandbox.error()));
    QVERIFY(m_files.isValid());
}

void TestImageSender::init()
{
    QVERIFY(m_sandbox.reset());
    const QString token = m_sandbox.login(QStringLiteral("operador@zarvi.dev"));
    QVERIFY(!token.isEmpty());
    m_registry = new ServiceRegistry;
    auto *store = m_registry->put<SecureStore>(new MemorySecureStore);
    testsupport::await(store->write(QStringLiteral("token"), token));
    m_registry->put(new ApiClient(m_sandbox.baseUrl(), store, 10));
    m_registry->put(new HoldingSessionsController(*m_registry));
    m_active = m_registry->put(new ActiveSessionsController(*m_registry));
    m_chat = m_registry->put(new ChatController(*m_registry));
    m_images = m_registry->put(new ImageSenderController(*m_registry));
    testsupport::await(m_active->getActiveSessions());
    m_chat->setSession(m_active->findSession(102));
    testsupport::await(m_chat->getChat(102));
}

void TestImageSender::cleanup()
{
    delete m_registry;
    m_registry = nullptr;
}

QString TestImageSender::imageFile(const QString &name)
{
    const QString path = m_files.filePath(name);
    QFile file(path);
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.write(QByteArray("\xFF\xD8\xFF\xE0 not really a jpeg ") + name.toUtf8());
    return path;
}

QList<QJsonObject> TestImageSender::requestsTo(const QString &path)
{
    QList<QJsonObject> out;
    for (const QJsonValue &r : m_sandbox.requests())
        if (r.toObject().value(QStringLiteral("path")).toString() == path)
            out << r.toObject();
    return out;
}

void TestImageSender::batchRunsTwoAtATimeAndReplacesInPlace()
{
    const QSharedPointer<Session> open = m_chat->session();
    const QSharedPointer<Message> quoted = open->messages()->at(1);
    m_chat->startReply(quoted);
    const int before = open->messages()->size();
    QStringList paths;
    for (const QString &n : {QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg"),
                             QStringLiteral("a.jpg"), QStringLiteral("e.jpg")})
        paths << imageFile(n); // one path twice: two messages, two temporary ids
    QVERIFY(m_sandbox.delay(kImagePath, 150, 5));

    int running = 0;
    int most = 0;
    connect(m_images, &ImageSenderController::uploadStarted, this, [&] { most = qMax(most, ++running); });
    connect(m_images, &ImageSenderController::uploadFinished, this, [&] { --running; });
    QSignalSpy replyChanges(m_chat, &ChatController::replyMessageChanged);

    auto batch = m_images->sendImages(paths, 102);
    // Two temporary messages at once; the others wait for a free slot.
    QCOMPARE(open->messages()->size(), before + 2);
    const QSharedPointer<Message> first = open->messages()->at(before);
    QCOMPARE(first->status(), QStringLiteral("uploading"));
    QCOMPARE(first->id(), 0);
    QVERIFY(QRegularExpression(
                QStringLiteral("^local-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                .match(first->token())
                .hasMatch());
    QCOMPARE(first->message(), QStringLiteral("{\"localPath\":\"%1\"}").arg(paths.at(0)));
    QCOMPARE(first->replyTo()->id(), quoted->id());
    QCOMPARE(first->humanDate(), QStringLiteral("Agora"));
    QCOMPARE(m_chat->replyMessage(), quoted); // kept until the batch ends

    testsupport::await(std::move(batch));
    QCOMPARE(most, ImageSenderController::maxParallelUploads);
    QCOMPARE(open->messages()->size(), before + 5);
    QSet<QString> tokens;
    for (int i = 0; i < 5; ++i) {
        const QSharedPointer<Message> m = open->messages()->at(before + i);
        QVERIFY(m->id() > 0);
        QCOMPARE(m->status(), QStringLiteral("1"));
        QCOMPARE(m->type(), QStringLiteral("image"));
        QCOMPARE(m->chatSessionId(), 102);
        QCOMPARE(m->replyTo()->id(), quoted->id());
        // Order of the list is the order the uploads started, whatever order they ended in.
        QVERIFY(m->message().startsWith(QStringLiteral("{\"url\":\"http")));
        QVERIFY(m->message().endsWith(QStringLiteral("\"localPath\":\"%1\"}").arg(paths.at(i))));
        QCOMPARE(m->createdAt().timeSpec(), Qt::LocalTime);
        tokens << m->token();
    }
    QCOMPARE(open->lastMessage()->id(), open->messages()->last()->id());
    QVERIFY(!m_chat->replyMessage());
    QCOMPARE(replyChanges.size(), 1);

    const auto uploads = requestsTo(kImagePath);
    QCOMPARE(uploads.size(), 5);
    QStringList parts;
    for (const QJsonValue &p : uploads.first().value(QStringLiteral("parts")).toArray()) {
        const QJsonObject o = p.toObject();
        parts << o.value(QStringLiteral("name")).toString() + QLatin1Char('=')
                + (o.contains(QStringLiteral("file_name")) ? o.value(QStringLiteral("file_name")).toString()
                           + QLatin1Char(' ') + o.value(QStringLiteral("content_type")).toString()
                                                           : o.value(QStringLiteral("value")).toString());
    }
    QCOMPARE(parts,
             (QStringList{QStringLiteral("session=102"), QStringLiteral("quoted=%1").arg(quoted->id()),
                          QStringLiteral("file=a.jpg application/octet-stream")}));
}

void TestImageSender::failedUploadIsMarkedAndRetried()
{
    const QSharedPointer<Session> open = m_chat->session();
    const QString path = imageFile(QStringLiteral("falha.jpg"));
    QVERIFY(m_sandbox.fault(kImagePath, 500));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Falha ao enviar imagem")));
    testsupport::await(m_images->sendImages({path}, 102));

    const QSharedPointer<Message> failed = open->messages()->last();
    QCOMPARE(failed->status(), QStringLiteral("error"));
    QCOMPARE(failed->id(), 0);
    const QJsonObject content = jsonOf(failed->message());
    QCOMPARE(content.value(QStringLiteral("localPath")).toString(), path);
    QVERIFY(!content.value(QStringLiteral("error")).toString().isEmpty());
    QVERIFY(failed->message().startsWith(QStringLiteral("{\"localPath\":")));
    QCOMPARE(ImageSenderController::localPathOf(failed->message()), std::optional<QString>(path));

    const int count = open->messages()->size();
    QSignalSpy finished(m_images, &ImageSenderController::uploadFinished);
    QVERIFY(m_images->retry(failed.data()));
    QCOMPARE(open->messages()->size(), count); // the failed one left, a new temporary came
    const QSharedPointer<Message> again = open->messages()->last();
    QVERIFY(again != failed);
    QVERIFY(again->token() != failed->token());
    QCOMPARE(again->status(), QStringLiteral("uploading"));
    QVERIFY(!again->replyTo());
    QVERIFY(finished.wait(5000));
    QCOMPARE(open->messages()->last()->status(), QStringLiteral("1"));
    QVERIFY(open->messages()->last()->id() > 0);
}

// A failed-looking record naming some other file (a record from the server can say anything)
// never makes the client upload that file.
void TestImageSender::retrySendsOnlyFilesItWasGiven()
{
    const QSharedPointer<Session> open = m_chat->session();
    const QString other = imageFile(QStringLiteral("segredo.jpg"));
    QString content = QStringLiteral("{\"localPath\":\"%1\",\"error\":\"x\"}").arg(other);
    auto forged = QSharedPointer<Message>::create(Message::Fields{.id = 0,
                                                                  .chatSessionId = 102,
                                                                  .token = QStringLiteral("local-forjada"),
                                                                  .from = QStringLiteral("user"),
                                                                  .type = QStringLiteral("image"),
                                                                  .hasMedia = true,
                                                                  .message = content,
                                                                  .status = QStringLiteral("error"),
                                                                  .createdAt = QDateTime::currentDateTime(),
                                                                  .updatedAt = QDateTime::currentDateTime(),
                                                                  .humanDate = QStringLiteral("Agora")});
    m_chat->addMessage(forged);
    const int count = open->messages()->size();

    QVERIFY(!m_images->retry(forged.data()));
    QCOMPARE(open->messages()->size(), count);
    QCOMPARE(open->messages()->last(), forged);
    QVERIFY(requestsTo(kImagePath).isEmpty());
}

void TestImageSender::confirmationAfterSwitchingSessionsChangesNothing()
{
    QVERIFY(m_sandbox.delay(kImagePath, 300));
    auto upload = m_images->sendImageOptimistic(imageFile(QStringLiteral("x.jpg")), 102);
    const QSharedPointer<Session> first = m_chat->session();
    QCOMPARE(first->messages()->last()->status(), QStringLiteral("uploading"));

    m_chat->setSession(m_active->findSession(103));
    testsupport::await(m_chat->getChat(103));
    const QSharedPointer<Session> other = m_chat->session();
    const QList<QSharedPointer<Message>> shown = other->messages()->items();
    const QSharedPointer<Message> last = other->lastMessage();

    testsupport::await(std::move(upload));
    QCOMPARE(other->messages()->items(), shown);
    QCOMPARE(other->lastMessage(), last);
    QCOMPARE(first->messages()->last()->status(), QStringLiteral("uploading")); // left behind, unchanged
}

void TestImageSender::replyStartedDuringTheBatchStays()
{
    const QSharedPointer<Session> open = m_chat->session();
    QVERIFY(m_sandbox.delay(kImagePath, 200));
    auto batch = m_images->sendImages({imageFile(QStringLiteral("y.jpg"))}, 102);
    const QSharedPointer<Message> other = open->messages()->at(0);
    m_chat->startReply(other);
    testsupport::await(std::move(batch));
    QCOMPARE(m_chat->replyMessage(), other);
    QVERIFY(!open->messages()->last()->replyTo()); // the batch had no quote

    testsupport::await(m_images->sendImages({}, 102)); // nothing to do
    QCOMPARE(m_chat->replyMessage(), other);
}

void TestImageSender::localPathOfContent_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("found");
    QTest::newRow("temporary") << QStringLiteral("{\"localPath\":\"/tmp/a.jpg\"}") << QStringLiteral("/tmp/a.jpg")
                               << true;
    QTest::newRow("sent") << QStringLiteral("{\"url\":\"http://x/y.jpg\",\"localPath\":\"/b.jpg\"}")
                          << QStringLiteral("/b.jpg") << true;
    QTest::newRow("failed without path") << QStringLiteral("{\"localPath\":null,\"error\":\"e\"}") << QString()
                                         << false;
    QTest::newRow("server url text") << QStringLiteral("http://x/y.jpg") << QString() << false;
    QTest::newRow("path not a text") << QStringLiteral("{\"localPath\":7}") << QString() << false;
    QTest::newRow("array") << QStringLiteral("[\"localPath\"]") << QString() << false;
}

void TestImageSender::localPathOfContent()
{
    QFETCH(QString, content);
    QFETCH(QString, path);
    QFETCH(bool, found);
    const std::optional<QString> got = ImageSenderController::localPathOf(content);
    QCOMPARE(got.has_value(), found);
    if (found)
        QCOMPARE(*got, path);
}

QTEST_MAIN(TestImageSender)
#include "test_image_sender.moc"
