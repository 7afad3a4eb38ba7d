#pragma once

#include "app/zarvi_error.h"

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <typeindex>

class Navigator;

// Lifecycle hooks of a registered controller.
class Service
{
public:
    virtual ~Service() = default;
    // Runs once, at the first look-up (registering performs one). May start async work.
    virtual void onInit() {}
    // Runs when a route-bound instance is removed with its page.
    virtual void onClose() {}
};

// One instance per controller type, found by type. The registry owns what it keeps.
// An instance whose start hook runs while a page is shown belongs to that page and is removed
// (close hook, then deleted) when the page leaves the navigator's stack; instances started
// before the first page live for the whole run.
class ServiceRegistry : public QObject
{
    Q_OBJECT
public:
    explicit ServiceRegistry(QObject *parent = nullptr);
    ~ServiceRegistry() override;

    // The process-wide registry.
    static ServiceRegistry &instance();

    void setNavigator(Navigator *navigator);

    // Keeps the first instance of a type: a later one is deleted unstarted and the registered
    // one is returned.
    template <typename T>
    T *put(T *object)
    {
        static_assert(std::is_base_of_v<QObject, T>, "services are QObjects");
        const std::type_index key(typeid(T));
        if (!m_entries.contains(key)) {
            m_entries.insert(key, Entry{object, false, 0});
            object->setParent(this);
        } else if (m_entries.value(key).object != object) {
            delete object;
        }
        return find<T>();
    }

    // Throws ZarviError naming the type when it was never registered.
    template <typename T>
    T *find()
    {
        const std::type_index key(typeid(T));
        auto it = m_entries.find(key);
        if (it == m_entries.end())
            throw ZarviError(QStringLiteral("no service registered for type %1")
                                 .arg(QLatin1String(T::staticMetaObject.className())));
        T *object = static_cast<T *>(it->object.data());
        if (!it->started) {
            it->started = true;
            it->pageId = currentPageId();
            if constexpr (std::is_base_of_v<Service, T>)
                static_cast<Service *>(object)->onInit();
        }
        return object;
    }

    template <typename T>
    bool has() const
    {
        return m_entries.contains(std::type_index(typeid(T)));
    }

    // Removes every instance (tests).
    void clear();

private:
    struct Entry
    {
        QPointer<QObject> object;
        bool started;
        int pageId; // 0: lives for the whole run
    };
    int currentPageId() const;
    void removeBoundTo(int pageId);

    QHash<std::type_index, Entry> m_entries;
    QPointer<Navigator> m_navigator;
};
