/*
 * Times translation requests end to end through LocalRuntime, with the loaded model wrapped in
 * WatchedModel to catch the first text chunk and the last generation record. The QCoreApplication
 * must exist before the runtime is used. waitFor spins a QEventLoop until each coroutine ends, so
 * requests run strictly one after another. Each run sends every qualityTable phrase and then the
 * fixed paragraph to Russian. summary then turns each kind's samples into medians, minima and
 * maxima, printed as one JSON object.
 */
#include "RequestLatencyBenchmark.h"

#include "BenchmarkOptions.h"
#include "Median.h"

#include "engine/LlmLanguageModel.h"
#include "engine/LocalRuntime.h"
#include "engine/QualityTable.h"
#include "engine/features/Translation.h"
#include "llm/Model.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char *paragraph =
    "When the morning train was late again, Maria decided to walk to the office along the river. The air was "
    "cold but clear, and the city was slowly waking up around her. She quietly passed a small bakery, bought a "
    "warm roll, and thought about the meeting ahead, which she had been preparing for most of the long, busy week.";

// The real model, watched: when its first text arrives and what its last
// generation reported. Everything else goes through unchanged.
class WatchedModel final : public LanguageModel {
public:
    explicit WatchedModel(std::shared_ptr<LanguageModel> model) : m_model(std::move(model)) {}

    CompletionRecord generate(const std::string &system, const std::string &user, int maxTokens,
                              const std::function<void(std::string_view)> &onText,
                              const std::atomic<bool> &stop) override
    {
        // Cleared before each request, so a generation that yields no text leaves it empty and the
        // caller falls back to the end time.
        firstText.reset();
        // The wrapper stamps only the first chunk and forwards every chunk unchanged.
        record = m_model->generate(system, user, maxTokens, [&](std::string_view text) {
            if (!firstText)
                firstText = Clock::now();
            onText(text);
        }, stop);
        return record;
    }

    // Written on the runtime's worker, read once the request has finished.
    std::optional<Clock::time_point> firstText;
    CompletionRecord record;

private:
    std::shared_ptr<LanguageModel> m_model;
};

// Runs the event loop until the task's result is back on this thread.
template <class Task>
void waitFor(Task task)
{
    QEventLoop loop;
    bool finished = false;
    std::exception_ptr error;
    // An immediately invoked coroutine lambda. Its inputs are parameters rather than captures,
    // because the lambda object is a temporary, and its captures would be gone while the coroutine
    // is suspended.
    [](Task task, QEventLoop &loop, bool &finished, std::exception_ptr &error) -> QCoro::Task<> {
        try {
            co_await task;
        } catch (...) {
            // The exception is held and rethrown on the caller's thread after the loop, instead of
            // escaping the coroutine.
            error = std::current_exception();
        }
        finished = true;
        loop.quit();
    }(std::move(task), loop, finished, error);
    // If the task finished synchronously, quit() ran before exec() could start, so exec() is
    // skipped, since it would otherwise wait with nothing left to quit it.
    if (!finished)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}

struct Sample {
    // Durations are in seconds; summary turns them into milliseconds.
    double firstTokenSeconds, totalSeconds, tokensPerSecond;
    int promptTokens, generatedTokens;
};

nlohmann::json summary(const std::vector<Sample> &samples)
{
    std::vector<double> first, total, rate, prompt, generated;
    for (const Sample &sample : samples) {
        first.push_back(sample.firstTokenSeconds * 1e3);
        total.push_back(sample.totalSeconds * 1e3);
        rate.push_back(sample.tokensPerSecond);
        prompt.push_back(sample.promptTokens);
        generated.push_back(sample.generatedTokens);
    }
    return {{"requests", samples.size()},
            {"first_token_ms_median", median(first)},
            {"first_token_ms_min", *std::min_element(first.begin(), first.end())},
            {"first_token_ms_max", *std::max_element(first.begin(), first.end())},
            {"decode_tokens_per_second_median", median(rate)},
            {"total_ms_median", median(total)},
            {"total_ms_min", *std::min_element(total.begin(), total.end())},
            {"total_ms_max", *std::max_element(total.begin(), total.end())},
            {"prompt_tokens_median", median(prompt)},
            {"generated_tokens_median", median(generated)}};
}

} // namespace

int runRequestLatencyBenchmark(int argc, char **argv)
{
    std::map<std::string, std::string> options =
        benchmarkOptions(argc, argv,
                         {{"--requests", ""}, {"--threads", "0"}, {"--answer-tokens", "20"}, {"--runs", "3"},
                          {"--kernel", ""}, {"--prefix-reuse", "on"}});
    const int answerTokens = std::stoi(options["--answer-tokens"]);
    const int runs = std::max(1, std::stoi(options["--runs"]));
    // QCoreApplication requires argc and argv to stay valid for its whole lifetime, so they are
    // locals of this function, which outlives application.
    int qtArgc = 1;
    char name[] = "velmora-bench";
    char *qtArgv[] = {name, nullptr};
    QCoreApplication application(qtArgc, qtArgv);

    llm::LoadOptions loadOptions;
    loadOptions.threads = std::stoi(options["--threads"]);
    loadOptions.kernel = options["--kernel"];
    // Any value other than off keeps prefix reuse on.
    loadOptions.reusePromptPrefix = options["--prefix-reuse"] != "off";
    std::shared_ptr<WatchedModel> model;
    std::string kernel;
    int threads = 0;
    // The loader stores the wrapped model, the kernel name and the thread count in these locals.
    // The report and each request read them after the load has finished.
    LocalRuntime runtime([&](const std::filesystem::path &directory, std::stop_token) {
        const auto loaded = LlmLanguageModel::loadWithOptions(directory, loadOptions);
        kernel = loaded->model().kernelName();
        threads = loaded->model().threads();
        model = std::make_shared<WatchedModel>(loaded);
        return model;
    });
    // Blocks until the model is loaded, and a failed load rethrows here.
    waitFor(runtime.load(QString::fromStdString(options["--requests"])));

    // A request as the engine sends a translation, with a fixed answer length.
    auto request = [&](const char *text, AppLanguage target) {
        const auto start = Clock::now();
        waitFor(runtime.generate(Translation::system(target), QString::fromUtf8(text), answerTokens,
                                 true));
        const auto end = Clock::now();
        // Read only after waitFor returns, once the request that wrote it has finished.
        const LanguageModel::CompletionRecord &record = model->record;
        // A request that produced no text counts its first token as arriving at the end.
        const auto first = model->firstText.value_or(end);
        return Sample{std::chrono::duration<double>(first - start).count(),
                      std::chrono::duration<double>(end - start).count(),
                      record.generationSeconds > 0 ? (record.generatedTokens - 1) / record.generationSeconds : 0,
                      record.promptTokens, record.generatedTokens};
    };
    std::vector<Sample> phrases, paragraphs;
    // Phrase samples from all runs share one list, so the phrase summary covers runs times phrases
    // requests.
    for (int run = 0; run < runs; ++run) {
        for (const QualityPhrase &phrase : qualityTable)
            phrases.push_back(request(phrase.text, AppLanguage(phrase.target)));
        paragraphs.push_back(request(paragraph, AppLanguage::russian));
    }

    const nlohmann::json report = {
        {"kernel", kernel},
        {"threads", threads},
        {"prefix_reuse", loadOptions.reusePromptPrefix},
        {"answer_tokens", answerTokens},
        {"runs", runs},
        {"quality_phrases", summary(phrases)},
        {"paragraph_60_words", summary(paragraphs)},
    };
    std::cout << report.dump(2) << '\n';
    return 0;
}
