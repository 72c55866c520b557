/*
 * Measures a whole model from command-line options: it loads a TokenGenerator and times the load,
 * warms up with one generation, then alternates read-bandwidth probes with timed generations of
 * random prompts and prints medians, bests and derived ratios as one JSON object. Resident memory
 * comes from /proc/self/status, read right after the load and again as the high-water mark after
 * the warm-up. The probe uses the generator's own thread count, so it can only be made after
 * loading.
 */
#include "ModelGenerationBenchmark.h"

#include "BandwidthProbe.h"
#include "BenchmarkOptions.h"
#include "Median.h"

#include "llm/Error.h"
#include "llm/Log.h"
#include "llm/TokenGenerator.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Returns a kB-valued status field in bytes, or 0 if the field is absent; matching "VmRSS:" at the
// start of the line keeps other fields from matching. For "VmRSS:   123456 kB", stoull skips the
// spaces and stops at " kB", giving 123456 × 1024 bytes.
size_t statusBytes(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return size_t(std::stoull(line.substr(field.size() + 1))) * 1024;
    return 0;
}

// Needs a non-empty vector; the clamp of runs to at least 1 guarantees that for every vector
// passed here.
double highest(const std::vector<double> &values) { return *std::max_element(values.begin(), values.end()); }

} // namespace

int runModelGenerationBenchmark(int argc, char **argv)
{
    // Only these names are accepted, each with a value; anything else throws before the model is
    // loaded.
    std::map<std::string, std::string> options = benchmarkOptions(
        argc, argv,
        {{"--model", ""}, {"--threads", "0"}, {"--prompt-tokens", "256"}, {"--gen-tokens", "128"}, {"--runs", "5"},
         {"--kernel", ""}});
    if (options["--model"].empty())
        throw std::invalid_argument("usage: velmora-bench --model DIR [--threads N] [--prompt-tokens 256] "
                                    "[--gen-tokens 128] [--runs 5] [--kernel NAME]");
    const int promptTokens = std::stoi(options["--prompt-tokens"]);
    const int genTokens = std::stoi(options["--gen-tokens"]);
    // At least one run, so median and highest always have samples.
    const int runs = std::max(1, std::stoi(options["--runs"]));

    // Log lines go to stderr so that stdout carries only the JSON report.
    llm::setLogHandler([](std::string_view line) { std::cerr << line << '\n'; });
    const auto loadStart = Clock::now();
    auto generator = llm::TokenGenerator::load(options["--model"], {std::stoi(options["--threads"]), options["--kernel"]});
    const double loadSeconds = std::chrono::duration<double>(Clock::now() - loadStart).count();
    const size_t residentAfterLoad = statusBytes("VmRSS");

    // A fixed seed gives the same sequence of prompts on every invocation; each generate call
    // overwrites the whole prompt with fresh ids.
    std::mt19937 random(1);
    std::uniform_int_distribution<int32_t> token(0, generator->config().vocabSize - 1);
    std::vector<int32_t> prompt(promptTokens);
    // Never set, so nothing here stops a generation early.
    const std::atomic<bool> stop{false};
    auto generate = [&] {
        for (auto &id : prompt)
            id = token(random);
        return generator->generate(prompt, genTokens, {}, [](int32_t) {}, stop);
    };
    generate(); // warm-up; also the largest memory the model itself needs
    // VmHWM is the resident set's high-water mark, which by now includes the warm-up generation.
    const size_t peakResident = statusBytes("VmHWM");

    BandwidthProbe bandwidth(generator->threads());
    std::vector<double> bandwidths, prefillRates, decodeRates, decodeFractions, prefillFlops, productRates;
    const double weightBytes = double(generator->weightBytes());
    const double parameters = double(generator->parameterCount());
    // The products alone: every prompt token through the layers, the output
    // layer once per prefill step (for its last token).
    const double steps = (promptTokens + llm::TokenGenerator::maxStepTokens - 1) / llm::TokenGenerator::maxStepTokens;
    // Two operations per multiply-add: the layers' weights for every prompt token plus the
    // vocabulary-by-hidden output layer once per step.
    const double productFlops =
        2 * (double(generator->layerParameterCount()) * promptTokens +
             double(generator->config().vocabSize) * generator->config().hiddenSize * steps);
    // Each generation between two bandwidth measurements: on a shared host
    // the bandwidth moves within seconds, and their mean is the nearest
    // figure for the generation's own time.
    double before = bandwidth.measure();
    for (int r = 0; r < runs; ++r) {
        const llm::CompletionRecord record = generate();
        const double after = bandwidth.measure();
        // Run r is credited with the mean of the probe before it and the probe after it; each
        // "after" becomes the next run's "before".
        bandwidths.push_back((before + after) / 2);
        before = after;
        prefillRates.push_back(record.promptTokens / record.promptSeconds);
        prefillFlops.push_back(2 * parameters * record.promptTokens / record.promptSeconds);
        productRates.push_back(productFlops / record.promptSeconds);
        // The first generated token comes out of the prefill.
        decodeRates.push_back((record.generatedTokens - 1) / record.generationSeconds);
        // Each decoded token reads all the weights, so 50 tokens/s × 2e9 bytes ÷ 125e9 bytes/s
        // gives 0.8 of the ceiling.
        decodeFractions.push_back(decodeRates.back() * weightBytes / bandwidths.back());
    }
    // Key/value memory for a context that holds the whole prompt and every generated token.
    const double kvBytes = double(generator->keyValueBytesPerToken()) * (promptTokens + genTokens);

    const nlohmann::json report = {
        {"kernel", generator->kernelName()},
        {"threads", generator->threads()},
        {"weight_bytes", generator->weightBytes()},
        {"parameters", generator->parameterCount()},
        {"load_seconds", loadSeconds},
        {"resident_bytes_after_load", residentAfterLoad},
        {"peak_rss_bytes", peakResident},
        {"kv_cache_bytes", kvBytes},
        {"peak_rss_over_weights_and_kv", double(peakResident) / (weightBytes + kvBytes)},
        {"prompt_tokens", promptTokens},
        {"gen_tokens", genTokens},
        {"runs", runs},
        {"read_bandwidth_bytes_per_second", median(bandwidths)},
        {"prefill_tokens_per_second", median(prefillRates)},
        {"prefill_gflops", median(prefillFlops) / 1e9},
        // The matrix products' arithmetic over the whole prefill's time.
        {"prefill_matrix_product_gflops", median(productRates) / 1e9},
        {"decode_tokens_per_second", median(decodeRates)},
        {"decode_ms_per_token", 1000 / median(decodeRates)},
        {"decode_bandwidth_ceiling_tokens_per_second", median(bandwidths) / weightBytes},
        {"decode_fraction_of_bandwidth_ceiling", median(decodeFractions)},
        // On a shared host other processes take cores and bandwidth in
        // bursts: the fastest run and the highest bandwidth are the nearest
        // figures for an idle machine.
        {"best_decode_ms_per_token", 1000 / highest(decodeRates)},
        {"best_read_bandwidth_bytes_per_second", highest(bandwidths)},
        {"best_decode_fraction_of_best_bandwidth", highest(decodeRates) * weightBytes / highest(bandwidths)},
        {"best_prefill_matrix_product_gflops", highest(productRates) / 1e9},
    };
    // Indented by two spaces, the single JSON object is the only thing written to stdout.
    std::cout << report.dump(2) << '\n';
    return 0;
}

