#pragma once

// What the conversation benchmark measures in a list view, shared by the client run
// (bench_chat --client) and the floor program (chat_floor) so that both are timed alike:
//  - open: from the call that gives the list its rows to the first frame painted with the list
//    at its last row;
//  - walk: from there to the first row, ten rows at a time, each step positioned with
//    ListView.positionViewAtIndex(row, ListView.Beginning) and waited for until painted;
//  - the process's peak RSS (VmHWM) afterwards.
// The result is one line on stdout: "CHAT_RESULT <open ms> <walk ms> <peak RSS kB> <steps>".

#include "utils/frame_mark.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <functional>

namespace listwalk {

constexpr int kStep = 10;
constexpr int kFrameTimeoutMs = 30000;

using framemark::peakRssKb;

inline QQuickItem *itemAt(QQuickItem *list, int row)
{
    QQuickItem *item = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, row));
    return item;
}

// The row's delegate exists and lies, at least in part, inside the view.
inline bool rowShown(QQuickItem *list, int row)
{
    QQuickItem *item = itemAt(list, row);
    if (!item || !item->isVisible())
        return false;
    const qreal top = list->property("contentY").toReal();
    const qreal bottom = top + list->height();
    return item->y() < bottom && item->y() + item->height() > top;
}

inline bool atEnd(QQuickItem *list, int rows)
{
    return list->property("count").toInt() == rows && list->property("atYEnd").toBool() && rowShown(list, rows - 1);
}

// Runs the event loop until a frame is swapped for which done() holds (asking for another
// frame after each one that does not); the milliseconds from `timer`'s start to that frame,
// or a negative number after kFrameTimeoutMs.
inline double untilFrame(QQuickWindow *window, const QElapsedTimer &timer, const std::function<bool()> &done)
{
    QEventLoop loop;
    double at = -1;
    const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        if (at >= 0)
            return;
        if (done()) {
            at = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            loop.quit();
        } else {
            window->update();
        }
    });
    QTimer::singleShot(kFrameTimeoutMs, &loop, &QEventLoop::quit);
    window->update();
    loop.exec();
    QObject::disconnect(connection);
    return at;
}

struct Result
{
    double openMs = -1;
    double walkMs = -1;
    int steps = 0;
    QString error;
};

// `open` gives the list (already shown, empty or holding something else) its `rows` rows the
// way the screen does; `beforeWalk` readies the screen for positioning from outside.
inline Result measure(QQuickWindow *window, QQuickItem *list, int rows, const std::function<void()> &open,
                      const std::function<void()> &beforeWalk = {})
{
    Result r;
    QElapsedTimer timer;
    timer.start();
    open();
    r.openMs = untilFrame(window, timer, [&] { return atEnd(list, rows); });
    if (r.openMs < 0) {
        r.error = QStringLiteral("the list did not show its last row");
        return r;
    }
    // What follows the first frame (the screen's second settling at the end) is not the walk's.
    QCoreApplication::processEvents();
    if (qEnvironmentVariableIsSet("ZARVI_BENCH_OPEN_ONLY")) { // to profile the opening by hand
        r.walkMs = 0;
        return r;
    }
    if (beforeWalk)
        beforeWalk();
    timer.restart();
    for (int row = rows - 1 - kStep;; row -= kStep) {
        if (row < 0)
            row = 0;
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 0 /* ListView.Beginning */));
        ++r.steps;
        if (untilFrame(window, timer, [&] { return rowShown(list, row); }) < 0) {
            r.error = QStringLiteral("row %1 was not shown").arg(row);
            return r;
        }
        if (row == 0)
            break;
    }
    r.walkMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (!list->property("atYBeginning").toBool())
        r.error = QStringLiteral("the walk did not end at the first row");
    return r;
}

inline int print(const Result &r)
{
    if (!r.error.isEmpty()) {
        std::fprintf(stderr, "list walk: %s\n", qPrintable(r.error));
        return 1;
    }
    std::printf("CHAT_RESULT %.3f %.3f %ld %d\n", r.openMs, r.walkMs, peakRssKb(), r.steps);
    std::fflush(stdout);
    return 0;
}

// The rendering every run uses, set before the application starts.
inline void setRenderingEnvironment()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    qputenv("TZ", "America/Sao_Paulo");
    tzset();
}

} // namespace listwalk
