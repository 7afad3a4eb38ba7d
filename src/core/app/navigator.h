#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The window's pages by route; QML reads the same names from Navigator (Navigator.chatRoute, …).
namespace PageRoute {
inline const QString Login = QStringLiteral("/login");
inline const QString Dashboard = QStringLiteral("/");
inline const QString Chat = QStringLiteral("/chat");
inline const QString Search = QStringLiteral("/search");
inline const QString NoSession = QStringLiteral("/no-session");
// The new-conversation form as a page of its own on the narrow layout.
} // namespace PageRoute

// The page stack and the overlay stack of the window. Pages are reached by route name;
// overlays are the titled notice, dialogs and sheets. A notice always stands above dialogs
// and sheets, which stand above pages, so one step back closes a notice first, then the top
// dialog or sheet, then the page. The QML shell mirrors these signals; it never keeps a
// stack of its own.
class Navigator : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString currentRoute READ currentRoute NOTIFY currentRouteChanged)
    Q_PROPERTY(int depth READ depth NOTIFY currentRouteChanged)
    Q_PROPERTY(int overlayCount READ overlayCount NOTIFY overlaysChanged)
    Q_PROPERTY(QString loginRoute MEMBER m_loginRoute CONSTANT)
    Q_PROPERTY(QString dashboardRoute MEMBER m_dashboardRoute CONSTANT)
    Q_PROPERTY(QString chatRoute MEMBER m_chatRoute CONSTANT)
    Q_PROPERTY(QString searchRoute MEMBER m_searchRoute CONSTANT)
    Q_PROPERTY(QString noSessionRoute MEMBER m_noSessionRoute CONSTANT)
public:
    enum OverlayKind { Notice, Dialog, Sheet };
    Q_ENUM(OverlayKind)

    struct Page
    {
        int id;
        QString route;
        QVariantMap arguments;
    };
    struct Overlay
    {
        int id;
        OverlayKind kind;
        QString name;
        QVariantMap properties;
        bool dismissable = true;
    };

    explicit Navigator(QObject *parent = nullptr);

    static const QStringList &routes();

    QString currentRoute() const;
    QVariantMap currentArguments() const;
    int currentPageId() const;
    bool hasPage(int pageId) const;
    int depth() const { return static_cast<int>(m_pages.size()); }
    const QList<Page> &pages() const { return m_pages; }
    const QList<Overlay> &overlays() const { return m_overlays; }
    int overlayCount() const { return static_cast<int>(m_overlays.size()); }

    // Unknown routes throw ZarviError: a route name is a programming contract.
    Q_INVOKABLE void push(const QString &route, const QVariantMap &arguments = {});
    Q_INVOKABLE void replace(const QString &route, const QVariantMap &arguments = {});
    Q_INVOKABLE void clearAndOpen(const QString &route, const QVariantMap &arguments = {});
    // One step back; false when there was nothing to close (a lone page stays) or when the top
    // dialog or sheet may not be dismissed now (it stays, and so does everything beneath it).
    Q_INVOKABLE bool back();
    // Removes the top page when it has that route, leaving the overlays above it as they are
    // (a session's page leaves while the dialog that ended the session still closes itself);
    // false when the top page is another one or the only one.
    Q_INVOKABLE bool leavePage(const QString &route);
    // {"route", "arguments"} of the page at that depth (0 is the bottom); empty when none.
    Q_INVOKABLE QVariantMap pageAt(int index) const;

    Q_INVOKABLE int openOverlay(OverlayKind kind, const QString &name, const QVariantMap &properties = {});
    Q_INVOKABLE void closeOverlay(int id);
    Q_INVOKABLE void closeAllOverlays();
    // Whether the step back may close that overlay (a forced update, a dialog whose action
    // runs); overlays open dismissable.
    Q_INVOKABLE void setOverlayDismissable(int id, bool dismissable);
    // A sheet's window has gone from the screen, after its overlay was closed (the screen's
    // own focus comes back only then).
    Q_INVOKABLE void notifySheetGone() { Q_EMIT sheetGone(); }

Q_SIGNALS:
    void pagePushed(int pageId, const QString &route, const QVariantMap &arguments);
    // A page left the stack (popped, replaced or cleared); route-bound services go with it.
    void pageRemoved(int pageId, const QString &route);
    void currentRouteChanged();
    void overlayOpened(int id, Navigator::OverlayKind kind, const QString &name, const QVariantMap &properties);
    void overlayClosed(int id);
    void overlaysChanged();
    void sheetGone();

private:
    static void checkRoute(const QString &route);
    void removeTopPage();
    const QString m_loginRoute = PageRoute::Login;
    const QString m_dashboardRoute = PageRoute::Dashboard;
    const QString m_chatRoute = PageRoute::Chat;
    const QString m_searchRoute = PageRoute::Search;
    const QString m_noSessionRoute = PageRoute::NoSession;
    int m_nextId = 1;
    QList<Page> m_pages;
    QList<Overlay> m_overlays;
};
