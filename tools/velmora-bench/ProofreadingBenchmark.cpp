/*
 * Decodes proofreading answers in four modes and reports how guessed tokens change the decode
 * rate. For each text the plain mode runs first. Its answer becomes the guess source of the
 * every-guess-right mode and, through wrongAfterEachToken, of the every-guess-wrong mode, while
 * the prompt mode guesses from the prompt itself. Each guessed mode must reproduce the plain
 * answer token for token. Per-round totals feed one rate list per mode, and their medians are
 * printed as JSON with the averaged guess counts.
 */
#include "ProofreadingBenchmark.h"

#include "BenchmarkOptions.h"
#include "Median.h"

#include "engine/features/Proofreading.h"
#include "llm/Log.h"
#include "llm/Model.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Forty words, four of them wrong: the correction keeps nine tenths of it.
constexpr const char *paragraph =
    "Yesterday our team have finished the quarterly report and send it to the managers before lunch. Everyone "
    "agreed that the numbers looks better than last year, although shipping costs grew faster then we expected. "
    "Next week we discuss the budget.";

// modeCount is the array size, not a mode. The order must match modeNames, and plain must stay
// first because it fills the sources that the last two modes read.
enum Mode { plain, fromPrompt, everyGuessRight, everyGuessWrong, modeCount };
constexpr std::array<const char *, modeCount> modeNames = {"plain", "guesses_from_prompt", "every_guess_right",
                                                           "every_guess_wrong"};

// The answer with a token it never has after each of its tokens: every guess
// taken from it starts wrong.
std::vector<int32_t> wrongAfterEachToken(const std::vector<int32_t> &answer)
{
    // The smallest id missing from the answer. For example, answer {0, 1, 5} gives absent 2 and
    // source {0, 2, 1, 2, 5, 2}.
    int32_t absent = 0;
    while (std::find(answer.begin(), answer.end(), absent) != answer.end())
        ++absent;
    std::vector<int32_t> source;
    for (const int32_t id : answer) {
        source.push_back(id);
        source.push_back(absent);
    }
    return source;
}

std::vector<std::string> proofreadingCases(const std::string &file, const std::string &system)
{
    std::vector<std::string> texts;
    std::ifstream stream(file);
    // A file that cannot be opened or parsed makes the parser throw. Each kept entry must have a
    // string user, or at() throws.
    const nlohmann::json cases = nlohmann::json::parse(stream);
    for (const auto &entry : cases)
        if (entry.value("system", "") == system)
            texts.push_back(entry.at("user").get<std::string>());
    if (texts.empty())
        throw std::invalid_argument(file + " has no proofreading cases");
    return texts;
}

} // namespace

int runProofreadingBenchmark(int argc, char **argv)
{
    std::map<std::string, std::string> options = benchmarkOptions(
        argc, argv,
        {{"--proofreading", ""}, {"--threads", "0"}, {"--kernel", ""}, {"--runs", "5"}, {"--answer-tokens", "64"},
         {"--cases", ""}});
    if (options["--proofreading"].empty())
        throw std::invalid_argument("usage: velmora-bench --proofreading DIR [--threads N] [--kernel NAME] "
                                    "[--runs 5] [--answer-tokens 64] [--cases FILE]");
    // Runs below 1 are raised to 1, so the later divisions by runs never see zero.
    const int runs = std::max(1, std::stoi(options["--runs"]));
    const int answerTokens = std::stoi(options["--answer-tokens"]);
    const std::string system = Proofreading::system().toStdString();
    // Without --cases, the built-in paragraph is the only text.
    const std::vector<std::string> texts =
        options["--cases"].empty() ? std::vector<std::string>{paragraph} : proofreadingCases(options["--cases"], system);

    llm::setLogHandler([](std::string_view line) { std::cerr << line << '\n'; });
    auto model = llm::Model::load(options["--proofreading"],
                                  {.threads = std::stoi(options["--threads"]), .kernel = options["--kernel"]});
    // Never set here, so no generation is cancelled.
    const std::atomic<bool> stop{false};

    struct Totals {
        int tokens = 0, drafted = 0, accepted = 0;
        double seconds = 0;
    };
    std::array<std::vector<double>, modeCount> rates;
    std::array<Totals, modeCount> all{};
    // One ratio per counted run: that run's prompt-guess rate over its plain rate.
    std::vector<double> speedups;
    // A warm-up round, then the counted ones; the modes take turns on each
    // text, so a drift of the machine's speed meets all of them alike.
    for (int run = -1; run < runs; ++run) {
        // The warm-up round (run -1) fills these totals too, but the continue below drops them.
        std::array<Totals, modeCount> round{};
        for (const std::string &text : texts) {
            // The prompt is tokenized again in every round. expected and wrong start empty for
            // each text and are filled by the plain mode before the modes that read them.
            const std::vector<int32_t> prompt = model->promptTokens(system, text);
            std::vector<int32_t> expected, wrong;
            for (int mode = 0; mode < modeCount; ++mode) {
                const std::span<const int32_t> source = mode == plain             ? std::span<const int32_t>()
                                                        : mode == fromPrompt      ? std::span<const int32_t>(prompt)
                                                        : mode == everyGuessRight ? std::span<const int32_t>(expected)
                                                                                  : std::span<const int32_t>(wrong);
                std::vector<int32_t> answer;
                const llm::CompletionRecord record = model->generateTokens(
                    prompt, answerTokens, [&](int32_t id) { answer.push_back(id); }, [](std::string_view) {}, stop,
                    source);
                // Plain defines the reference answer. Any other mode that differs throws, which
                // ends the whole benchmark.
                if (mode == plain) {
                    expected = answer;
                    wrong = wrongAfterEachToken(answer);
                }
                else if (answer != expected)
                    throw std::runtime_error(std::string(modeNames[mode]) + " answered differently from plain");
                // The first token comes out of the prefill.
                round[mode].tokens += record.generatedTokens - 1;
                round[mode].seconds += record.generationSeconds;
                round[mode].drafted += record.draftedTokens;
                round[mode].accepted += record.acceptedDraftTokens;
            }
        }
        if (run < 0)
            continue;
        for (int mode = 0; mode < modeCount; ++mode) {
            // Tokens after the first per text, summed over the round's texts, divided by their
            // summed time. For example, 630 tokens in 9 s gives 70.
            rates[mode].push_back(round[mode].tokens / round[mode].seconds);
            all[mode].tokens += round[mode].tokens;
            all[mode].drafted += round[mode].drafted;
            all[mode].accepted += round[mode].accepted;
        }
        // Compares rates from the same round, so a slower or faster machine moment affects both
        // sides.
        speedups.push_back(rates[fromPrompt].back() / rates[plain].back());
    }

    // answer_tokens adds back the one prefill token per text that the totals leave out. For
    // example, 315 decoded tokens per run over 5 texts gives 320. The guess counts below are
    // per-run averages truncated by integer division.
    nlohmann::json report = {{"kernel", model->kernelName()}, {"threads", model->threads()}, {"texts", texts.size()},
                             {"answer_tokens", all[plain].tokens / runs + int(texts.size())}, {"runs", runs},
                             {"speedup_of_guesses_from_prompt", median(speedups)}};
    for (int mode = 0; mode < modeCount; ++mode) {
        report[modeNames[mode]] = {{"tokens_per_second", median(rates[mode])},
                                   {"guessed_tokens", all[mode].drafted / runs},
                                   {"accepted_guesses", all[mode].accepted / runs}};
    }
    std::cout << report.dump(2) << '\n';
    return 0;
}
