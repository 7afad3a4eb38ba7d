/*
 * Declares Department, a queue of sessions that QML sees through its id, its name and a sessions
 * list model.
 */
#pragma once

#include "app/observable.h"
#include "models/session.h"

#include <QJsonObject>
#include <QObject>
#include <QSharedPointer>
#include <QString>

class JsonObjectView;

// A queue of sessions waiting to be taken.
class Department : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 id READ id CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(ObservableListBase *sessions READ sessionsModel CONSTANT)

public:
    Department(qint64 id, QString name, QObject *parent = nullptr);

    // Throws RecordError; one bad session fails the department.
    static QSharedPointer<Department> fromJson(const QJsonObject &object);
    static QSharedPointer<Department> fromJson(const JsonObjectView &object);

    qint64 id() const { return m_id; }
    QString name() const { return m_name; }
    // Both accessors return the same list: the typed pointer for C++ and the base pointer behind
    // the QML property.
    ObservableList<QSharedPointer<Session>> *sessions() const { return m_sessions; }
    ObservableListBase *sessionsModel() const { return m_sessions; }

private:
    qint64 m_id;
    QString m_name;
    // Made in the constructor as a child of this department, so it is deleted together with the
    // department.
    ObservableList<QSharedPointer<Session>> *m_sessions;
};
