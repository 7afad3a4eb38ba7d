/*
 * Builds Department objects from JSON and reads the department's waiting sessions into its
 * observable list.
 */
#include "models/department.h"

#include "utils/json_reader.h"

#include <QJsonArray>

Department::Department(qint64 id, QString name, QObject *parent)
    : QObject(parent), m_id(id), m_name(std::move(name)), m_sessions(new ObservableList<QSharedPointer<Session>>(this))
{
}

QSharedPointer<Department> Department::fromJson(const QJsonObject &object)
{
    return readFromQt<Department>(object);
}

QSharedPointer<Department> Department::fromJson(const JsonObjectView &object)
{
    const JsonReader r(object, "Department");
    const qint64 id = r.integer("id");
    QString name = r.text("name");
    QList<QSharedPointer<Session>> sessions;
    // A missing sessions array leaves the list empty; any element that is not an object, or any
    // session that fails to read, fails the whole department.
    if (const auto array = r.optArray("sessions")) {
        sessions.reserve(array->size());
        for (const JsonValueView v : *array) {
            if (!v.isObject())
                r.fail("sessions", "must hold only objects");
            sessions.append(Session::fromJson(v.toObject()));
        }
    }
    // All sessions are read before the department exists, so a failure leaves no half-built
    // department; an empty list is never set.
    auto department = QSharedPointer<Department>::create(id, std::move(name));
    if (!sessions.isEmpty())
        department->m_sessions->setItems(std::move(sessions));
    return department;
}
