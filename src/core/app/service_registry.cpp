/*
 * Keeps one controller per type, owned by this registry, and ties each started instance to the
 * navigator page shown at its first look-up. setNavigator subscribes to page removal, and
 * removeBoundTo then takes out every entry started under that page id, runs its close hook and
 * deletes it later. Entries started under page id 0, as when no navigator is set, stay until
 * clear().
 */
#include "app/service_registry.h"

#include "app/navigator.h"

ServiceRegistry::ServiceRegistry(QObject *parent) : QObject(parent) {}

ServiceRegistry::~ServiceRegistry()
{
    clear();
}

ServiceRegistry &ServiceRegistry::instance()
{
    static ServiceRegistry registry;
    return registry;
}

void ServiceRegistry::setNavigator(Navigator *navigator)
{
    // Drops every connection from the previous navigator to this registry, so a page removal is
    // never handled twice.
    if (m_navigator)
        disconnect(m_navigator, nullptr, this, nullptr);
    m_navigator = navigator;
    if (navigator)
        connect(navigator, &Navigator::pageRemoved, this, [this](int pageId) { removeBoundTo(pageId); });
}

int ServiceRegistry::currentPageId() const
{
    return m_navigator ? m_navigator->currentPageId() : 0;
}

void ServiceRegistry::removeBoundTo(int pageId)
{
    QList<QObject *> removed;
    // Unstarted entries are skipped: their page id is only fixed by the first look-up.
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->started && it->pageId == pageId) {
            removed.append(it->object.data());
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    // Entries are erased before any close hook runs, so the hooks never run while the hash is
    // being iterated.
    for (QObject *object : removed) {
        // Null when the object was already destroyed, since the entry holds it through a QPointer.
        if (!object)
            continue;
        if (auto *service = dynamic_cast<Service *>(object))
            service->onClose();
        // Later: a handler of the page's removal may still be running inside this object.
        object->deleteLater();
    }
}

void ServiceRegistry::clear()
{
    // Empties the hash before deleting, working on a copy.
    const auto entries = m_entries;
    m_entries.clear();
    for (const Entry &entry : entries)
        delete entry.object.data();
}
