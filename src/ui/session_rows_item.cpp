/*
 * Gives QML a SessionRows bound to the process-wide service registry.
 */
#include "session_rows_item.h"

#include "qml_controllers.h"

SessionRowsItem::SessionRowsItem(QObject *parent) : SessionRows(ServiceRegistry::instance(), parent)
{
    screens::installHooks();
}
