// A decode step's matrix products on their own: 4-bit matrices of a given
// number of tiles against one token, split over the threads the way the
// transformer splits them, one matrix after another through 1 GiB (far
// beyond the caches), next to the read bandwidth of the same threads. The
// gap on the whole 1 GiB is the kernel's own loss; what small matrices lose
// on top is the cost of starting and ending a product on all threads.
#include "BandwidthProbe.h"

#include "llm/Kernel.h"
#include "llm/QuantizedActivations.h"
#include "llm/TaskPlan.h"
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

void decodeProduct(benchmark::State &state)
{
    const int threads = int(state.range(0));
    llm::ThreadPool pool(threads);
    llm::MatrixView matrix;
    matrix.tiles = tiles;
    matrix.cols = cols;
    matrix.groupSize = groupSize;
    matrix.bits = bits;
    const size_t weightBytes = matrix.tileBytes() * tiles, scaleCount = size_t(tiles) * llm::tileRows * matrix.groups();
    llm::WeightArena arena(llm::WeightArena::roundedSize(weightBytes) + 2 * llm::WeightArena::roundedSize(scaleCount * 2),
                           pool);
    auto *weights = reinterpret_cast<uint8_t *>(arena.allocate(weightBytes));
    auto *scales = reinterpret_cast<uint16_t *>(arena.allocate(scaleCount * 2));
    auto *biases = reinterpret_cast<uint16_t *>(arena.allocate(scaleCount * 2));
    pool.parallelFor(tiles, [&](int tile) {
        std::minstd_rand random(tile);
        for (size_t i = 0; i < matrix.tileBytes(); ++i)
            weights[tile * matrix.tileBytes() + i] = uint8_t(random());
        for (size_t i = 0; i < size_t(llm::tileRows) * matrix.groups(); ++i) {
            scales[tile * llm::tileRows * matrix.groups() + i] = 0x3c00; // 1.0 in bf16's upper half is fine too
            biases[tile * llm::tileRows * matrix.groups() + i] = 0xbc00;
        }
    });
    matrix.weights = weights;
    matrix.scales = scales;
    matrix.biases = biases;

    std::vector<float> token(cols);
    std::minstd_rand random(1);
    for (float &value : token)
        value = std::uniform_real_distribution<float>(-1, 1)(random);
    llm::QuantizedActivations activations(1, cols, groupSize);
    activations.quantizeGroups(0, token.data(), 0, cols / groupSize);
    const llm::ActivationView x = activations.view(1);
    std::vector<float> out(size_t(tiles) * llm::tileRows);

    const llm::Kernel &kernel = llm::bestKernel();
    const int matrixTiles = int(state.range(1)), matrices = tiles / matrixTiles;
    const int productTiles[] = {matrixTiles};
    const llm::ProductPlan plan(productTiles, pool.size());
    int next = 0;
    for (auto _ : state) {
        llm::MatrixView product = matrix;
        product.tiles = matrixTiles;
        product.weights += size_t(next) * matrixTiles * matrix.tileBytes();
        product.scales += size_t(next) * matrixTiles * llm::tileRows * matrix.groups();
        product.biases += size_t(next) * matrixTiles * llm::tileRows * matrix.groups();
        next = (next + 1) % matrices;
        pool.parallelFor(plan.tasks(), [&](int index) {
            const llm::ProductPlan::Task task = plan.task(index);
            kernel.multiply(product, task.tileBegin, task.tileEnd, x, out.data(), 0);
        });
    }
    const double productBytes = double(weightBytes + 4 * scaleCount) / tiles * matrixTiles;
    state.counters["bytes_per_second"] =
        benchmark::Counter(productBytes * double(state.iterations()), benchmark::Counter::kIsRate);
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

} // namespace

BENCHMARK(decodeProduct)->Apply(threadAndTileCounts);
BENCHMARK(readBandwidth)->Apply(threadCounts);
