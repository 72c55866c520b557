/*
 * Reads a model's config.json into a ModelConfig and rejects what the runtime cannot run: only
 * model_type qwen3, with affine quantization at 4 or 8 bits and group size 32, 64 or 128.
 * ConfigReader wraps one JSON object and turns each bad field into an Error naming the file and
 * field. fromFile uses one reader for the root and one for the quantization object, then checks
 * the sizes against each other.
 */
#include "llm/ModelConfig.h"

#include "llm/Error.h"
#include "llm/RegularFile.h"

#include <nlohmann/json.hpp>


namespace llm {

namespace {

using nlohmann::json;

class ConfigReader {
public:
    ConfigReader(const std::filesystem::path &file, const json &object) : file_(file), object_(object) {}

    // The message reads as path, then field "name", then what is wrong; for example, config.json:
    // field "vocab_size" is missing.
    [[noreturn]] void fail(const std::string &field, const std::string &what) const
    {
        throw Error(file_.string() + ": field \"" + field + "\" " + what);
    }

    int positive(const std::string &field) const
    {
        const json *value = find(field);
        if (!value)
            fail(field, "is missing");
        // The 2^30 cap keeps the value inside int. 0, -3, 2.5 and 2^31 all fail.
        if (!value->is_number_integer() || value->get<int64_t>() <= 0 || value->get<int64_t>() > (1 << 30))
            fail(field, "must be a positive integer");
        return value->get<int>();
    }

    double number(const std::string &field, double fallback) const
    {
        const json *value = find(field);
        if (!value)
            return fallback;
        // Zero and negative values fail; integers are accepted as numbers.
        if (!value->is_number() || !(value->get<double>() > 0))
            fail(field, "must be a positive number");
        return value->get<double>();
    }

    bool boolean(const std::string &field, bool fallback) const
    {
        const json *value = find(field);
        if (!value)
            return fallback;
        if (!value->is_boolean())
            fail(field, "must be true or false");
        return value->get<bool>();
    }

    const json *find(const std::string &field) const
    {
        auto it = object_.find(field);
        // A field set to null counts as missing, so optional fields take their fallback.
        return it == object_.end() || it->is_null() ? nullptr : &*it;
    }

private:
    const std::filesystem::path &file_;
    const json &object_;
};

} // namespace

ModelConfig ModelConfig::fromFile(const std::filesystem::path &configJson)
{
    // Parsing with exceptions off turns malformed text into a discarded value instead of throwing.
    json root = json::parse(readRegularFile(configJson), nullptr, false);
    if (root.is_discarded() || !root.is_object())
        throw Error(configJson.string() + ": not a JSON object");
    ConfigReader reader(configJson, root);

    const json *modelType = reader.find("model_type");
    // A model_type that is not a string is also reported as missing.
    if (!modelType || !modelType->is_string())
        reader.fail("model_type", "is missing");
    if (modelType->get<std::string>() != "qwen3")
        reader.fail("model_type", "is \"" + modelType->get<std::string>() + "\"; only \"qwen3\" is supported");

    ModelConfig config;
    config.hiddenSize = reader.positive("hidden_size");
    config.intermediateSize = reader.positive("intermediate_size");
    config.layers = reader.positive("num_hidden_layers");
    config.attentionHeads = reader.positive("num_attention_heads");
    // A missing key-value head count defaults to the attention head count.
    config.keyValueHeads = reader.find("num_key_value_heads") ? reader.positive("num_key_value_heads")
                                                               : config.attentionHeads;
    // For example, hidden_size 4096 with 32 heads gives 128. 4 dimensions with 8 heads gives 0 by
    // integer division, which is rejected below.
    config.headDim = reader.find("head_dim") ? reader.positive("head_dim") : config.hiddenSize / config.attentionHeads;
    config.rmsNormEps = static_cast<float>(reader.number("rms_norm_eps", 1e-6));
    config.ropeTheta = reader.number("rope_theta", 1000000.0);
    config.vocabSize = reader.positive("vocab_size");
    config.tieWordEmbeddings = reader.boolean("tie_word_embeddings", false);
    config.maxPositionEmbeddings = reader.find("max_position_embeddings") ? reader.positive("max_position_embeddings")
                                                                          : 40960;
    // Without head_dim, more heads than hidden dimensions would leave heads
    // of no dimension at all.
    if (config.headDim == 0)
        reader.fail("num_attention_heads", "must not exceed hidden_size when head_dim is missing");
    // Computed in 64 bits, since each factor alone may reach 2^30.
    if (int64_t(config.attentionHeads) * config.headDim > (1 << 30))
        reader.fail("num_attention_heads * head_dim", "is too large");
    // For example, 32 attention heads with 8 key-value heads pass; with 6 they fail.
    if (config.attentionHeads % config.keyValueHeads != 0)
        reader.fail("num_key_value_heads", "must divide num_attention_heads");
    if (config.headDim % 2 != 0)
        reader.fail("head_dim", "must be even");

    const json *quantization = reader.find("quantization");
    if (!quantization || !quantization->is_object())
        reader.fail("quantization", "is missing; only quantized models are supported");
    ConfigReader quant(configJson, *quantization);
    auto quantField = [](const std::string &name) { return "quantization." + name; };
    const json *bits = quant.find("bits");
    // A float such as 4.0 fails, since it is not a JSON integer.
    if (!bits || !bits->is_number_integer() || (bits->get<int64_t>() != 4 && bits->get<int64_t>() != 8))
        reader.fail(quantField("bits"), "must be 4 or 8");
    const json *groupSize = quant.find("group_size");
    if (!groupSize || !groupSize->is_number_integer() ||
        (groupSize->get<int64_t>() != 32 && groupSize->get<int64_t>() != 64 && groupSize->get<int64_t>() != 128))
        reader.fail(quantField("group_size"), "must be 32, 64 or 128");
    // mode is optional; when present, anything but the string "affine" fails.
    if (const json *mode = quant.find("mode"); mode && (!mode->is_string() || mode->get<std::string>() != "affine"))
        reader.fail(quantField("mode"), "must be \"affine\"");
    config.bits = bits->get<int>();
    config.groupSize = groupSize->get<int>();
    // Each of these sizes must split into whole quantization groups; for example, 4096 with group
    // size 64 passes and 4100 fails.
    for (auto [field, size] : {std::pair<const char *, int>{"hidden_size", config.hiddenSize},
                               {"intermediate_size", config.intermediateSize},
                               {"num_attention_heads * head_dim", config.attentionHeads * config.headDim}})
        if (size % config.groupSize != 0)
            reader.fail(field, "must be a multiple of quantization.group_size");

    // Accepts a single integer or an array. Non-integer array entries are skipped, and any other
    // type leaves the list empty.
    if (const json *eos = reader.find("eos_token_id")) {
        if (eos->is_number_integer())
            config.eosTokenIds.push_back(eos->get<int32_t>());
        else if (eos->is_array())
            for (const auto &id : *eos)
                if (id.is_number_integer())
                    config.eosTokenIds.push_back(id.get<int32_t>());
    }
    return config;
}

} // namespace llm
