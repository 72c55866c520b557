/*
 * Checks that ModelConfig::fromFile reads a Qwen3 config.json into its fields, and that it refuses
 * configs it cannot run. Each refusal must be an llm::Error whose message names both the field and
 * the file. Each case starts from the same valid config, changes one thing, writes it to one
 * temporary file and loads it again. Text that is not JSON must also end in llm::Error.
 */
#include "ReferenceModel.h"

#include "llm/Error.h"
#include "llm/ModelConfig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace {

using nlohmann::json;
using testing::HasSubstr;

// A valid baseline: 2560 hidden dimensions make 40 whole groups of 64, 32 heads divide evenly by 8
// key-value heads, and 128 is an even head dimension.
json qwen3Config()
{
    return json::parse(R"({
        "model_type": "qwen3", "hidden_size": 2560, "intermediate_size": 9728, "num_hidden_layers": 36,
        "num_attention_heads": 32, "num_key_value_heads": 8, "head_dim": 128, "rms_norm_eps": 1e-06,
        "rope_theta": 5000000, "vocab_size": 151936, "tie_word_embeddings": true,
        "max_position_embeddings": 262144, "eos_token_id": 151645,
        "quantization": {"group_size": 64, "bits": 4, "mode": "affine"}})");
}

TEST(ModelConfigTest, ReadsTheFieldsOfAQwen3Config)
{
    TemporaryDirectory directory;
    std::ofstream(directory.path() / "config.json") << qwen3Config().dump();
    const auto config = llm::ModelConfig::fromFile(directory.path() / "config.json");
    EXPECT_EQ(config.hiddenSize, 2560);
    EXPECT_EQ(config.intermediateSize, 9728);
    EXPECT_EQ(config.layers, 36);
    EXPECT_EQ(config.attentionHeads, 32);
    EXPECT_EQ(config.keyValueHeads, 8);
    EXPECT_EQ(config.headDim, 128);
    EXPECT_FLOAT_EQ(config.rmsNormEps, 1e-6f);
    EXPECT_EQ(config.ropeTheta, 5000000.0);
    EXPECT_EQ(config.vocabSize, 151936);
    EXPECT_TRUE(config.tieWordEmbeddings);
    EXPECT_EQ(config.maxPositionEmbeddings, 262144);
    EXPECT_EQ(config.groupSize, 64);
    EXPECT_EQ(config.bits, 4);
    EXPECT_EQ(config.eosTokenIds, std::vector<int32_t>{151645});
}

TEST(ModelConfigTest, RefusesWhatTheRuntimeCannotRunNamingTheField)
{
    const struct {
        const char *name;
        std::function<void(json &)> change;
        const char *message;
    } cases[] = {
        {"other model type", [](json &c) { c["model_type"] = "llama"; }, "\"model_type\" is \"llama\""},
        {"no model type", [](json &c) { c.erase("model_type"); }, "\"model_type\" is missing"},
        {"3 bits", [](json &c) { c["quantization"]["bits"] = 3; }, "\"quantization.bits\" must be 4 or 8"},
        {"group 48", [](json &c) { c["quantization"]["group_size"] = 48; }, "\"quantization.group_size\""},
        {"other mode", [](json &c) { c["quantization"]["mode"] = "mxfp4"; }, "\"quantization.mode\""},
        {"not quantized", [](json &c) { c.erase("quantization"); }, "\"quantization\" is missing"},
        {"no hidden size", [](json &c) { c.erase("hidden_size"); }, "\"hidden_size\" is missing"},
        {"negative heads", [](json &c) { c["num_attention_heads"] = -4; }, "\"num_attention_heads\" must be a positive"},
        {"text layers", [](json &c) { c["num_hidden_layers"] = "36"; }, "\"num_hidden_layers\" must be a positive"},
        {"heads not a multiple of kv heads", [](json &c) { c["num_key_value_heads"] = 5; }, "\"num_key_value_heads\""},
        {"odd head dim", [](json &c) { c["head_dim"] = 127; }, "\"head_dim\" must be even"},
        {"more heads than hidden dimensions, no head dim",
         [](json &c) {
             // With head_dim removed, the 4096 heads are checked against hidden_size (2560)
             // instead, and they exceed it.
             c.erase("head_dim");
             c["num_attention_heads"] = 4096;
             c["num_key_value_heads"] = 8;
         },
         "\"num_attention_heads\" must not exceed hidden_size"},
        {"heads times head dim past int",
         [](json &c) {
             // 2^20 * 2^20 = 2^40, far past the int maximum of 2^31 - 1, so the product must be
             // refused rather than wrap.
             c["num_attention_heads"] = 1 << 20;
             c["head_dim"] = 1 << 20;
         },
         "\"num_attention_heads * head_dim\" is too large"},
        {"hidden not whole groups", [](json &c) { c["hidden_size"] = 2500; }, "\"hidden_size\" must be a multiple"},
        {"zero theta", [](json &c) { c["rope_theta"] = 0; }, "\"rope_theta\""},
    };
    TemporaryDirectory directory;
    const auto file = directory.path() / "config.json";
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        json config = qwen3Config();
        test.change(config);
        // The temporary stream truncates the file and closes at the end of the statement, so each
        // case reads only its own config.
        std::ofstream(file) << config.dump();
        // A load that returns counts as a failure. Only llm::Error is caught, so any other
        // exception type escapes and fails the test.
        try {
            llm::ModelConfig::fromFile(file);
            ADD_FAILURE() << "no error";
        } catch (const llm::Error &error) {
            EXPECT_THAT(error.what(), HasSubstr(test.message));
            EXPECT_THAT(error.what(), HasSubstr("config.json"));
        }
    }
    // Text that does not parse must come back as llm::Error too, not as the JSON library's own
    // exception.
    std::ofstream(file) << "{ not json";
    EXPECT_THROW(llm::ModelConfig::fromFile(file), llm::Error);
}

} // namespace
