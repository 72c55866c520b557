#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <stop_token>

// Where the engine's model files come from: the store that downloads and
// verifies them. The engine sees only these operations, so its
// preparation rules can be exercised without a network or a disk.
class ModelProvision {
public:
    using Progress = std::function<void(double)>;

    virtual ~ModelProvision() = default;

    // The revision of the active model; part of every translation's cache key.
    virtual QString revision() const = 0;
    // Puts the verified model files in place and returns their folder.
    virtual QCoro::Task<QString> prepare(Progress progress, std::stop_token stop) = 0;
    // Makes the next preparation hash every file again instead of trusting
    // its earlier verification.
    virtual void invalidateVerification() = 0;
    // Hashes every file of the prepared model again; false when one no longer
    // matches the manifest.
    virtual QCoro::Task<bool> filesIntact(std::stop_token stop) = 0;
};
