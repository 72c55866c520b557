/*
 * Loads a Qwen3 model's weights from a safetensors file. Norm vectors are converted to floats one
 * at a time. Every quantized matrix is then checked against the config and its arena size is
 * summed, before one arena is allocated and each matrix is loaded into it. The stop token is
 * checked before any work and before each matrix, so a stop request ends the load by throwing at
 * the next check. bytes() adds the matrices' reported sizes to the norms counted as floats.
 */
#include "llm/Qwen3Weights.h"

#include "llm/HalfFloat.h"
#include "llm/LoadStopped.h"
#include "llm/SafeTensors.h"

#include <cstring>

namespace llm {

namespace {

// Reads a norm as floats from bf16, f16 or f32 storage; require is asked for exactly `size`
// elements of one of those types, so the loop reads only within the tensor.
std::vector<float> loadNorm(const SafeTensors &tensors, const std::string &name, int size)
{
    const TensorView &tensor = tensors.require(name, {DType::bf16, DType::f16, DType::f32}, {size});
    std::vector<float> values(size);
    for (int i = 0; i < size; ++i) {
        if (tensor.dtype == DType::f32) {
            // memcpy reads each value whatever the alignment of the tensor's bytes, where a
            // pointer cast would need float alignment.
            std::memcpy(&values[i], tensor.bytes.data() + 4 * i, 4);
        } else {
            uint16_t bits;
            std::memcpy(&bits, tensor.bytes.data() + 2 * i, 2);
            values[i] = tensor.dtype == DType::bf16 ? bf16ToFloat(bits) : f16ToFloat(bits);
        }
    }
    return values;
}

// Norms count as float vectors, whatever type the file stored them in.
size_t normBytes(const std::vector<float> &norm) { return norm.size() * sizeof(float); }

} // namespace

Qwen3Weights Qwen3Weights::load(const ModelConfig &config, const SafeTensors &tensors, ThreadPool &pool,
                                std::stop_token stop)
{
    throwIfStopped(stop);
    const int hidden = config.hiddenSize;
    // For example, 16 attention heads with a head_dim of 128 give 2048 query rows; key and value
    // rows use the key/value head count the same way.
    const int queryRows = config.attentionHeads * config.headDim;
    const int keyValueRows = config.keyValueHeads * config.headDim;
    struct MatrixToLoad {
        QuantizedMatrix *target;
        std::string name;
        int rows, cols;
    };

    // The config's counts and sizes size nothing before the file's tensors
    // bear them out: a config naming a billion layers would otherwise make
    // the layer table or the arena that large.
    Qwen3Weights weights;
    for (int i = 0; i < config.layers; ++i) {
        const std::string prefix = "model.layers." + std::to_string(i) + ".";
        Qwen3LayerWeights &layer = weights.layers.emplace_back();
        layer.inputNorm = loadNorm(tensors, prefix + "input_layernorm.weight", hidden);
        layer.postAttentionNorm = loadNorm(tensors, prefix + "post_attention_layernorm.weight", hidden);
        layer.queryNorm = loadNorm(tensors, prefix + "self_attn.q_norm.weight", config.headDim);
        layer.keyNorm = loadNorm(tensors, prefix + "self_attn.k_norm.weight", config.headDim);
    }
    weights.finalNorm = loadNorm(tensors, "model.norm.weight", hidden);

    // This list holds pointers into weights.layers, so it is built only after the layer loop, when
    // emplace_back can no longer reallocate that vector under them.
    std::vector<MatrixToLoad> matrices{{&weights.embedding, "model.embed_tokens", config.vocabSize, hidden}};
    for (int i = 0; i < config.layers; ++i) {
        const std::string prefix = "model.layers." + std::to_string(i) + ".";
        Qwen3LayerWeights &layer = weights.layers[i];
        matrices.push_back({&layer.query, prefix + "self_attn.q_proj", queryRows, hidden});
        matrices.push_back({&layer.key, prefix + "self_attn.k_proj", keyValueRows, hidden});
        matrices.push_back({&layer.value, prefix + "self_attn.v_proj", keyValueRows, hidden});
        matrices.push_back({&layer.attentionOutput, prefix + "self_attn.o_proj", hidden, queryRows});
        matrices.push_back({&layer.gate, prefix + "mlp.gate_proj", config.intermediateSize, hidden});
        matrices.push_back({&layer.up, prefix + "mlp.up_proj", config.intermediateSize, hidden});
        matrices.push_back({&layer.down, prefix + "mlp.down_proj", hidden, config.intermediateSize});
    }
    // With tied embeddings untiedOutput is left empty, and output() falls back to the embedding.
    if (!config.tieWordEmbeddings)
        matrices.push_back({&weights.untiedOutput, "lm_head", config.vocabSize, hidden});

    // Every matrix's tensors are checked before the arena exists, so a mismatched file throws
    // before any large allocation; the arena's size is the sum of all the matrices' arena sizes.
    size_t arenaBytes = 0;
    for (const MatrixToLoad &matrix : matrices) {
        QuantizedMatrix::requireTensors(tensors, matrix.name, matrix.rows, matrix.cols, config.bits, config.groupSize);
        arenaBytes += QuantizedMatrix::arenaBytes(matrix.rows, matrix.cols, config.bits, config.groupSize);
    }
    weights.arena = std::make_unique<WeightArena>(arenaBytes, pool, stop);
    // Each matrix takes milliseconds, the whole model seconds: a quit waits
    // for one matrix, not for the load.
    for (const MatrixToLoad &matrix : matrices) {
        throwIfStopped(stop);
        *matrix.target = QuantizedMatrix::load(tensors, matrix.name, matrix.rows, matrix.cols, config.bits,
                                               config.groupSize, *weights.arena, pool);
    }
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
