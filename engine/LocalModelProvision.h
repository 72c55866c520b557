#pragma once

#include "engine/ModelProvision.h"

// The model store of the active model (the built-in one, or the manifest
// VELMORA_MODEL_MANIFEST names) in the user's data folder.
class LocalModelProvision final : public ModelProvision {
public:
    QString revision() const override;
    QCoro::Task<QString> prepare(Progress progress, std::stop_token stop) override;
    void invalidateVerification() override;
    QCoro::Task<bool> filesIntact(std::stop_token stop) override;
};
