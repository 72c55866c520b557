#pragma once

#include <QString>

// A tiny model directory (real Qwen3 tokenizer, MLX 4-bit weights) whose
// every answer is the word "Hello" followed by the end of the turn. Written
// once by make_one_word_model.py into the test-data cache (VELMORA_TEST_DATA,
// set by scripts/test), keyed by the script's content, and shared by every
// test process. Throws std::runtime_error with the reason when it cannot.
QString oneWordModelDirectory();
