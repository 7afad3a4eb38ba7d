// The screen tests' host: a real sandbox, the process-wide registry with every controller
// (an in-memory secure store), and a `Sandbox` context object the tests use to reset it.

#include "app/draft_store.h"
#include "app/navigator.h"
#include "app/service_registry.h"
#include "app/settings.h"
#include "asset_images.h"
#include "controllers/controllers_setup.h"
#include "controllers/image_sender_controller.h"
#include "controllers/notification_controller.h"
#include "engine_network.h"
#include "fake_audio_recorder.h"
#include "fake_camera.h"
#include "fake_notification_service.h"
#include "models/contact.h"
#include "models/message.h"
#include "models/session.h"
#include "models/version_model.h"
#include "net/api_client.h"
#include "net/secure_store.h"
#include "sandbox_process.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QAccessible>
#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QJSValue>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QTemporaryDir>

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Zarvi_UiPlugin)

// What a QML test may ask of the sandbox.
class SandboxControl : public QObject
{
    Q_OBJECT
public:
    explicit SandboxControl(SandboxProcess &sandbox) : m_sandbox(sandbox) {}

    // The sandbox's fixtures again, the client's patience back to its default, and no
    // notification daemon.
    Q_INVOKABLE bool reset()
    {
        setStallTimeoutMs(10000);
        dropNotificationDaemon();
        return m_sandbox.reset();
    }
    // A notification daemon on the tests' private session bus, and the icon from the sandbox,
    // so the client's notifications reach the desktop (each test that wants them asks).
    Q_INVOKABLE bool fakeNotificationDaemon()
    {
        dropNotificationDaemon();
        m_daemon = std::make_unique<FakeNotificationService>();
        m_daemonBus = std::make_unique<FakeNotificationBus>(m_daemon.get());
        auto *notifications = ServiceRegistry::instance().find<NotificationController>();
        notifications->setAssetUrl(m_sandbox.baseUrl());
        notifications->setSupportDirectory(m_supportDir.path());
        return m_daemonBus->ok();
    }
    void dropNotificationDaemon()
    {
        m_daemonBus.reset();
        m_daemon.reset();
        ServiceRegistry::instance().find<NotificationController>()->setAssetUrl(QStringLiteral("http://127.0.0.1:1"));
    }
    // What reached the daemon: {id, summary, body, actions, sound}.
    Q_INVOKABLE QVariantList desktopNotifications() const
    {
        QVariantList out;
        if (m_daemon)
            for (const FakeNotificationService::Call &c : m_daemon->calls)
                out.append(QVariantMap{{QStringLiteral("id"), c.id},
                                       {QStringLiteral("summary"), c.summary},
                                       {QStringLiteral("body"), c.body},
                                       {QStringLiteral("actions"), c.actions},
                                       {QStringLiteral("sound"), c.hints.value(QStringLiteral("sound-name"))}});
        return out;
    }
    // The operator clicks that notification.
    Q_INVOKABLE void clickNotification(uint id) { FakeNotificationService::invoke(id); }
    // Back to the fixtures of a named desk ("hostile"; "demo" is the one reset() gives).
    Q_INVOKABLE bool useDesk(const QString &name)
    {
        return m_sandbox.post(QStringLiteral("/__sandbox/reset"), QJsonObject{{QStringLiteral("desk"), name}}).first
            == 200;
    }
    // The sandbox's outside listener: {port, hits (connections since the last reset), streams
    // (endless answers still being written)}.
    Q_INVOKABLE QVariantMap outside()
    {
        return QJsonDocument::fromJson(m_sandbox.get(QStringLiteral("/__sandbox/outside"))).object().toVariantMap();
    }
    // This process's resident memory in bytes (VmRSS), -1 when unknown. Memory freed but kept
    // by the allocator is handed back first: otherwise what a bounded download freed (its
    // buffers grow in the image reader's own arena) may or may not count, run by run.
    Q_INVOKABLE double residentBytes() const
    {
#ifdef __GLIBC__
        malloc_trim(0);
#endif
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024;
        return -1;
    }
    // The next `count` calls to path answer that error status, or (hang) are held unanswered
    // and not acted on.
    Q_INVOKABLE bool fault(const QString &path, int status, int count = 1, bool hang = false)
    {
        return m_sandbox.fault(path, status, count, hang);
    }
    // Drops the faults still pending on that path.
    Q_INVOKABLE bool clearFault(const QString &path)
    {
        return m_sandbox
                   .post(QStringLiteral("/__sandbox/faults"),
                         QJsonObject{{QStringLiteral("path"), path}, {QStringLiteral("count"), 0}})
                   .first
            == 200;
    }
    Q_INVOKABLE QString baseUrl() const
    {
        return m_sandbox.baseUrl();
    }
    // Stores a fresh token for that operator, as a login would.
    Q_INVOKABLE bool signIn(const QString &email)
    {
        const QString token = m_sandbox.login(email);
        if (token.isEmpty())
            return false;
        auto *store = ServiceRegistry::instance().find<SecureStore>();
        bool done = false;
        auto write = [&]() -> QCoro::Task<void> {
            co_await store->write(QStringLiteral("token"), token);
            done = true;
        }();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return true;
    }

    // A call of another operator's client: logs in as that operator and posts the body;
    // answers the status (0 when the login failed).
    Q_INVOKABLE int postAs(const QString &email, const QString &path, const QVariantMap &body)
    {
        const QString token = m_sandbox.login(email);
        if (token.isEmpty())
            return 0;
        return m_sandbox.post(path, QJsonObject::fromVariantMap(body), token).first;
    }
    // A GET as that operator, its answer as JSON (null when it is not JSON).
    Q_INVOKABLE QVariant getAs(const QString &email, const QString &path)
    {
        const QString token = m_sandbox.login(email);
        return QJsonDocument::fromJson(m_sandbox.get(path, token)).toVariant();
    }
    // The realtime server stops listening (every client is cut off and cannot come back)
    // and starts again.
    Q_INVOKABLE bool stopRealtime()
    {
        return m_sandbox.post(QStringLiteral("/__sandbox/realtime/stop"), QJsonObject()).first == 200;
    }
    Q_INVOKABLE bool startRealtime()
    {
        return m_sandbox.post(QStringLiteral("/__sandbox/realtime/start"), QJsonObject()).first == 200;
    }
    // Every token is revoked on the server's side (a sign-out elsewhere).
    Q_INVOKABLE bool revokeTokens()
    {
        return m_sandbox.post(QStringLiteral("/__sandbox/revoke-tokens"), QJsonObject()).first == 200;
    }
    // The customer of an active session writes (stored and announced).
    Q_INVOKABLE bool costumerWrites(qint64 sessionId, const QString &text)
    {
        return m_sandbox
                   .post(QStringLiteral("/__sandbox/costumer-message"),
                         QJsonObject{{QStringLiteral("session"), sessionId}, {QStringLiteral("text"), text}})
                   .first
            == 200;
    }
    // The simulated desk's happenings, that many at once.
    Q_INVOKABLE bool simulate(int ticks, int seed)
    {
        return m_sandbox
                   .post(QStringLiteral("/__sandbox/simulate"),
                         QJsonObject{{QStringLiteral("ticks"), ticks}, {QStringLiteral("seed"), seed}})
                   .first
            == 200;
    }
    // Another operator takes a waiting session; true when the server gave it to them.
    Q_INVOKABLE bool takeAs(const QString &email, qint64 sessionId)
    {
        QVariantMap body;
        body.insert(QStringLiteral("session"), sessionId);
        return postAs(email, QStringLiteral("/app/operator/init-session"), body) == 200;
    }

    Q_INVOKABLE bool delay(const QString &path, int delayMs, int count = 1)
    {
        return m_sandbox.delay(path, delayMs, count);
    }
    // The next `count` requests to path answer status with body: a string goes out as its bare
    // text (plain or malformed on purpose), anything else as JSON; undefined sends no body.
    Q_INVOKABLE bool reply(const QString &path, int status, const QVariant &body = {}, int count = 1)
    {
        QJsonObject control{
            {QStringLiteral("path"), path}, {QStringLiteral("status"), status}, {QStringLiteral("count"), count}};
        // A script's object arrives wrapped as a QJSValue, which QJsonValue cannot read.
        const QVariant plain =
            body.metaType() == QMetaType::fromType<QJSValue>() ? body.value<QJSValue>().toVariant() : body;
        if (plain.isValid())
            control.insert(QStringLiteral("body"), QJsonValue::fromVariant(plain));
        return m_sandbox.post(QStringLiteral("/__sandbox/replies"), control).first == 200;
    }
    // The realtime events caused by the next `count` actions arrive ms late; their answers do not.
    Q_INVOKABLE bool delayRealtime(int ms, int count = 1)
    {
        return m_sandbox
                   .post(QStringLiteral("/__sandbox/realtime-delay"),
                         QJsonObject{{QStringLiteral("ms"), ms}, {QStringLiteral("count"), count}})
                   .first
            == 200;
    }
    // Closes every realtime connection; clients reconnect by themselves.
    Q_INVOKABLE bool dropRealtime()
    {
        return m_sandbox.post(QStringLiteral("/__sandbox/realtime/drop"), QJsonObject()).first == 200;
    }
    // How long the client waits for an answer that makes no progress (10 s unless set).
    Q_INVOKABLE void setStallTimeoutMs(int ms)
    {
        ServiceRegistry::instance().find<ApiClient>()->setStallTimeoutMs(ms);
    }
    // A session as the server renders it to its operator (operador@zarvi.dev), for events.
    Q_INVOKABLE QVariantMap sessionJson(qint64 id)
    {
        const QString token = m_sandbox.login(QStringLiteral("operador@zarvi.dev"));
        const auto answer =
            m_sandbox.post(QStringLiteral("/app/operator/session"), QJsonObject{{QStringLiteral("id"), id}}, token);
        return QJsonDocument::fromJson(answer.second).object().toVariantMap();
    }
    // The client as a fresh start finds it: no token, nothing of any operator kept.
    Q_INVOKABLE void forgetOperator()
    {
        ServiceRegistry &registry = ServiceRegistry::instance();
        clearOperatorState(registry);
        auto *store = registry.find<SecureStore>();
        bool done = false;
        auto clear = [&]() -> QCoro::Task<void> {
            co_await store->clear();
            done = true;
        }();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // What an input method (or a dead key's composition) does when it commits text: an
    // input-method event to the focused item, with no key event.
    Q_INVOKABLE bool commitText(const QString &text)
    {
        QObject *focus = QGuiApplication::focusObject();
        if (!focus)
            return false;
        QInputMethodEvent event;
        event.setCommitString(text);
        QCoreApplication::sendEvent(focus, &event);
        return true;
    }
    // Every request the sandbox has received since its last reset: {method, path, query,
    // headers: [[name, value], ...], body}.
    // As if the operator had picked that file to send: only such files are shown from disk.
    Q_INVOKABLE void pickToSend(const QString &path)
    {
        ServiceRegistry::instance().find<ImageSenderController>()->rememberPicked(path);
    }
    Q_INVOKABLE QVariantList requests()
    {
        return m_sandbox.requests().toVariantList();
    }
    // The fake microphone: what the next recordings turn out to be (see FakeAudioRecorderFactory),
    // how many run now, and the file of the latest.
    Q_INVOKABLE void recorderWill(const QString &outcome)
    {
        recorders()->outcome = outcome;
    }
    Q_INVOKABLE int recordingsRunning()
    {
        return recorders()->running;
    }
    Q_INVOKABLE QString lastRecording()
    {
        return recorders()->lastPath;
    }
    // The fake camera: what the next photos turn out to be (see FakeCamera).
    Q_INVOKABLE void cameraWill(const QString &outcome)
    {
        static_cast<FakeCamera *>(ServiceRegistry::instance().find<Camera>())->outcome = outcome;
    }
    // A file's size in bytes, -1 when there is none.
    Q_INVOKABLE qint64 fileSize(const QString &path) const
    {
        const QFileInfo info(path);
        return info.exists() ? info.size() : -1;
    }
    // How many clients are subscribed to the channel ("private-user.7"): a probe event no
    // client listens to, counted by the server as it goes out.
    Q_INVOKABLE int listeners(const QString &channel)
    {
        const auto answer = m_sandbox.post(QStringLiteral("/__sandbox/events"),
                                           QJsonObject{{QStringLiteral("channel"), channel},
                                                       {QStringLiteral("event"), QStringLiteral("zarvi-test-probe")},
                                                       {QStringLiteral("data"), QJsonObject()}});
        return QJsonDocument::fromJson(answer.second).object().value(QStringLiteral("delivered")).toInt(-1);
    }
    // Pushes a realtime event to every client subscribed to the channel.
    Q_INVOKABLE bool emitEvent(const QString &channel, const QString &event, const QVariant &data)
    {
        // A script's object arrives wrapped as a QJSValue, which QJsonValue cannot read.
        const QVariant plain =
            data.metaType() == QMetaType::fromType<QJSValue>() ? data.value<QJSValue>().toVariant() : data;
        return m_sandbox.emitEvent(channel, event, QJsonValue::fromVariant(plain));
    }

    // A message record built from its JSON form, as the server would send it; null (with a
    // warning) when the record is refused. The test host keeps it alive until the end.
    Q_INVOKABLE Message *message(const QVariantMap &json)
    {
        try {
            auto message = Message::fromJson(QJsonObject::fromVariantMap(json));
            m_messages.append(message);
            QQmlEngine::setObjectOwnership(message.data(), QQmlEngine::CppOwnership);
            return message.data();
        } catch (const std::exception &error) {
            qWarning("message refused: %s", error.what());
            return nullptr;
        }
    }

    // An address-book contact as the server describes it.
    Q_INVOKABLE QVariant contact(const QVariantMap &json)
    {
        try {
            return QVariant::fromValue(Contact::fromJson(QJsonObject::fromVariantMap(json)));
        } catch (const std::exception &error) {
            qWarning("contact refused: %s", error.what());
            return {};
        }
    }
    // A published version as the server describes it, for the version dialogs.
    Q_INVOKABLE QVariant version(const QVariantMap &json)
    {
        try {
            return QVariant::fromValue(VersionModel::fromJson(QJsonObject::fromVariantMap(json)));
        } catch (const std::exception &error) {
            qWarning("version refused: %s", error.what());
            return {};
        }
    }

    // A session record built from its JSON form (its messages included); null when refused.
    // Kept alive until the end, like the messages.
    Q_INVOKABLE Session *session(const QVariantMap &json)
    {
        try {
            auto session = Session::fromJson(QJsonObject::fromVariantMap(json));
            m_sessions.append(session);
            QQmlEngine::setObjectOwnership(session.data(), QQmlEngine::CppOwnership);
            return session.data();
        } catch (const std::exception &error) {
            qWarning("session refused: %s", error.what());
            return nullptr;
        }
    }

    // Every visible control under root (buttons, text fields) that a screen reader would
    // announce without a name, described by class and objectName.
    Q_INVOKABLE QStringList unnamedControls(QQuickItem *root) const
    {
        QStringList out;
        collectUnnamed(root, out);
        return out;
    }

    // Puts the picture of that demo file on the clipboard, as a screenshot tool would.
    Q_INVOKABLE bool copyImage(const QString &demoFile)
    {
        const QImage image(QStringLiteral(ZARVI_SOURCE_DIR "/sandbox/media/demo/") + demoFile);
        if (image.isNull())
            return false;
        QGuiApplication::clipboard()->setImage(image);
        return true;
    }
    Q_INVOKABLE static bool fileExists(const QString &path)
    {
        return QFileInfo::exists(path);
    }
    // Whether the sandbox serves, at that address of its own, exactly the bytes of that file.
    Q_INVOKABLE bool servesFile(const QString &url, const QString &path)
    {
        const QString base = m_sandbox.baseUrl();
        QFile file(path);
        if (!url.startsWith(base) || !file.open(QIODevice::ReadOnly))
            return false;
        return m_sandbox.get(url.mid(base.size())) == file.readAll();
    }

    // A file of exactly that many bytes under a fresh name ending in name, for the sheets'
    // limits; its first bytes are copied from the demo file `like` (a real picture) when given.
    Q_INVOKABLE QString makeFile(const QString &name, qint64 bytes, const QString &like = QString())
    {
        const QString path = m_files.filePath(QString::number(++m_fileCount) + QLatin1Char('-') + name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        if (!like.isEmpty()) {
            QFile source(QStringLiteral(ZARVI_SOURCE_DIR "/sandbox/media/demo/") + like);
            if (source.open(QIODevice::ReadOnly))
                file.write(source.read(bytes));
        }
        file.resize(bytes);
        return path;
    }

private:
    static FakeAudioRecorderFactory *recorders()
    {
        return static_cast<FakeAudioRecorderFactory *>(ServiceRegistry::instance().find<AudioRecorderFactory>());
    }
    static void collectUnnamed(QQuickItem *item, QStringList &out)
    {
        if (!item || !item->isVisible())
            return;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
        // Plain items drawn as buttons (the accessible role says so) count as controls too.
        const bool control = item->inherits("QQuickAbstractButton") || item->inherits("QQuickTextInput")
            || item->inherits("QQuickTextEdit") || (iface && iface->role() == QAccessible::Button);
        const bool editable = !item->property("readOnly").toBool();
        if (control && editable) {
            if (!iface || iface->text(QAccessible::Name).trimmed().isEmpty())
                out.append(QString::fromLatin1(item->metaObject()->className()) + QLatin1Char(' ')
                           + item->objectName());
        }
        const auto children = item->childItems();
        for (QQuickItem *child : children)
            collectUnnamed(child, out);
    }

    SandboxProcess &m_sandbox;
    QTemporaryDir m_files;
    QTemporaryDir m_supportDir;
    std::unique_ptr<FakeNotificationService> m_daemon;
    std::unique_ptr<FakeNotificationBus> m_daemonBus;
    int m_fileCount = 0;
    QList<QSharedPointer<Message>> m_messages;
    QList<QSharedPointer<Session>> m_sessions;
};

class Setup : public QObject
{
    Q_OBJECT
public:
    // Each run starts from an empty home: what a screen keeps on disk (the recent emoji) must
    // not carry over from an earlier run, nor pass between this program's runs side by side.
    Setup()
    {
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            qputenv(name, QFile::encodeName(m_home.path() + QLatin1Char('/') + QLatin1String(name)));
    }

public Q_SLOTS:
    void applicationAvailable()
    {
        if (!m_sandbox.start())
            qFatal("the sandbox did not start: %s", qPrintable(m_sandbox.error()));
        Settings settings;
        settings.serverUrl = m_sandbox.baseUrl();
        settings.realtimePort = m_sandbox.realtimePort();
        settings.assetUrl = QStringLiteral("http://127.0.0.1:1"); // no desktop notifications here
        settings.mapsUrl = m_sandbox.baseUrl();                   // the sandbox draws the static map
        Settings::setCurrent(settings);

        ServiceRegistry &registry = ServiceRegistry::instance();
        auto *navigator = registry.put(new Navigator);
        registry.setNavigator(navigator);
        auto *store = registry.put<SecureStore>(new MemorySecureStore);
        registry.put(new ApiClient(settings.serverUrl, store, 10));
        registry.put(new DraftStore(m_home.filePath(QStringLiteral("drafts.json"))));
        registerControllers(registry);
        registry.put<AudioRecorderFactory>(new FakeAudioRecorderFactory);
        registry.put<Camera>(new FakeCamera);
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        AssetImageProvider::install(*engine);
        EngineNetworkFactory::install(*engine);
        m_control = new SandboxControl(m_sandbox);
        engine->rootContext()->setContextProperty(QStringLiteral("Sandbox"), m_control);
    }

    void cleanupTestCase() { m_sandbox.stop(); }

private:
    QTemporaryDir m_home;
    SandboxProcess m_sandbox;
    SandboxControl *m_control = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(screens, Setup)

#include "screens_main.moc"
