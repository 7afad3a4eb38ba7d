#include "app/draft_store.h"
#include "app/logging.h"
#include "app/navigator.h"
#include "app/service_registry.h"
#include "app/settings.h"
#include "asset_images.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/audio_recorder.h"
#include "controllers/controllers_setup.h"
#include "controllers/notification_controller.h"
#include "controllers/push_messaging.h"
#include "controllers/user_controller.h"
#include "engine_network.h"
#include "net/api_client.h"
#include "net/secure_store.h"
#include "utils/frame_mark.h"

#include <QGuiApplication>
#ifdef ZARVI_MEDIA_MODULE
#include "lazy_media.h"
#else
#include "qt_camera.h"
#endif
#ifdef Q_OS_WIN
#include "tray_notifier.h"

#include <QApplication>
#endif
#include <QCoro/QCoroTask>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Zarvi_UiPlugin)

namespace {

// Reads the stored token on a nested loop: the first route depends on it.
std::optional<QString> readToken(SecureStore &store)
{
    std::optional<QString> token;
    bool done = false;
    QEventLoop loop;
    auto task = [&]() -> QCoro::Task<void> {
        try {
            token = co_await store.read(QStringLiteral("token"));
        } catch (const std::exception &) {
            // A store that cannot be read holds no token: the operator logs in.
        }
        done = true;
        loop.quit();
    }();
    if (!done)
        loop.exec();
    return token;
}

// For the start-up benchmark: ZARVI_BENCH_FRAME=login prints the moment of the first frame
// shown; =panel the first frame shown after the active list arrived (on the active tab).
// The line is "ZARVI_FRAME <CLOCK_MONOTONIC ns> <peak RSS kB>"; then the client quits.
void installFrameProbe(QQuickWindow *window, bool waitForPanel)
{
    auto *active = ServiceRegistry::instance().find<ActiveSessionsController>();
    auto rowsMade = std::make_shared<bool>(false);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [window, active, waitForPanel, rowsMade] {
        if (waitForPanel && !(active->sessionsLoaded() && active->sessions()->count() > 0))
            return;
        if (waitForPanel && !*rowsMade) {
            // The list makes its rows while the next frame is prepared.
            *rowsMade = true;
            window->update();
            return;
        }
        framemark::printFrameMark();
        QCoreApplication::exit(0);
    });
}

} // namespace

int main(int argc, char *argv[])
{
    // Settings errors are reported before anything else starts, a window or a display included.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const Settings::Result loaded = Settings::load(args, QProcessEnvironment::systemEnvironment());
    if (!loaded.ok()) {
        QTextStream(stderr) << "zarvi: " << loaded.error << Qt::endl;
        return 2;
    }

#ifdef Q_OS_WIN
    QApplication app(argc, argv); // the tray icon's toasts need widgets
#else
    QGuiApplication app(argc, argv); // lighter start-up; nothing here uses widgets
#endif
    QGuiApplication::setApplicationName(QStringLiteral("Zarvi"));
    QGuiApplication::setOrganizationName(QStringLiteral("Zarvi"));
    Logging::install();
    Settings::setCurrent(loaded.settings);

    PushMessaging push;
    push.initialize(PushMessaging::configFrom(loaded.settings));

    ServiceRegistry &registry = ServiceRegistry::instance();
    auto *navigator = registry.put(new Navigator);
    registry.setNavigator(navigator);
    auto *store = registry.put<SecureStore>(new KeychainSecureStore);
    registry.put(new ApiClient(loaded.settings.serverUrl, store, loaded.settings.stallTimeout));
    const std::optional<QString> token = readToken(*store);
    // Drafts live in the data directory, apart from the token (which the keychain keeps).
    auto *drafts = registry.put(new DraftStore(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                               + QStringLiteral("/drafts.json")));
    QObject::connect(&app, &QCoreApplication::aboutToQuit, drafts, &DraftStore::flush);

    registerControllers(registry);
#ifdef ZARVI_MEDIA_MODULE
    registry.put<Camera>(new LazyCamera);
    registry.put<AudioRecorderFactory>(new LazyRecorderFactory);
#else
    registry.put<Camera>(new QtCamera);
#endif
#ifdef Q_OS_WIN
    registry.find<NotificationController>()->setNotifier(
        std::make_unique<TrayIconNotifier>(QIcon(QStringLiteral(":/Zarvi/Ui/assets/images/zarvi_logo.png"))));
#endif

    const QString benchFrame = qEnvironmentVariable("ZARVI_BENCH_FRAME");
    if (benchFrame == QLatin1String("panel"))
        registry.find<UserController>()->setSelectedTab(1);

    // The screens are written for the Material style (qtquickcontrols2.conf names it and its
    // colours); set here too so that no environment picks another. Not through QQuickStyle,
    // which would load Qt Quick Controls before the login page, which does not use them.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    AssetImageProvider::install(engine);
    EngineNetworkFactory::install(engine);
    navigator->clearAndOpen(token ? PageRoute::Dashboard : PageRoute::Login);
    engine.load(QUrl(QStringLiteral("qrc:/Zarvi/Ui/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;

    if (!benchFrame.isEmpty())
        installFrameProbe(qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst()),
                          benchFrame == QLatin1String("panel"));

    // For the README's screenshots: ZARVI_SCREENSHOT=<file.png> [ZARVI_SCREENSHOT_DELAY_MS]
    // grabs the window once the pages settled and quits.
    const QString shot = qEnvironmentVariable("ZARVI_SCREENSHOT");
    if (!shot.isEmpty()) {
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        const int delay = qEnvironmentVariableIntValue("ZARVI_SCREENSHOT_DELAY_MS");
        QTimer::singleShot(delay > 0 ? delay : 2000, &app, [window, shot] {
            const bool saved = window && window->grabWindow().save(shot);
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
