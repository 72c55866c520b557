#pragma once

// velmora-bench --model DIR [--threads N] [--prompt-tokens 256] [--gen-tokens 128] [--runs 5] [--kernel NAME]
// Loads the model, then alternates a measurement of the machine's read
// bandwidth with a generation (prefill of a random prompt, greedy decode),
// because the bandwidth drifts within minutes; prints medians and the figures
// derived from them as one JSON object.
int runModelGenerationBenchmark(int argc, char **argv);
