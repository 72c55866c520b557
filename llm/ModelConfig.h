#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace llm {

// The fields of a model directory's config.json the runtime uses. Only
// Qwen3 dense models with MLX affine quantization are accepted.
struct ModelConfig {
    int hiddenSize = 0;
    int intermediateSize = 0;
    int layers = 0;
    int attentionHeads = 0;
    int keyValueHeads = 0;
    int headDim = 0;
    float rmsNormEps = 1e-6f;
    double ropeTheta = 1000000.0;
    int vocabSize = 0;
    bool tieWordEmbeddings = false;
    int maxPositionEmbeddings = 0;
    int groupSize = 0;
    int bits = 0;
    std::vector<int32_t> eosTokenIds; // from config.json, may be empty

    static ModelConfig fromFile(const std::filesystem::path &configJson);
};

} // namespace llm
