#include "app/app_paths.h"
#include "app/draft_store.h"
#include "app/log_categories.h"
#include "app/logging.h"
#include "app/navigator.h"
#include "app/service_registry.h"
#include "app/settings.h"
#include "app/single_instance.h"
#include "app/window_placement.h"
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
#include "utils/app_build.h"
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
#include <QScreen>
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

QString helpText()
{
    return Settings::helpText()
        + QStringLiteral("\nFiles:\n"
                         "  %1/zarvi.log      the log (then .1 to .3, 2 MB each)\n"
                         "  %1/window.ini     the window's size and place\n"
                         "  %2/drafts.json    unsent drafts\n"
                         "\nExit codes:\n"
                         "  0  the client ran and was closed, or a running client was brought forward\n"
                         "  1  the window could not be created\n"
                         "  2  a bad option or setting (one line on stderr names it)\n"
                         "  3  a running client holds the lock but did not answer\n")
              .arg(AppPaths::stateDir(), QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString versionText()
{
    return QStringLiteral("zarvi %1 (build %2, commit %3, %4)\n")
        .arg(QStringLiteral(ZARVI_VERSION), QString::number(AppBuild::ownBuildNumber()), QStringLiteral(ZARVI_COMMIT),
             QStringLiteral(ZARVI_BUILD_TYPE));
}

// The window opens where it was left, within today's screens; the first time, at a size that
// suits the primary screen.
WindowPlacement placementFor(const QString &path)
{
    QList<QRect> screens;
    if (QScreen *primary = QGuiApplication::primaryScreen())
        screens << primary->availableGeometry();
    for (QScreen *screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            screens << screen->availableGeometry();
    const std::optional<WindowPlacement> saved = WindowPlacement::read(path);
    if (!saved)
        return {WindowPlacement::firstStart(screens.value(0, QRect(0, 0, 1280, 800))), false};
    return {WindowPlacement::fit(saved->geometry, screens), saved->maximized};
}

// Keeps the last normal geometry (a maximised window's own is the screen's) and writes it at
// quit.
void rememberPlacement(QQuickWindow *window, const QString &path, const QRect &initial)
{
    auto normal = std::make_shared<QRect>(initial);
    auto track = [window, normal] {
        if (window->windowStates() == Qt::WindowNoState && window->isVisible())
            *normal = window->geometry();
    };
    QObject::connect(window, &QWindow::xChanged, window, track);
    QObject::connect(window, &QWindow::yChanged, window, track);
    QObject::connect(window, &QWindow::widthChanged, window, track);
    QObject::connect(window, &QWindow::heightChanged, window, track);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, [window, normal, path] {
        const WindowPlacement placement{*normal, window->windowStates().testFlag(Qt::WindowMaximized)};
        if (!placement.write(path))
            qCWarning(lcShell) << "cannot keep the window's place in" << path;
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
    if (loaded.request != Settings::Request::Run) {
        // Needs the application's names for its folders, not a display.
        QCoreApplication::setApplicationName(QStringLiteral("Zarvi"));
        QCoreApplication::setOrganizationName(QStringLiteral("Zarvi"));
        QTextStream(stdout) << (loaded.request == Settings::Request::Help ? helpText() : versionText());
        return 0;
    }

#ifdef Q_OS_WIN
    QApplication app(argc, argv); // the tray icon's toasts need widgets
#else
    QGuiApplication app(argc, argv); // lighter start-up; nothing here uses widgets
#endif
    QGuiApplication::setApplicationName(QStringLiteral("Zarvi"));
    QGuiApplication::setOrganizationName(QStringLiteral("Zarvi"));
    QGuiApplication::setApplicationVersion(QStringLiteral(ZARVI_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("zarvi"));
    Logging::install();

    SingleInstance instance(SingleInstance::defaultFolder());
    switch (instance.claim()) {
    case SingleInstance::Outcome::First: break;
    case SingleInstance::Outcome::Forwarded:
        QTextStream(stderr) << "zarvi: already running; its window was brought forward" << Qt::endl;
        return 0;
    case SingleInstance::Outcome::NotAnswering:
        QTextStream(stderr) << "zarvi: another client holds " << SingleInstance::defaultFolder()
                            << "/zarvi.lock but does not answer; close it, or end its process" << Qt::endl;
        return 3;
    }
    if (!Logging::installFile(AppPaths::stateDir()))
        qCWarning(lcShell) << "cannot write the log file in" << AppPaths::stateDir();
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
    const QString placementPath = AppPaths::stateDir() + QStringLiteral("/window.ini");
    const WindowPlacement placement = placementFor(placementPath);
    engine.setInitialProperties({{QStringLiteral("x"), placement.geometry.x()},
                                 {QStringLiteral("y"), placement.geometry.y()},
                                 {QStringLiteral("width"), placement.geometry.width()},
                                 {QStringLiteral("height"), placement.geometry.height()}});
    engine.load(QUrl(QStringLiteral("qrc:/Zarvi/Ui/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *mainWindow = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (placement.maximized)
        mainWindow->showMaximized();
    rememberPlacement(mainWindow, placementPath, placement.geometry);
    QObject::connect(&instance, &SingleInstance::activationRequested, mainWindow, [mainWindow] {
        qCInfo(lcShell) << "another start asked for the window: bringing it forward";
        if (mainWindow->windowStates().testFlag(Qt::WindowMinimized))
            mainWindow->setWindowStates(mainWindow->windowStates() & ~Qt::WindowMinimized);
        mainWindow->show();
        mainWindow->raise();
        mainWindow->requestActivate();
    });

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
