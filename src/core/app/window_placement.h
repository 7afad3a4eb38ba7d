#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <optional>

// The main window's size, place and maximised state, kept between runs in the state folder.
struct WindowPlacement
{
    QRect geometry; // the normal (not maximised) frame-less geometry
    bool maximized = false;

    // Where a first start opens: the designed size, or 90 % of a smaller screen, centred.
    static QRect firstStart(const QRect &available);

    // The saved geometry made visible on today's screens: kept when its top edge is reachable
    // on one of them, else moved (and shrunk where needed) onto the screen it overlaps most, or
    // onto the primary screen. screens are available areas; the first is the primary.
    static QRect fit(const QRect &saved, const QList<QRect> &screens);

    static std::optional<WindowPlacement> read(const QString &path);
    // Returns false when the file cannot be written.
    bool write(const QString &path) const;
};
