/*
 * Connects the store's changesCompleted to runPending, so a pending call runs then. With a null
 * store, nothing is connected.
 */
#include "StoreChangeCall.h"

#include "Services/EnvironmentStore.h"

StoreChangeCall::StoreChangeCall(EnvironmentStore *store, std::function<void()> call, QObject *parent)
    : NextTurnCall(std::move(call), parent) {
    if (store)
        connect(store, &EnvironmentStore::changesCompleted, this, &NextTurnCall::runPending);
}
