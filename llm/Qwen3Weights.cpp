#include "llm/Qwen3Weights.h"

#include "llm/HalfFloat.h"
#include "llm/SafeTensors.h"

#include <cstring>

namespace llm {

namespace {

std::vector<float> loadNorm(const SafeTensors &tensors, const std::string &name, int size)
{
    const TensorView &tensor = tensors.require(name, {DType::bf16, DType::f16, DType::f32}, {size});
    std::vector<float> values(size);
    for (int i = 0; i < size; ++i) {
        if (tensor.dtype == DType::f32) {
            std::memcpy(&values[i], tensor.bytes.data() + 4 * i, 4);
        } else {
            uint16_t bits;
            std::memcpy(&bits, tensor.bytes.data() + 2 * i, 2);
            values[i] = tensor.dtype == DType::bf16 ? bf16ToFloat(bits) : f16ToFloat(bits);
        }
    }
    return values;
}

size_t normBytes(const std::vector<float> &norm) { return norm.size() * sizeof(float); }

} // namespace

Qwen3Weights Qwen3Weights::load(const ModelConfig &config, const SafeTensors &tensors, ThreadPool &pool)
{
    const int hidden = config.hiddenSize, bits = config.bits, group = config.groupSize;
    const int queryRows = config.attentionHeads * config.headDim;
    const int keyValueRows = config.keyValueHeads * config.headDim;
    auto matrix = [&](const std::string &name, int rows, int cols) {
        return QuantizedMatrix::load(tensors, name, rows, cols, bits, group, pool);
    };

    Qwen3Weights weights;
    weights.embedding = matrix("model.embed_tokens", config.vocabSize, hidden);
    for (int i = 0; i < config.layers; ++i) {
        const std::string prefix = "model.layers." + std::to_string(i) + ".";
        Qwen3LayerWeights layer;
        layer.inputNorm = loadNorm(tensors, prefix + "input_layernorm.weight", hidden);
        layer.postAttentionNorm = loadNorm(tensors, prefix + "post_attention_layernorm.weight", hidden);
        layer.queryNorm = loadNorm(tensors, prefix + "self_attn.q_norm.weight", config.headDim);
        layer.keyNorm = loadNorm(tensors, prefix + "self_attn.k_norm.weight", config.headDim);
        layer.query = matrix(prefix + "self_attn.q_proj", queryRows, hidden);
        layer.key = matrix(prefix + "self_attn.k_proj", keyValueRows, hidden);
        layer.value = matrix(prefix + "self_attn.v_proj", keyValueRows, hidden);
        layer.attentionOutput = matrix(prefix + "self_attn.o_proj", hidden, queryRows);
        layer.gate = matrix(prefix + "mlp.gate_proj", config.intermediateSize, hidden);
        layer.up = matrix(prefix + "mlp.up_proj", config.intermediateSize, hidden);
        layer.down = matrix(prefix + "mlp.down_proj", hidden, config.intermediateSize);
        weights.layers.push_back(std::move(layer));
    }
    weights.finalNorm = loadNorm(tensors, "model.norm.weight", hidden);
    if (!config.tieWordEmbeddings)
        weights.untiedOutput = matrix("lm_head", config.vocabSize, hidden);
    return weights;
}

size_t Qwen3Weights::bytes() const
{
    size_t total = embedding.bytes() + untiedOutput.bytes() + normBytes(finalNorm);
    for (const auto &layer : layers)
        total += layer.query.bytes() + layer.key.bytes() + layer.value.bytes() + layer.attentionOutput.bytes() +
                 layer.gate.bytes() + layer.up.bytes() + layer.down.bytes() + normBytes(layer.inputNorm) +
                 normBytes(layer.postAttentionNorm) + normBytes(layer.queryNorm) + normBytes(layer.keyNorm);
    return total;
}

} // namespace llm
