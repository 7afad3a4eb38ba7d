/*
 * Keeps a stack of pages and a list of overlays, each identified by ids from one counter, and
 * announces every change through signals. Pages are only added through `push` and removed through
 * `removeTopPage`, so each one is signalled. `back` closes overlays before it pops pages, and
 * `clearAndOpen` closes them all.
 */
#include "app/navigator.h"

#include "app/zarvi_error.h"

#include <algorithm>

Navigator::Navigator(QObject *parent) : QObject(parent) {}

const QStringList &Navigator::routes()
{
    // The only routes accepted; `checkRoute` throws `ZarviError` for any other.
    static const QStringList all = {PageRoute::Login, PageRoute::Dashboard, PageRoute::Chat, PageRoute::Search,
                                    PageRoute::NoSession};
    return all;
}

void Navigator::checkRoute(const QString &route)
{
    if (!routes().contains(route))
        throw ZarviError(QStringLiteral("unknown route: %1").arg(route));
}

QString Navigator::currentRoute() const
{
    return m_pages.isEmpty() ? QString() : m_pages.last().route;
}

QVariantMap Navigator::currentArguments() const
{
    return m_pages.isEmpty() ? QVariantMap() : m_pages.last().arguments;
}

// 0 stands for no page.
int Navigator::currentPageId() const
{
    return m_pages.isEmpty() ? 0 : m_pages.last().id;
}

void Navigator::removeTopPage()
{
    // Callers make sure the stack is not empty; this function does not check.
    const Page page = m_pages.takeLast();
    Q_EMIT pageRemoved(page.id, page.route);
}

void Navigator::push(const QString &route, const QVariantMap &arguments)
{
    checkRoute(route);
    // Pages and overlays draw from the same `m_nextId`, so a page and an overlay never share an
    // id.
    m_pages.append({m_nextId++, route, arguments});
    Q_EMIT pagePushed(m_pages.last().id, route, arguments);
    Q_EMIT currentRouteChanged();
}

void Navigator::replace(const QString &route, const QVariantMap &arguments)
{
    checkRoute(route);
    // The route is checked before removing, so an unknown route throws with the stack unchanged.
    if (!m_pages.isEmpty())
        removeTopPage();
    push(route, arguments);
}

void Navigator::clearAndOpen(const QString &route, const QVariantMap &arguments)
{
    checkRoute(route);
    // Overlays close first, each signalled, then pages top-down, and only then is the new root
    // pushed.
    closeAllOverlays();
    while (!m_pages.isEmpty())
        removeTopPage();
    push(route, arguments);
}

bool Navigator::back()
{
    // Notices go first wherever they sit: the newest notice closes even above a non-dismissable
    // overlay.
    for (int i = static_cast<int>(m_overlays.size()) - 1; i >= 0; --i) {
        if (m_overlays.at(i).kind == Notice) {
            closeOverlay(m_overlays.at(i).id);
            return true;
        }
    }
    if (!m_overlays.isEmpty()) {
        // A non-dismissable top overlay blocks back entirely, pages included.
        if (!m_overlays.last().dismissable)
            return false;
        closeOverlay(m_overlays.last().id);
        return true;
    }
    // Back never pops the last page; with only Login on the stack it returns false.
    if (m_pages.size() > 1) {
        removeTopPage();
        Q_EMIT currentRouteChanged();
        return true;
    }
    return false;
}

bool Navigator::hasPage(int pageId) const
{
    return std::any_of(m_pages.begin(), m_pages.end(), [pageId](const Page &page) { return page.id == pageId; });
}

bool Navigator::leavePage(const QString &route)
{
    // Acts only when route is the top page and not the only one, so a repeated call for a page
    // already left does nothing.
    if (m_pages.size() < 2 || m_pages.last().route != route)
        return false;
    removeTopPage();
    Q_EMIT currentRouteChanged();
    return true;
}

int Navigator::openOverlay(OverlayKind kind, const QString &name, const QVariantMap &properties)
{
    const Overlay overlay{m_nextId++, kind, name, properties};
    m_overlays.append(overlay);
    Q_EMIT overlayOpened(overlay.id, kind, name, properties);
    Q_EMIT overlaysChanged();
    return overlay.id;
}

void Navigator::closeOverlay(int id)
{
    for (int i = 0; i < m_overlays.size(); ++i) {
        if (m_overlays.at(i).id == id) {
            m_overlays.removeAt(i);
            Q_EMIT overlayClosed(id);
            Q_EMIT overlaysChanged();
            return;
        }
    }
}

void Navigator::setOverlayDismissable(int id, bool dismissable)
{
    // An unknown id changes nothing.
    for (Overlay &overlay : m_overlays)
        if (overlay.id == id)
            overlay.dismissable = dismissable;
}

void Navigator::closeAllOverlays()
{
    while (!m_overlays.isEmpty())
        closeOverlay(m_overlays.last().id);
}

QVariantMap Navigator::pageAt(int index) const
{
    // Out-of-range indexes give an empty map rather than failing.
    if (index < 0 || index >= m_pages.size())
        return {};
    QVariantMap page;
    page.insert(QStringLiteral("route"), m_pages.at(index).route);
    page.insert(QStringLiteral("arguments"), m_pages.at(index).arguments);
    return page;
}
