/*
 * Implements the logits and generate subcommands on CommandLine. Each reads its required options,
 * loads a model with the optional --threads and --kernel, and writes to standard output. generate
 * streams text as it arrives, or with --json collects it and prints the prompt ids, generated ids
 * and generation record. A SIGINT handler installed after loading sets the flag that the
 * generation takes as its stop signal.
 */
#include "ModelCommands.h"

#include "CommandLine.h"
#include "TextCommands.h"
#include "llm/Model.h"
#include "llm/TokenGenerator.h"

#include <nlohmann/json.hpp>

#include <csignal>
#include <iostream>

namespace {

// Ctrl-C ends a generation the way a caller's stop flag does.
std::atomic<bool> interrupted{false};

const char *stopReasonName(llm::StopReason reason)
{
    switch (reason) {
    case llm::StopReason::endOfSequence: return "endOfSequence";
    case llm::StopReason::maxTokens: return "maxTokens";
    case llm::StopReason::cancelled: return "cancelled";
    }
    // Reached only for a value outside the three listed reasons, and then yields an empty name.
    return "";
}

int number(const CommandLine &arguments, const std::string &option)
{
    try {
        // std::stoi throws invalid_argument or out_of_range, both logic_error types, for input
        // such as abc or 99999999999. The UsageError from required is a runtime_error, so it
        // passes through unchanged.
        return std::stoi(arguments.required(option));
    } catch (const std::logic_error &) {
        throw CommandLine::UsageError(option + " needs a number");
    }
}

llm::LoadOptions loadOptions(const CommandLine &arguments)
{
    llm::LoadOptions options;
    // Without --threads, the LoadOptions default stays.
    if (arguments.optional("--threads"))
        options.threads = number(arguments, "--threads");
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

int generateCommand(const CommandLine &arguments)
{
    const std::string system = arguments.required("--system");
    const std::string user = arguments.required("--user");
    const int maxTokens = number(arguments, "--max-tokens");
    const bool json = arguments.flag("--json");
    auto model = llm::Model::load(arguments.required("--model"), loadOptions(arguments));
    // Installed only after loading, so Ctrl-C during the load still ends the process the default
    // way.
    std::signal(SIGINT, [](int) { interrupted = true; });

    const auto prompt = model->promptTokens(system, user);
    std::vector<int32_t> generated;
    std::string text;
    const auto record = model->generateTokens(prompt, maxTokens, [&](int32_t id) { generated.push_back(id); },
                                              [&](std::string_view chunk) {
                                                  // In JSON mode nothing is printed until the end;
                                                  // otherwise each chunk is flushed at once.
                                                  if (json)
                                                      text += chunk;
                                                  else
                                                      std::cout << chunk << std::flush;
                                              },
                                              interrupted);
    if (!json) {
        std::cout << '\n';
        return 0;
    }
    // The stop reason tells whether the answer ended, hit --max-tokens, or was cut by Ctrl-C.
    const nlohmann::json report = {
        {"text", text},
        {"prompt_token_ids", prompt},
        {"token_ids", generated},
        {"record",
         {{"prompt_tokens", record.promptTokens},
          {"generated_tokens", record.generatedTokens},
          {"prompt_seconds", record.promptSeconds},
          {"generation_seconds", record.generationSeconds},
          {"stop_reason", stopReasonName(record.stopReason)}}},
        {"kernel", model->kernelName()},
        {"threads", model->threads()},
    };
    std::cout << report.dump(2) << '\n';
    return 0;
}
