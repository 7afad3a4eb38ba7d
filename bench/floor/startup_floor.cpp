// The start-up floor: the least a Qt Quick program does to show one window with one text.
// Prints "ZARVI_FRAME <CLOCK_MONOTONIC ns> <peak RSS kB>" at its first frame and quits, like
// the client under ZARVI_BENCH_FRAME.

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>
#include <ctime>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(QByteArrayLiteral("import QtQuick\nWindow { width: 1280; height: 800; visible: true\n"
                                      "  Text { anchors.centerIn: parent; text: \"Zarvi\" } }\n"));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        long peakKb = 0;
        if (FILE *status = std::fopen("/proc/self/status", "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, status))
                if (std::sscanf(line, "VmHWM: %ld kB", &peakKb) == 1)
                    break;
            std::fclose(status);
        }
        std::printf("ZARVI_FRAME %lld %ld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, peakKb);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    return app.exec();
}
