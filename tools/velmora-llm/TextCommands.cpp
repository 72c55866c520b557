/*
 * Turns command-line arguments into tokenizer calls. tokenize encodes one positional TEXT and
 * prints the ids as a JSON array; detokenize parses one positional id list with parseTokenIds and
 * prints the decoded text. Both read the positional first, then load tokenizer.json from the
 * --model folder, so a wrong positional is reported before any file is read.
 */
#include "TextCommands.h"

#include "CommandLine.h"
#include "llm/Tokenizer.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <filesystem>
#include <iostream>

namespace {

llm::Tokenizer modelTokenizer(const CommandLine &arguments)
{
    return llm::Tokenizer::fromFile(std::filesystem::path(arguments.required("--model")) / "tokenizer.json");
}

} // namespace

// Skips any run of separators, then reads one decimal number; e.g. "[1, 22]" skips '[', reads 1,
// skips ',' and ' ', reads 22, skips ']' and gives {1, 22}. Empty or separator-only text gives an
// empty list.
std::vector<int32_t> parseTokenIds(const std::string &text)
{
    std::vector<int32_t> ids;
    const char *at = text.data();
    const char *end = text.data() + text.size();
    const auto isSeparator = [](char c) { return c == ',' || c == ' ' || c == '[' || c == ']' || c == '\n' || c == '\t'; };
    while (at < end) {
        if (isSeparator(*at)) {
            ++at;
            continue;
        }
        int32_t id = 0;
        const auto [next, error] = std::from_chars(at, end, id);
        // Fails when no number starts here, when it overflows int32_t, or when it runs into a
        // non-separator, so "1x" or "1;2" is refused rather than cut short.
        if (error != std::errc() || (next < end && !isSeparator(*next)))
            throw CommandLine::UsageError("IDS must be token ids separated by commas, e.g. 1,2,3");
        ids.push_back(id);
        at = next;
    }
    return ids;
}

int tokenizeCommand(const CommandLine &arguments)
{
    const std::string text = arguments.positionals(1, "one TEXT")[0];
    const auto tokenizer = modelTokenizer(arguments);
    std::cout << nlohmann::json(tokenizer.encode(text)).dump() << '\n';
    return 0;
}

int detokenizeCommand(const CommandLine &arguments)
{
    const auto ids = parseTokenIds(arguments.positionals(1, "one IDS list")[0]);
    const auto tokenizer = modelTokenizer(arguments);
    // No newline is added, so the output is exactly the decoded text.
    std::cout << tokenizer.decode(ids) << std::flush;
    return 0;
}
