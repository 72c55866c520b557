#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CommandLine;

// Token ids written as "1,2,3" or "[1, 2, 3]"; a UsageError otherwise.
std::vector<int32_t> parseTokenIds(const std::string &text);

// tokenize --model DIR TEXT: prints the ids of TEXT (special tokens written in
// it are matched) as a JSON array.
int tokenizeCommand(const CommandLine &arguments);
// detokenize --model DIR IDS: prints the text of IDS ("1,2,3" or "[1, 2, 3]").
int detokenizeCommand(const CommandLine &arguments);
