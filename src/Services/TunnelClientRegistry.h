#pragma once

#include "Platform/ProcessSignals.h"

// The tunnel clients this application has started and not yet seen end, kept in the user defaults
// ("runningTunnels") with the id and start time of each client and of the application that started it.
// A client is ended with the application however it ends; one that still runs after its application
// has gone is stopped by the next application that starts, and a reused id is never signalled.
namespace TunnelClientRegistry {

void record(const ProcessSignals::Identity &client);
void forget(const ProcessSignals::Identity &client);

// Stops the recorded clients whose application has ended (SIGTERM to each one's tree now, SIGKILL to
// what is left of it 3 seconds later) and forgets them with those that have ended.
void stopLeftovers();

} // namespace TunnelClientRegistry
