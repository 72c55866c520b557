#pragma once

#include "llm/ModelConfig.h"
#include "llm/QuantizedMatrix.h"
#include "llm/WeightArena.h"

#include <memory>
#include <stop_token>
#include <vector>

namespace llm {

class SafeTensors;
class ThreadPool;

struct Qwen3LayerWeights {
    std::vector<float> inputNorm, postAttentionNorm, queryNorm, keyNorm;
    QuantizedMatrix query, key, value, attentionOutput;
    QuantizedMatrix gate, up, down;
};

// All weights of a Qwen3 model, checked against the config and repacked.
struct Qwen3Weights {
    std::unique_ptr<WeightArena> arena; // holds every matrix below
    QuantizedMatrix embedding;
    std::vector<Qwen3LayerWeights> layers;
    std::vector<float> finalNorm;
    QuantizedMatrix untiedOutput; // empty with tied embeddings

    // Throws LoadStopped once `stop` is requested, at the latest one matrix
    // later.
    static Qwen3Weights load(const ModelConfig &config, const SafeTensors &tensors, ThreadPool &pool,
                             std::stop_token stop = {});

    const QuantizedMatrix &output() const { return untiedOutput.rows() ? untiedOutput : embedding; }
    size_t bytes() const;
};

} // namespace llm
