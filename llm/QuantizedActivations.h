#pragma once

#include "llm/Kernel.h"

#include <cstdint>
#include <vector>

namespace llm {

// Scratch space for activations quantized to int8 per group before they meet
// a quantized matrix. Sized once; quantizing allocates nothing.
class QuantizedActivations {
public:
    QuantizedActivations() = default;
    QuantizedActivations(int maxTokens, int maxCols, int groupSize);

    // Quantizes groups [firstGroup, endGroup) of token `token`, whose floats
    // start at `x`; groups are independent, so several threads may quantize
    // different groups at once.
    void quantizeGroups(int token, const float *x, int firstGroup, int endGroup);
    int groupSize() const { return groupSize_; }
    // The first `tokens` tokens, as quantized last.
    ActivationView view(int tokens) const;

private:
    int maxTokens_ = 0;
    int maxCols_ = 0;
    int groupSize_ = 0;
    std::vector<int8_t> values_;
    std::vector<float> scales_;
    std::vector<float> sums_;
};

} // namespace llm
