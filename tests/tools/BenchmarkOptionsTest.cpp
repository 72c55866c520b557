/*
 * Checks benchmarkOptions, which reads a command line into a map from each known option to its
 * value. Each option starts at its default and is replaced by the value that follows it on the
 * line; an unknown option or a trailing option with no value throws std::invalid_argument.
 */
#include "tools/velmora-bench/BenchmarkOptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Takes the strings by value so the char pointers from data() stay valid until benchmarkOptions
// returns.
std::map<std::string, std::string> parsed(std::vector<std::string> arguments)
{
    // Puts a program name first, as argv[0] is on a real command line.
    arguments.insert(arguments.begin(), "velmora-bench");
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    // The defaults are an empty --model and 5 runs, so parsed({}) returns exactly these two pairs.
    return benchmarkOptions(int(argv.size()), argv.data(), {{"--model", ""}, {"--runs", "5"}});
}

} // namespace

TEST(BenchmarkOptions, ValuesReplaceTheirDefaults)
{
    EXPECT_EQ(parsed({}), (std::map<std::string, std::string>{{"--model", ""}, {"--runs", "5"}}));
    EXPECT_EQ(parsed({"--runs", "2", "--model", "m"}),
              (std::map<std::string, std::string>{{"--model", "m"}, {"--runs", "2"}}));
}

TEST(BenchmarkOptions, RefusesWhatItCannotUse)
{
    struct Case {
        const char *name;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"unknown option", {"--model", "m", "--rnus", "2"}},
        // Left without its value it would run with the default unnoticed.
        {"last option without a value", {"--model", "m", "--runs"}},
    };
    // The misspelt "--rnus" must throw rather than be ignored.
    for (const Case &c : cases)
        EXPECT_THROW(parsed(c.arguments), std::invalid_argument) << c.name;
}
