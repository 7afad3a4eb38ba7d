#pragma once

#include "app/observable.h"
#include "models/department.h"
#include "models/session.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QTimer>

class ServiceRegistry;
class ActiveSessionsController;
class HoldingSessionsController;

// The session search of the search dialog and the search page: filters the sessions the client
// already holds (active first, then each queue in department order) by the customer's name or
// number. Typing is debounced: each change of the query restarts a 500 ms timer, and the
// search runs once with the text of the last change.
class SessionSearch : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(ObservableListBase *results READ resultsModel CONSTANT)

public:
    static constexpr int debounceMs = 500;

    // Finds both session controllers in the registry and searches for the empty text at once.
    explicit SessionSearch(ServiceRegistry &registry, QObject *parent = nullptr);

    QString query() const { return m_query; }
    // Records the text and (re)starts the debounce timer.
    void setQuery(const QString &text);
    bool searchPending() const { return m_timer.isActive(); }

    ObservableList<QSharedPointer<Session>> *results() const { return m_results; }
    ObservableListBase *resultsModel() const { return m_results; }

    // Runs the search for q now and sets results (a snapshot of the two lists).
    Q_INVOKABLE void getSessions(const QString &q);

    // The match rule on its own: lower-case substring of the customer's current name or number;
    // an empty query matches everything.
    static QList<QSharedPointer<Session>> matching(const QList<QSharedPointer<Session>> &active,
                                                   const QList<QSharedPointer<Department>> &departments,
                                                   const QString &q);

Q_SIGNALS:
    void queryChanged();
    // A search ran (at once or when the debounce fired) for this text.
    void searched(const QString &q);

private:
    ActiveSessionsController *m_active;
    HoldingSessionsController *m_holding;
    ObservableList<QSharedPointer<Session>> *m_results;
    QString m_query;
    QString m_pending;
    QTimer m_timer;
};
