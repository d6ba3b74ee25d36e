#pragma once

#include "Models/DevEnvironment.h"

class EnvironmentStore;
class TunnelManager;

// The actions that the environment row and the detail screen share.
namespace EnvironmentActions {

// Starts the environment's command; when a process started, marks the environment running with it.
void run(const DevEnvironment &environment, EnvironmentStore *store);

// Stops the environment's tunnel, then its process tree, then marks it stopped; nothing without a pid.
void stop(const DevEnvironment &environment, EnvironmentStore *store, TunnelManager *tunnelManager);

// The public URL of the environment's active tunnel, or an empty text when it has none.
QString activeTunnelURL(const QUuid &environmentId, const TunnelManager *tunnelManager);

// Clears the clipboard, then puts the text on it as plain text.
void copyText(const QString &text);

} // namespace EnvironmentActions
