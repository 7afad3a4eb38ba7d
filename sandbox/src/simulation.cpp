// The simulated desk: being written.

#include "sandbox.h"

void startSimulation(Sandbox &)
{
}
