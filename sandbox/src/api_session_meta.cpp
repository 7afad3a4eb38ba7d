// Endpoint group: being written.

#include "api_util.h"
#include "sandbox.h"

void registerSessionMetaRoutes(Sandbox &)
{
}
