#include "app/window_placement.h"

#include <QSettings>
#include <algorithm>

namespace {

constexpr QSize kDesigned(1280, 800);
constexpr QSize kSmallest(360, 480);
// How much of the title strip must lie on a screen for the window to be reachable.
constexpr int kGrabWidth = 100;
constexpr int kTitleHeight = 32;

QRect centred(const QSize &size, const QRect &area)
{
    const QSize s = size.boundedTo(area.size());
    return QRect(area.x() + (area.width() - s.width()) / 2, area.y() + (area.height() - s.height()) / 2, s.width(),
                 s.height());
}

} // namespace

QRect WindowPlacement::firstStart(const QRect &available)
{
    if (kDesigned.width() <= available.width() && kDesigned.height() <= available.height())
        return centred(kDesigned, available);
    // A small screen: most of it, with a margin that shows it is a window.
    const QSize room(available.width() * 9 / 10, available.height() * 9 / 10);
    return centred(kDesigned.boundedTo(room).expandedTo(kSmallest), available);
}

QRect WindowPlacement::fit(const QRect &saved, const QList<QRect> &screens)
{
    if (screens.isEmpty())
        return saved;
    const QSize size = saved.size().expandedTo(kSmallest);
    const QRect title(saved.x(), saved.y(), size.width(), kTitleHeight);
    for (const QRect &screen : screens) {
        const QRect reachable = title.intersected(screen);
        if (reachable.width() >= std::min(kGrabWidth, size.width()) && reachable.height() >= kTitleHeight / 2) {
            if (size.width() <= screen.width() && size.height() <= screen.height())
                return QRect(saved.topLeft(), size);
            break; // reachable but larger than its screen: brought inside below
        }
    }
    const QRect *best = &screens.constFirst();
    qint64 bestArea = 0;
    for (const QRect &screen : screens) {
        const QRect overlap = QRect(saved.topLeft(), size).intersected(screen);
        const qint64 area = qint64(overlap.width()) * overlap.height();
        if (area > bestArea) {
            bestArea = area;
            best = &screen;
        }
    }
    const QSize inside = size.boundedTo(best->size());
    if (bestArea == 0)
        return centred(inside, *best);
    // Slide it inside the screen it mostly is on, keeping as much of its place as fits.
    const int x = std::clamp(saved.x(), best->left(), best->left() + best->width() - inside.width());
    const int y = std::clamp(saved.y(), best->top(), best->top() + best->height() - inside.height());
    return QRect(QPoint(x, y), inside);
}

std::optional<WindowPlacement> WindowPlacement::read(const QString &path)
{
    const QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError || !file.contains(QStringLiteral("window/geometry")))
        return std::nullopt;
    const QRect geometry = file.value(QStringLiteral("window/geometry")).toRect();
    // A hand-edited or damaged file is a first start, not a window of no size.
    if (!geometry.isValid() || geometry.width() > 100000 || geometry.height() > 100000)
        return std::nullopt;
    return WindowPlacement{geometry, file.value(QStringLiteral("window/maximized")).toBool()};
}

bool WindowPlacement::write(const QString &path) const
{
    QSettings file(path, QSettings::IniFormat);
    file.setValue(QStringLiteral("window/geometry"), geometry);
    file.setValue(QStringLiteral("window/maximized"), maximized);
    file.sync();
    return file.status() == QSettings::NoError;
}
