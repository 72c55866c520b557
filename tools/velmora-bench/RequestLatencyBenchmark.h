#pragma once

// velmora-bench --requests DIR [--threads N] [--answer-tokens 20] [--runs 3] [--kernel NAME]
//               [--prefix-reuse on|off]
// What a user waits for: translation requests through the engine's own path
// (LocalRuntime → chat template → tokens → prefill → greedy decode → stop),
// each answer cut at a fixed length, for the fourteen phrases of the quality
// test and a 60-word paragraph, one after another as a user sends them.
// Prints, per kind, the medians of the time to the first token, the decode
// rate and the total, as one JSON object.
int runRequestLatencyBenchmark(int argc, char **argv);
