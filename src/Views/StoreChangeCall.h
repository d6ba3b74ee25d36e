#pragma once

#include "Helpers/NextTurnCall.h"

class EnvironmentStore;

// A screen's follow-up to the store's changes, made once per change: the store's notifications schedule
// it, and it runs as soon as the store's outermost operation is over, or, for a change made outside one,
// on the next turn of the event loop. One operation publishes many notifications (deleting a folder one
// for each of its environments): a screen that followed each would rebuild as often for one change.
class StoreChangeCall : public NextTurnCall {
    Q_OBJECT

public:
    StoreChangeCall(EnvironmentStore *store, std::function<void()> call, QObject *parent);
};
