/*
 * Splits arguments into options and positionals in one pass, starting at index 0. Listed flags
 * take no value, and any other long option takes the next argument. The queries below then read
 * the stored map and list.
 */
#include "CommandLine.h"

#include <algorithm>

CommandLine::CommandLine(int argc, char **argv, const std::vector<std::string> &flags)
{
    bool optionsEnded = false;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        // Arguments shorter than three characters or without a leading -- are positional, for
        // example -v or a file name.
        if (optionsEnded || argument.size() < 3 || argument.rfind("--", 0) != 0) {
            positionals_.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (std::find(flags.begin(), flags.end(), argument) != flags.end()) {
            options_[argument] = "";
        } else {
            if (i + 1 >= argc)
                throw UsageError(argument + " needs a value");
            // The next argument becomes the value even if it starts with --. A repeated option
            // keeps its last value.
            options_[argument] = argv[++i];
        }
    }
}

std::string CommandLine::required(const std::string &option) const
{
    const auto value = optional(option);
    if (!value)
        throw UsageError(option + " is required");
    return *value;
}

std::optional<std::string> CommandLine::optional(const std::string &option) const
{
    const auto found = options_.find(option);
    if (found == options_.end())
        return std::nullopt;
    return found->second;
}

bool CommandLine::flag(const std::string &option) const
{
    return options_.count(option) != 0;
}

const std::vector<std::string> &CommandLine::positionals(size_t count, const std::string &what) const
{
    // The count must match exactly, so too many positionals throw just as too few do.
    if (positionals_.size() != count)
        throw UsageError("expected " + what);
    return positionals_;
}
