/*
 * Forwards each ModelProvision operation to LocalModelStore's static functions, always for the
 * store's own directory and manifest, so the engine reaches the real download and verification
 * code through its provision interface.
 */
#include "LocalModelProvision.h"

#include "model/LocalModelStore.h"

QString LocalModelProvision::revision() const { return LocalModelStore::revision(); }

QCoro::Task<QString> LocalModelProvision::prepare(Progress progress, std::stop_token stop)
{
    return LocalModelStore::prepare(LocalModelStore::directory(), LocalModelStore::manifest(), std::move(progress),
                                    std::move(stop));
}

void LocalModelProvision::invalidateVerification() { LocalModelStore::invalidateVerification(); }

QCoro::Task<bool> LocalModelProvision::filesIntact(std::stop_token stop)
{
    return LocalModelStore::verify(LocalModelStore::directory(), LocalModelStore::manifest(), std::move(stop));
}
