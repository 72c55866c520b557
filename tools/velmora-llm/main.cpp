// velmora-llm: the inference runtime from the command line, for tests and for
// anyone checking it.
#include "CommandLine.h"
#include "ModelCommands.h"
#include "TextCommands.h"
#include "llm/Error.h"

#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <string>

namespace {

// flags is handed to CommandLine for the subcommand; only generate has one, --json, which the
// usage shows without a value.
struct Subcommand {
    std::function<int(const CommandLine &)> run;
    std::vector<std::string> flags;
};

const std::map<std::string, Subcommand> &subcommands()
{
    // Built once on the first call and shared by both lookups in main.
    static const std::map<std::string, Subcommand> table{
        {"tokenize", {tokenizeCommand, {}}},
        {"detokenize", {detokenizeCommand, {}}},
        {"logits", {logitsCommand, {}}},
        {"generate", {generateCommand, {"--json"}}},
    };
    return table;
}

constexpr const char *usage = "usage:\n"
                              "  velmora-llm tokenize --model DIR TEXT\n"
                              "  velmora-llm detokenize --model DIR IDS\n"
                              "  velmora-llm logits --model DIR --tokens IDS [--threads N] [--kernel NAME]\n"
                              "  velmora-llm generate --model DIR --system S --user U --max-tokens N [--json]\n"
                              "                       [--threads N] [--kernel NAME]\n";

} // namespace

int main(int argc, char **argv)
{
    // A missing or unknown subcommand gets the usage text and status 2, the same status as a usage
    // error inside a subcommand.
    if (argc < 2 || subcommands().count(argv[1]) == 0) {
        std::cerr << usage;
        return 2;
    }
    const Subcommand &subcommand = subcommands().at(argv[1]);
    try {
        // argv + 2 skips the program name and the subcommand, so CommandLine sees only that
        // subcommand's own arguments.
        return subcommand.run(CommandLine(argc - 2, argv + 2, subcommand.flags));
    } catch (const CommandLine::UsageError &error) {
        std::cerr << "velmora-llm " << argv[1] << ": " << error.what() << '\n' << usage;
        return 2;
    } catch (const llm::Error &error) {
        std::cerr << "velmora-llm " << argv[1] << ": " << error.what() << '\n';
        return 1;
    }
}
