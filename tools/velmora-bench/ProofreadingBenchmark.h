#pragma once

// velmora-bench --proofreading DIR [--threads N] [--kernel NAME] [--runs 5] [--answer-tokens 64] [--cases FILE]
// Proofreading answers decoded in turns: plainly, with the next tokens
// guessed from the prompt and checked several a step, and with the plain
// answer itself as the source of the guesses (every guess right: the upper
// bound on a model that copies) and with guesses that are all wrong (what a
// wrong guess costs). The texts: a 40-word paragraph with a few
// mistakes, or with --cases the `user` of each {system, user} of a JSON list
// whose system is the proofreading one (the known-answer model's answers).
// Prints the medians of the answers' tokens per second after the first as one
// JSON object; a guessed answer that differs from the plain one is an error.
int runProofreadingBenchmark(int argc, char **argv);
