// The forward pass against an independent NumPy implementation of the same
// small random models, for every kernel this CPU runs.
#include "ReferenceModel.h"

#include "llm/Kernel.h"
#include "llm/ModelConfig.h"
#include "llm/Qwen3Transformer.h"
#include "llm/Qwen3Weights.h"
#include "llm/SafeTensors.h"
#include "llm/ThreadPool.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace {

struct ReferenceCase {
    const char *name;
    std::vector<std::string> arguments;
    // Over a long prompt some int8 activation always lands on a rounding
    // edge, so only the float reference's tolerance holds there.
    bool nearRoundingEdges = false;
};

// A random model can sit on a rounding edge where one int8 activation that
// rounds the other way moves the logits by percents (seen with some seeds);
// these seeds are well away from such edges, so the tolerance can be tight.
const ReferenceCase referenceCases[] = {
    {"Bits4Group64Bf16", {"--bits", "4", "--group", "64", "--head-dim", "48", "--seed", "1"}},
    {"Bits8Group32F16UntiedSplit",
     {"--bits", "8", "--group", "32", "--head-dim", "40", "--scale-dtype", "f16", "--norm-dtype", "f32", "--untied",
      "--split", "--layers", "3", "--seed", "2"}},
    {"Bits4Group128F16Norms",
     {"--bits", "4", "--group", "128", "--head-dim", "64", "--intermediate", "384", "--norm-dtype", "f16", "--vocab",
      "250", "--seed", "5"}},
    {"Bits8Group64Bf16", {"--bits", "8", "--group", "64", "--head-dim", "32", "--heads", "6", "--kv-heads", "3",
                          "--hidden", "64", "--intermediate", "192", "--seed", "4"}},
    // Past several blocks of positions, so one decoding token's attention is
    // split over the threads and merged.
    {"Bits4Group64LongPrompt", {"--prompt-tokens", "150", "--seed", "3"}, true},
};

class Qwen3ReferenceTest : public testing::TestWithParam<ReferenceCase> {};

size_t argmax(std::span<const float> values)
{
    return size_t(std::max_element(values.begin(), values.end()) - values.begin());
}

// Largest difference relative to the largest reference logit.
double relativeError(std::span<const float> ours, const nlohmann::json &reference)
{
    double largest = 0, difference = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        const double expected = reference[i].get<double>();
        largest = std::max(largest, std::fabs(expected));
        difference = std::max(difference, std::fabs(ours[i] - expected));
    }
    return difference / largest;
}

TEST_P(Qwen3ReferenceTest, LogitsAndGreedyContinuationMatchNumPy)
{
    TemporaryDirectory directory;
    writeReferenceModel(directory.path(), GetParam().arguments);
    nlohmann::json reference = nlohmann::json::parse(std::ifstream(directory.path() / "reference.json"));
    const std::vector<int32_t> prompt = reference["prompt"];
    const std::vector<int32_t> continuation = reference["continuation"];

    const auto config = llm::ModelConfig::fromFile(directory.path() / "config.json");
    const auto tensors = llm::SafeTensors::openDirectory(directory.path());
    llm::ThreadPool pool(3);
    const auto weights = llm::Qwen3Weights::load(config, tensors, pool);
    ASSERT_EQ(reference["logits"][0].size(), size_t(config.vocabSize));

    for (const llm::Kernel *kernel : llm::supportedKernels()) {
        // Whole prompt in one step, and in steps smaller than the prompt.
        for (int stepTokens : {512, 4}) {
            SCOPED_TRACE(std::string(kernel->name) + ", prefill steps of " + std::to_string(stepTokens));
            llm::Qwen3Transformer transformer(config, weights, pool, *kernel, stepTokens);
            std::span<const float> logits;
            for (size_t start = 0; start < prompt.size(); start += stepTokens)
                logits = transformer.step(std::span(prompt).subspan(
                    start, std::min<size_t>(stepTokens, prompt.size() - start)));
            for (size_t i = 0; i < continuation.size(); ++i) {
                SCOPED_TRACE("position " + std::to_string(transformer.position() - 1));
                // The int8 activations stay close to exact float arithmetic too.
                EXPECT_LT(relativeError(logits, reference["float_logits"][i]), 0.05);
                if (!GetParam().nearRoundingEdges) {
                    EXPECT_LT(relativeError(logits, reference["logits"][i]), 2e-4);
                    ASSERT_EQ(argmax(logits), size_t(continuation[i]));
                }
                logits = transformer.step(std::span(&continuation[i], 1));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Models, Qwen3ReferenceTest, testing::ValuesIn(referenceCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
