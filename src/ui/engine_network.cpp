#include "engine_network.h"

#include "net/bounded_access.h"

#include <QQmlEngine>

QNetworkAccessManager *EngineNetworkFactory::create(QObject *parent)
{
    return new BoundedAccessManager(FetchLimits::pictures(), AddressPolicy::publicOrServer(), parent);
}

void EngineNetworkFactory::install(QQmlEngine &engine)
{
    static EngineNetworkFactory factory; // outlives every engine: the engine does not own it
    engine.setNetworkAccessManagerFactory(&factory);
}
