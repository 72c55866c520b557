// velmora-bench --model DIR …: the model generation benchmark (see
// ModelGenerationBenchmark.h); --requests DIR …: the request latency benchmark
// (RequestLatencyBenchmark.h); --proofreading DIR …: proofreading answers with
// and without guesses copied from the prompt (ProofreadingBenchmark.h). Otherwise: the Google Benchmark
// micro-benchmarks the areas register here.
#include "ModelGenerationBenchmark.h"
#include "ProofreadingBenchmark.h"
#include "RequestLatencyBenchmark.h"

#include <benchmark/benchmark.h>

#include <cstring>

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--model") == 0)
            return runModelGenerationBenchmark(argc, argv);
        if (std::strcmp(argv[i], "--requests") == 0)
            return runRequestLatencyBenchmark(argc, argv);
        if (std::strcmp(argv[i], "--proofreading") == 0)
            return runProofreadingBenchmark(argc, argv);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
