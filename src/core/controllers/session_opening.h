#pragma once

#include <QObject>

class ServiceRegistry;
class Session;
class SessionSearch;

// How a conversation is opened from a list the screens show: a row of the sessions panel or a
// result of the session search. Looks up ChatController, NotificationController and Navigator
// in the registry at each call, so it may be made before them.
class SessionOpening : public QObject
{
    Q_OBJECT

public:
    explicit SessionOpening(ServiceRegistry &registry, QObject *parent = nullptr);

    // A tapped row: the conversation refetches, the session becomes the open one and seen (in
    // the waiting counters for a waiting row); on the narrow layout "/chat" opens with it.
    Q_INVOKABLE void openRow(Session *session, bool holding);

    // A picked result (row of the search's results): the conversation refetches and, where a
    // session is open, shows this one; the page form also opens "/chat" with it. Unlike a row
    // of the panel, nothing is marked as seen. The result's own record is used, so a session
    // that left its queue since the search still opens.
    Q_INVOKABLE void openSearchResult(SessionSearch *search, int row, bool page);

    // The keyboard's moves through the panel: the active conversation `step` rows below (or
    // above) the open one in the list's order, the first or last one when none of that list is
    // open; and the first waiting session (the first queue's first). Each opens as a tapped row
    // would, but on the narrow layout's conversation page the page stays and shows it. False
    // when there is nothing to open.
    Q_INVOKABLE bool openNeighbour(int step);
    // A clicked notification's target: "session:<id>" opens that active session (the active
    // tab shown), "waiting:<id>" that waiting session (the waiting tab shown), "queue:<id>"
    // shows the waiting tab (leaving the narrow conversation page). False when what it named
    // is gone: the panel then shows the tab it would have been in.
    Q_INVOKABLE bool openNotified(const QString &target);
    Q_INVOKABLE bool openFirstWaiting();

private:
    void open(Session *session, bool holding);

    ServiceRegistry &m_registry;
};
