// The real camera seam (Qt Multimedia over GStreamer) against the test-pattern camera of
// with_camera_server.sh: the camera is found, photos are taken as JPEG files that Qt reads
// back with the pattern's colours in them, one after the other; a photo is then sent to the
// sandbox as the camera sheet sends it.
#include "app/navigator.h"
#include "app/service_registry.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/chat_controller.h"
#include "controllers/holding_sessions_controller.h"
#include "controllers/image_sender_controller.h"
#include "controllers/user_controller.h"
#include "models/session.h"
#include "net/api_client.h"
#include "net/secure_store.h"
#include "qt_camera.h"
#include "sandbox_process.h"
#include "test_support.h"
#include "upload_check.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMediaDevices>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

class TestMediaCamera : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("PIPEWIRE_REMOTE"), "run through with_camera_server.sh");
        QVERIFY2(m_sandbox.start(), qPrintable(m_sandbox.error()));
        const QString token = m_sandbox.login(QStringLiteral("operador@zarvi.dev"));
        QVERIFY(!token.isEmpty());
        m_registry.put(new Navigator);
        auto *store = m_registry.put<SecureStore>(new MemorySecureStore);
        testsupport::await(store->write(QStringLiteral("token"), token));
        m_registry.put(new ApiClient(m_sandbox.baseUrl(), store, 10));
        auto *user = m_registry.put(new UserController(m_registry));
        testsupport::await(user->refreshUser());
        m_registry.put(new HoldingSessionsController(m_registry));
        auto *active = m_registry.put(new ActiveSessionsController(m_registry));
        m_chat = m_registry.put(new ChatController(m_registry));
        m_sender = m_registry.put(new ImageSenderController(m_registry));
        testsupport::await(active->getActiveSessions());
        testsupport::await(m_chat->getChat(101));
        QCOMPARE(m_chat->session()->id(), 101);
    }

    void cleanupTestCase() { m_sandbox.stop(); }

    void cameraIsFound()
    {
        const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
        QCOMPARE(inputs.size(), 1);
        QCOMPARE(inputs.first().description(), QStringLiteral("Zarvi test camera"));
        QtCamera camera;
        QVERIFY(camera.available());
        QCOMPARE(QtCamera::preferred(), inputs.first());
    }

    // Three photos in a row from one camera object, each a new JPEG file of the pattern.
    void photosAreTaken()
    {
        QTemporaryDir folder;
        QtCamera camera(folder.path() + QStringLiteral("/photos"));
        QSet<QString> paths;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer clock;
            clock.start();
            const std::optional<QString> path = testsupport::await(camera.takePhoto(), 30000);
            qInfo("photo %d: %lld ms, %d capture(s)", i + 1, clock.elapsed(), camera.lastAttempts());
            QVERIFY(path.has_value());
            QVERIFY2(path->startsWith(folder.path() + QStringLiteral("/photos/photo_")), qPrintable(*path));
            QVERIFY(path->endsWith(QStringLiteral(".jpg")));
            QVERIFY2(!paths.contains(*path), "a photo overwrote an earlier one");
            paths.insert(*path);

            QImageReader reader(*path);
            QCOMPARE(reader.format(), QByteArray("jpeg"));
            const QImage image = reader.read();
            QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
            QVERIFY(image.width() >= 160 && image.height() >= 120);
            // The test pattern's bars: many distinct colours across one line, not a blank frame.
            QSet<QRgb> colours;
            const int y = image.height() / 3;
            for (int x = 0; x < image.width(); x += 4)
                colours.insert(image.pixel(x, y) & 0xF0F0F0);
            QVERIFY2(colours.size() >= 5, qPrintable(QString::number(colours.size())));
        }
        QCOMPARE(paths.size(), 3);
    }

    // A photo goes out as the sheet sends it: the sandbox holds this very file for session 101,
    // and the conversation shows the sent image in place of its temporary message.
    void photoIsSent()
    {
        QTemporaryDir folder;
        QtCamera camera(folder.path());
        const std::optional<QString> path = testsupport::await(camera.takePhoto(), 30000);
        QVERIFY(path.has_value());
        QFile file(*path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("\xFF\xD8\xFF")); // a JPEG's start of image

        const int before = m_chat->session()->messages()->count();
        testsupport::await(m_sender->sendImages({*path}, 101));
        QCOMPARE(m_chat->session()->messages()->count(), before + 1);
        const auto sent = m_chat->session()->messages()->at(before);
        QCOMPARE(sent->type(), QStringLiteral("image"));
        QCOMPARE(sent->status(), QStringLiteral("1"));
        QVERIFY(sent->id() > 0);
        QCOMPARE(ImageSenderController::localPathOf(sent->message()), *path);
        const QString url =
            QJsonDocument::fromJson(sent->message().toUtf8()).object().value(QStringLiteral("url")).toString();
        QVERIFY2(url.startsWith(m_sandbox.baseUrl()), qPrintable(url));
        QCOMPARE(m_sandbox.get(url.mid(m_sandbox.baseUrl().size())), bytes);
        verifyOneUpload(m_sandbox.requests(), QStringLiteral("/app/attach/image"), QStringLiteral("101"), bytes.size());
    }

private:
    SandboxProcess m_sandbox;
    ServiceRegistry m_registry;
    ChatController *m_chat = nullptr;
    ImageSenderController *m_sender = nullptr;
};

QTEST_MAIN(TestMediaCamera)
#include "test_media_camera.moc"
