#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

// What belongs to the window rather than to a screen: the transient message bar, quitting,
// the layout's threshold and the panel's sign-out. The window (Main.qml) shows the bar and
// closes on these signals.
class Shell : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Shows the take's notices in the bar, wherever the take dialog was opened from.
    explicit Shell(QObject *parent = nullptr);

    // The wide layout's threshold: 800 logical pixels and over.
    Q_INVOKABLE static bool isDesktop(double width) { return width >= 800; }
    // The transient bar at the bottom of the window; a new one replaces the one showing.
    // An empty colour is the default dark bar; 0 ms the default display time.
    // A title, when given, leads the text in bold.
    Q_INVOKABLE void showMessageBar(const QString &text, const QString &color = QString(), int durationMs = 0,
                                    const QString &title = QString());
    // A moment as the lists show it: "HH:mm" today, "dd/MM HH:mm" on another day.
    Q_INVOKABLE static QString formatDateTime(const QDateTime &at);
    // A window shortcut for a screen to carry out ("search", "composer", "reply",
    // "sessionMenu", "attach"): whichever screen shows that control takes it.
    Q_INVOKABLE void requestAction(const QString &action) { Q_EMIT actionRequested(action); }
    // Text typed where it cannot go (the message list): the composer on screen takes the
    // keyboard and the text.
    Q_INVOKABLE void requestTyping(const QString &text) { Q_EMIT typingRequested(text); }
    // Ends the client (the window closes without asking).
    Q_INVOKABLE void quit();
    // The account logout of the panel's menu, without waiting; a failure is logged.
    Q_INVOKABLE static void logout();

Q_SIGNALS:
    void messageBarRequested(const QString &text, const QString &color, int durationMs, const QString &title);
    void quitRequested();
    void actionRequested(const QString &action);
    void typingRequested(const QString &text);
};
