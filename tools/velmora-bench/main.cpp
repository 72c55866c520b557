// velmora-bench --model DIR …: the model generation benchmark (see
// ModelGenerationBenchmark.h). Without --model: the Google Benchmark
// micro-benchmarks the areas register here.
#include "ModelGenerationBenchmark.h"

#include <benchmark/benchmark.h>

#include <cstring>

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--model") == 0)
            return runModelGenerationBenchmark(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
