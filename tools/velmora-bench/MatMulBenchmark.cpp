// The matrix products on their own. Decode: 4-bit matrices of a given
// number of tiles against one token, split over the threads the way the
// transformer splits them, one matrix after another through 1 GiB (far
// beyond the caches), next to the read bandwidth of the same threads. The
// gap on the whole 1 GiB is the kernel's own loss; what small matrices lose
// on top is the cost of starting and ending a product on all threads.
// Prefill: a gate-and-up-sized matrix against a block of tokens, in GFLOPS.
#include "BandwidthProbe.h"

#include "llm/Kernel.h"
#include "llm/MatrixProducts.h"
#include "llm/QuantizedActivations.h"
#include "llm/QuantizedMatrix.h"
#include "llm/ThreadPool.h"
#include "llm/WeightArena.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int cols = 2560, groupSize = 64, bits = 4;
constexpr int tiles = 52000; // 16 rows each: 1.06 GB of weights with their scales and biases

// Tiles of a decode step's products with the real model's shapes: the key
// or value projection, query + key + value, gate + up, and all of the 1 GiB.
constexpr int productTiles[] = {64, 384, 1216, tiles};

// `tiles` tiles of random weights (scales 1, biases -1) taken from `arena`.
llm::MatrixView randomMatrix(llm::ThreadPool &pool, llm::WeightArena &arena, int tiles)
{
    llm::MatrixView matrix;
    matrix.tiles = tiles;
    matrix.cols = cols;
    matrix.groupSize = groupSize;
    matrix.bits = bits;
    auto *data = reinterpret_cast<uint8_t *>(arena.allocate(matrix.tileBytes() * tiles));
    pool.parallelFor(tiles, [&](int tile) {
        std::minstd_rand random(tile);
        for (int g = 0; g < matrix.groups(); ++g) {
            uint8_t *group = data + tile * matrix.tileBytes() + g * matrix.groupBytes();
            for (size_t i = 0; i < matrix.weightBytes(); ++i)
                group[i] = uint8_t(random());
            auto *scales = reinterpret_cast<uint16_t *>(group + matrix.weightBytes());
            for (int r = 0; r < llm::tileRows; ++r) {
                scales[r] = 0x3c00; // 1.0 in f16; as bf16 a small number, fine too
                scales[llm::tileRows + r] = 0xbc00;
            }
        }
    });
    matrix.data = data;
    return matrix;
}

llm::QuantizedActivations randomActivations(int tokens)
{
    std::vector<float> token(cols);
    std::minstd_rand random(1);
    llm::QuantizedActivations activations(tokens, cols, groupSize);
    for (int t = 0; t < tokens; ++t) {
        for (float &value : token)
            value = std::uniform_real_distribution<float>(-1, 1)(random);
        activations.quantizeGroups(t, token.data(), 0, cols / groupSize);
    }
    return activations;
}

size_t matrixBytes(int tiles)
{
    return llm::QuantizedMatrix::arenaBytes(tiles * llm::tileRows, cols, bits, groupSize);
}

void decodeProduct(benchmark::State &state)
{
    const int threads = int(state.range(0));
    llm::ThreadPool pool(threads);
    llm::WeightArena arena(matrixBytes(tiles), pool);
    const llm::MatrixView matrix = randomMatrix(pool, arena, tiles);
    const llm::QuantizedActivations activations = randomActivations(1);
    const llm::ActivationView x = activations.view(1);
    std::vector<float> out(size_t(tiles) * llm::tileRows);

    const llm::Kernel &kernel = llm::bestKernel();
    const int matrixTiles = int(state.range(1)), matrices = tiles / matrixTiles;
    int next = 0;
    auto productAt = [&](int index) {
        llm::MatrixView product = matrix;
        product.tiles = matrixTiles;
        product.data += size_t(index) * matrixTiles * matrix.tileBytes();
        return product;
    };
    for (auto _ : state) {
        const llm::MatrixView product = productAt(next), following = productAt((next + 1) % matrices);
        next = (next + 1) % matrices;
        const llm::MatrixProduct products[] = {{&product, out.data(), 0}};
        const llm::MatrixView *const nextMatrices[] = {&following};
        llm::prefetchProducts(pool, nextMatrices);
        llm::multiplyProducts(pool, kernel, products, x);
    }
    const double productBytes = double(matrix.tileBytes()) * matrixTiles;
    state.counters["bytes_per_second"] =
        benchmark::Counter(productBytes * double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(kernel.name);
}

void prefillProduct(benchmark::State &state)
{
    constexpr int gateAndUpTiles = 1216;
    const int threads = int(state.range(0)), tokens = int(state.range(1));
    llm::ThreadPool pool(threads);
    llm::WeightArena arena(matrixBytes(gateAndUpTiles), pool);
    const llm::MatrixView matrix = randomMatrix(pool, arena, gateAndUpTiles);
    const llm::QuantizedActivations activations = randomActivations(tokens);
    const llm::ActivationView x = activations.view(tokens);
    const size_t stride = size_t(gateAndUpTiles) * llm::tileRows;
    std::vector<float> out(stride * tokens);
    const llm::Kernel &kernel = llm::bestKernel();
    const llm::MatrixProduct products[] = {{&matrix, out.data(), stride}};
    for (auto _ : state)
        llm::multiplyProducts(pool, kernel, products, x);
    state.counters["flops"] = benchmark::Counter(2.0 * double(stride) * cols * tokens * double(state.iterations()),
                                                 benchmark::Counter::kIsRate);
    state.SetLabel(kernel.name);
}

void readBandwidth(benchmark::State &state)
{
    BandwidthProbe probe(int(state.range(0)));
    double bytes = 0, seconds = 0;
    for (auto _ : state) {
        const double rate = probe.measure();
        bytes += rate;
        seconds += 1;
    }
    state.counters["bytes_per_second"] = bytes / seconds;
}

void threadCounts(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Arg(1)->Arg(llm::ThreadPool::physicalCores())->Unit(benchmark::kMillisecond)->UseRealTime();
}

void threadAndTileCounts(benchmark::internal::Benchmark *benchmark)
{
    for (int threads : {1, llm::ThreadPool::physicalCores()})
        for (int matrixTiles : productTiles)
            benchmark->Args({threads, matrixTiles});
    benchmark->Unit(benchmark::kMicrosecond)->UseRealTime();
}

void threadAndTokenCounts(benchmark::internal::Benchmark *benchmark)
{
    for (int threads : {1, llm::ThreadPool::physicalCores()})
        for (int tokens : {16, 128})
            benchmark->Args({threads, tokens});
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(decodeProduct)->Apply(threadAndTileCounts);
BENCHMARK(prefillProduct)->Apply(threadAndTokenCounts);
BENCHMARK(readBandwidth)->Apply(threadCounts);
