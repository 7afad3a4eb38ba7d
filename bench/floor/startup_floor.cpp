// The start-up floor: the least a Qt Quick program does to show one window with one text.
// Prints "ZARVI_FRAME <CLOCK_MONOTONIC ns> <peak RSS kB>" at its first frame and quits, like
// the client under ZARVI_BENCH_FRAME.

#include "utils/frame_mark.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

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
        framemark::printFrameMark();
        QCoreApplication::exit(0);
    });
    return app.exec();
}
