#include "ModelCommands.h"

#include "CommandLine.h"
#include "TextCommands.h"
#include "llm/TokenGenerator.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace {

llm::LoadOptions loadOptions(const CommandLine &arguments)
{
    llm::LoadOptions options;
    if (const auto threads = arguments.optional("--threads")) {
        try {
            options.threads = std::stoi(*threads);
        } catch (const std::logic_error &) {
            throw CommandLine::UsageError("--threads needs a number");
        }
    }
    options.kernel = arguments.optional("--kernel").value_or("");
    return options;
}

} // namespace

int logitsCommand(const CommandLine &arguments)
{
    const auto tokens = parseTokenIds(arguments.required("--tokens"));
    auto generator = llm::TokenGenerator::load(arguments.required("--model"), loadOptions(arguments));
    std::cout << nlohmann::json(generator->logits(tokens)).dump() << '\n';
    return 0;
}
