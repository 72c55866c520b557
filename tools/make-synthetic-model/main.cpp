// make-synthetic-model DIR [--layers N] [--hidden N] [--intermediate N] [--heads N] [--kv-heads N]
//                      [--head-dim N] [--vocab N] [--bits 4|8] [--group N] [--seed N] [--tokenizer-dir DIR]
// Writes a model directory with random weights in MLX's quantized format, by
// default of the real Qwen3-4B shape (about 2.3 GB), so the runtime can be run
// and measured without the real model. The tokenizer files come from
// --tokenizer-dir, else from $VELMORA_TEST_DATA/tokenizer-qwen3/package/models.
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// Field defaults are the shape used when no option overrides them. The byte counts below assume
// each matrix width times bits is a multiple of 32 and each width is a multiple of group. For
// example, hidden 2560 at 4 bits gives 320 words and 40 groups per row.
struct Shape {
    int layers = 36, hidden = 2560, intermediate = 9728, heads = 32, kvHeads = 8, headDim = 128, vocab = 151936;
    int bits = 4, group = 64;
    uint64_t seed = 1;
};

class Random {
public:
    // Spreads the seed over all 64 bits and adds 1, so seed 0 still gives a nonzero start; a zero
    // xorshift state would stay zero forever.
    explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t next()
    {
        // Each xorshift step advances the one shared state, so what a tensor gets depends on every
        // draw made before it.
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    // The top 24 bits over 2^24 fit a float's significand exactly, so the largest result is just
    // below 1.
    float uniform() { return float(next() >> 40) / float(1 << 24); } // [0, 1)

private:
    uint64_t state_;
};

uint16_t bf16(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    // Rounds to nearest, ties to even, by adding 0x7fff plus the lowest kept bit before
    // truncating. For example, 0x3F808000 has kept bit 0, becomes 0x3F80FFFF, and truncates to
    // 0x3F80.
    return uint16_t((bits + 0x7fff + ((bits >> 16) & 1)) >> 16);
}

// One tensor to write: its header entry and a way to produce its bytes.
struct Tensor {
    std::string dtype;
    std::vector<int64_t> shape;
    size_t bytes;
    // Picks how writeTensor fills the bytes: raw random words, or one of three BF16 value
    // patterns.
    enum class Kind { words, scales, biases, norm } kind;
    // Stays 0 for norms; writeTensor then uses 1 in its width.
    int cols = 0; // of the float matrix, for scales and biases
};

void addQuantized(std::map<std::string, Tensor> &tensors, const std::string &name, int rows, int cols, const Shape &s)
{
    const int groups = cols / s.group;
    // Packs cols*bits/32 words per row. For a q_proj of 4096 by 2560 at 4 bits, that is shape
    // {4096, 320} and 5,242,880 bytes, plus 40 groups per row for the scales and biases.
    tensors[name + ".weight"] = {"U32", {rows, cols * s.bits / 32}, size_t(rows) * cols * s.bits / 8, Tensor::Kind::words};
    tensors[name + ".scales"] = {"BF16", {rows, groups}, size_t(rows) * groups * 2, Tensor::Kind::scales, cols};
    tensors[name + ".biases"] = {"BF16", {rows, groups}, size_t(rows) * groups * 2, Tensor::Kind::biases, cols};
}

void addNorm(std::map<std::string, Tensor> &tensors, const std::string &name, int size)
{
    tensors[name] = {"BF16", {size}, size_t(size) * 2, Tensor::Kind::norm};
}

// Scales make each row's weights spread like 1/sqrt(cols), centred by the bias.
void writeTensor(std::ofstream &out, const Tensor &tensor, const Shape &shape, Random &random)
{
    std::vector<char> buffer;
    // Writing in 16 MiB pieces bounds the buffer, since the default embedding alone is 194,478,080
    // bytes.
    const size_t chunk = size_t(16) << 20;
    const float levels = float((1 << shape.bits) - 1);
    // A uniform spread of width w has variance w²/12, so this width gives a standard deviation of
    // 1/sqrt(cols). For cols 2560 that is about 0.0685.
    const float width = std::sqrt(12.0f / float(tensor.cols ? tensor.cols : 1));
    for (size_t done = 0; done < tensor.bytes; done += chunk) {
        const size_t size = std::min(chunk, tensor.bytes - done);
        buffer.resize(size);
        if (tensor.kind == Tensor::Kind::words) {
            // Each 64-bit draw fills 8 bytes, and a short tail copies only the bytes left.
            for (size_t i = 0; i < size; i += 8) {
                const uint64_t word = random.next();
                std::memcpy(buffer.data() + i, &word, std::min<size_t>(8, size - i));
            }
        } else {
            for (size_t i = 0; i < size; i += 2) {
                // Both draws happen for every BF16 element whatever its kind, so each element uses
                // two draws. At 4 bits and cols 2560 the scale lands in about [0.0023, 0.0069).
                const float scale = (0.5f + random.uniform()) * width / levels;
                // Norm elements keep this value, which lies in [0.95, 1.05).
                float value = 1.0f + 0.1f * (random.uniform() - 0.5f);
                if (tensor.kind == Tensor::Kind::scales)
                    value = scale;
                else if (tensor.kind == Tensor::Kind::biases)
                    value = -scale * levels / 2;
                const uint16_t bits = bf16(value);
                std::memcpy(buffer.data() + i, &bits, 2);
            }
        }
        out.write(buffer.data(), std::streamsize(size));
    }
}

void copyTokenizer(const std::filesystem::path &from, const std::filesystem::path &to)
{
    for (const char *file : {"tokenizer.json", "tokenizer_config.json"}) {
        if (!std::filesystem::exists(from / file))
            throw std::runtime_error((from / file).string() + " not found; run scripts/fetch-test-data and set "
                                     "VELMORA_TEST_DATA, or pass --tokenizer-dir");
        // Overwriting lets the tool rerun into an existing directory.
        std::filesystem::copy_file(from / file, to / file, std::filesystem::copy_options::overwrite_existing);
    }
    std::ifstream in(from / "tokenizer_config.json");
    const json config = json::parse(in);
    // The template is written out only when it is a string. Otherwise no chat_template.jinja is
    // made.
    if (config.contains("chat_template") && config["chat_template"].is_string())
        std::ofstream(to / "chat_template.jinja") << config["chat_template"].get<std::string>();
}

int run(int argc, char **argv)
{
    Shape shape;
    std::filesystem::path directory, tokenizerDirectory;
    // This is only a default. A later --tokenizer-dir replaces it, and if neither is set the files
    // are looked up relative to the current directory.
    if (const char *data = std::getenv("VELMORA_TEST_DATA"))
        tokenizerDirectory = std::filesystem::path(data) / "tokenizer-qwen3/package/models";
    // The options here are read with stoi, which throws on text that is not a number; main reports
    // that error.
    const std::map<std::string, int *> sizes{
        {"--layers", &shape.layers}, {"--hidden", &shape.hidden}, {"--intermediate", &shape.intermediate},
        {"--heads", &shape.heads},   {"--kv-heads", &shape.kvHeads}, {"--head-dim", &shape.headDim},
        {"--vocab", &shape.vocab},   {"--bits", &shape.bits},     {"--group", &shape.group},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Any argument not starting with "--" is taken as the directory, and the last one given
        // wins.
        if (argument.rfind("--", 0) != 0) {
            directory = argument;
            continue;
        }
        if (i + 1 >= argc)
            throw std::invalid_argument(argument + " needs a value");
        const std::string value = argv[++i];
        if (auto size = sizes.find(argument); size != sizes.end())
            *size->second = std::stoi(value);
        else if (argument == "--seed")
            shape.seed = std::stoull(value);
        else if (argument == "--tokenizer-dir")
            tokenizerDirectory = value;
        else
            throw std::invalid_argument("unknown option " + argument);
    }
    if (directory.empty())
        throw std::invalid_argument("usage: make-synthetic-model DIR [--layers N] [--hidden N] ...");
    std::filesystem::create_directories(directory);
    // The tokenizer is copied before any weights, so a missing file stops the run before gigabytes
    // are written.
    copyTokenizer(tokenizerDirectory, directory);

    // std::map keeps names sorted, and both the header loop and the write loop walk this same map.
    // That shared order is what makes each tensor's bytes land at its recorded offsets.
    std::map<std::string, Tensor> tensors;
    // Only the embedding is stored; the config sets tie_word_embeddings, so no separate output
    // matrix is added.
    addQuantized(tensors, "model.embed_tokens", shape.vocab, shape.hidden, shape);
    addNorm(tensors, "model.norm.weight", shape.hidden);
    for (int layer = 0; layer < shape.layers; ++layer) {
        const std::string p = "model.layers." + std::to_string(layer) + ".";
        addNorm(tensors, p + "input_layernorm.weight", shape.hidden);
        addNorm(tensors, p + "post_attention_layernorm.weight", shape.hidden);
        addNorm(tensors, p + "self_attn.q_norm.weight", shape.headDim);
        addNorm(tensors, p + "self_attn.k_norm.weight", shape.headDim);
        addQuantized(tensors, p + "self_attn.q_proj", shape.heads * shape.headDim, shape.hidden, shape);
        addQuantized(tensors, p + "self_attn.k_proj", shape.kvHeads * shape.headDim, shape.hidden, shape);
        addQuantized(tensors, p + "self_attn.v_proj", shape.kvHeads * shape.headDim, shape.hidden, shape);
        addQuantized(tensors, p + "self_attn.o_proj", shape.hidden, shape.heads * shape.headDim, shape);
        addQuantized(tensors, p + "mlp.gate_proj", shape.intermediate, shape.hidden, shape);
        addQuantized(tensors, p + "mlp.up_proj", shape.intermediate, shape.hidden, shape);
        addQuantized(tensors, p + "mlp.down_proj", shape.hidden, shape.intermediate, shape);
    }

    json header = {{"__metadata__", {{"format", "mlx"}}}};
    size_t offset = 0;
    for (const auto &[name, tensor] : tensors) {
        // Offsets count from the first byte after the header, not from the start of the file.
        header[name] = {{"dtype", tensor.dtype}, {"shape", tensor.shape}, {"data_offsets", {offset, offset + tensor.bytes}}};
        offset += tensor.bytes;
    }
    std::string headerText = header.dump();
    // Pads with spaces to a multiple of 8, so the data starts 8-aligned after the 8-byte length.
    // For example, a 1003-byte header gets 5 spaces.
    headerText.append((8 - headerText.size() % 8) % 8, ' ');
    std::ofstream out(directory / "model.safetensors", std::ios::binary);
    const uint64_t headerLength = headerText.size();
    // The length prefix is written in host byte order.
    out.write(reinterpret_cast<const char *>(&headerLength), 8);
    out << headerText;
    // One generator serves the whole file, so the same seed and shape reproduce identical bytes.
    Random random(shape.seed);
    for (const auto &[name, tensor] : tensors)
        writeTensor(out, tensor, shape, random);
    // The flush result is the only check that the stream took every write.
    if (!out.flush())
        throw std::runtime_error("cannot write " + (directory / "model.safetensors").string());

    // The quantization entry repeats the bits and group used above, so a loader reads the same
    // layout that was written.
    const json config = {
        {"architectures", {"Qwen3ForCausalLM"}}, {"model_type", "qwen3"}, {"hidden_size", shape.hidden},
        {"intermediate_size", shape.intermediate}, {"num_hidden_layers", shape.layers},
        {"num_attention_heads", shape.heads}, {"num_key_value_heads", shape.kvHeads}, {"head_dim", shape.headDim},
        {"rms_norm_eps", 1e-6}, {"rope_theta", 5000000}, {"vocab_size", shape.vocab},
        {"tie_word_embeddings", true}, {"max_position_embeddings", 262144}, {"eos_token_id", 151645},
        {"quantization", {{"group_size", shape.group}, {"bits", shape.bits}, {"mode", "affine"}}},
    };
    std::ofstream(directory / "config.json") << config.dump(2) << '\n';
    std::ofstream(directory / "generation_config.json")
        << json{{"eos_token_id", {151645, 151643}}, {"do_sample", false}}.dump(2) << '\n';
    // After the header loop, offset holds the total size of the data section.
    std::cout << directory.string() << ": " << offset << " bytes of weights\n";
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Any exception from run becomes a one-line message and exit status 1.
    try {
        return run(argc, argv);
    } catch (const std::exception &error) {
        std::cerr << "make-synthetic-model: " << error.what() << '\n';
        return 1;
    }
}
