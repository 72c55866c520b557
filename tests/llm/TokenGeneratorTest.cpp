/*
 * Checks the token generator against a small reference model with a 530-token prompt and its
 * greedy continuation, written once for the whole suite. The cases cover matching answers,
 * bit-identical logits however the prompt is cut into steps or threads, reuse of a cached prompt
 * prefix (also after a stopped prefill), stop ids and cancellation, guessed tokens, releasing the
 * cache, where end-of-sequence ids come from, and refusing damaged or mismatched models. The
 * static directory and reference JSON are set up before the first case and read through prompt()
 * and continuation(). Any case that alters the model works on a copy, so the shared directory
 * stays unchanged for the other cases.
 */
#include "ReferenceModel.h"

#include "llm/Error.h"
#include "llm/LoadStopped.h"
#include "llm/Log.h"
#include "llm/Model.h"
#include "llm/Qwen3Transformer.h"
#include "llm/SafeTensors.h"
#include "llm/TaskPlan.h"
#include "llm/ThreadPool.h"
#include "llm/TokenGenerator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

using testing::HasSubstr;

// One small model with a prompt longer than a prefill step, shared by the cases.
class TokenGeneratorTest : public testing::Test {
protected:
    // Runs once before the first case. The 530-token prompt is what later cases rely on: it is
    // longer than an attention segment, long enough for head(520, ...), and it leaves 30 single
    // steps after a 500-token step. reference.json supplies the "prompt" and "continuation"
    // arrays.
    static void SetUpTestSuite()
    {
        // Allocated on the heap so the model files outlive each case; only TearDownTestSuite
        // deletes them.
        directory = new TemporaryDirectory;
        writeReferenceModel(directory->path(), {"--prompt-tokens", "530", "--decode-tokens", "5", "--seed", "9"});
        reference = nlohmann::json::parse(std::ifstream(directory->path() / "reference.json"));
    }
    static void TearDownTestSuite() { delete directory; }

    // Each call converts the JSON array again, so callers get their own vector.
    static std::vector<int32_t> prompt() { return reference["prompt"]; }
    static std::vector<int32_t> continuation() { return reference["continuation"]; }

    static inline TemporaryDirectory *directory = nullptr;
    static inline nlohmann::json reference;
    // Never set. It is passed wherever a generation must run to its own end.
    const std::atomic<bool> noStop{false};
};

TEST_F(TokenGeneratorTest, GreedyContinuationOfAPromptLongerThanOneStep)
{
    std::vector<std::string> log;
    // Collects the log lines written during the load. The handler is cleared right after, so later
    // logging does not write into this local vector.
    llm::setLogHandler([&](std::string_view line) { log.emplace_back(line); });
    auto generator = llm::TokenGenerator::load(directory->path(), {.threads = 2, .kernel = {}});
    llm::setLogHandler(nullptr);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(log[0], HasSubstr("kernel " + generator->kernelName()));
    EXPECT_THAT(log[0], HasSubstr("2 threads"));
    EXPECT_EQ(generator->threads(), 2);

    std::vector<int32_t> generated;
    // With no stop ids, the answer ends by reaching the token count, which is why the expected
    // stop reason is maxTokens.
    const auto record = generator->generate(prompt(), int(continuation().size()), {},
                                            [&](int32_t id) { generated.push_back(id); }, noStop);
    EXPECT_EQ(generated, continuation());
    EXPECT_EQ(record.promptTokens, int(prompt().size()));
    EXPECT_EQ(record.generatedTokens, int(continuation().size()));
    EXPECT_EQ(record.stopReason, llm::StopReason::maxTokens);
    EXPECT_GT(record.promptSeconds, 0);
    EXPECT_GT(record.generationSeconds, 0);

    // Each token's arithmetic does not depend on how the prompt is cut into
    // steps, so the split prefill gives the bits of a single step.
    const auto config = llm::ModelConfig::fromFile(directory->path() / "config.json");
    // A second pool and transformer over the same files run the whole prompt in one step. This
    // gives the logits the generator must reproduce bit for bit.
    llm::ThreadPool pool(2);
    const auto weights = llm::Qwen3Weights::load(config, llm::SafeTensors::openDirectory(directory->path()), pool);
    llm::Qwen3Transformer whole(config, weights, pool, llm::bestKernel(), 1024);
    const auto expected = whole.step(prompt());
    // The comparison is exact float equality, not a tolerance.
    EXPECT_EQ(generator->logits(prompt()), std::vector<float>(expected.begin(), expected.end()));
}

TEST_F(TokenGeneratorTest, TokensGiveTheSameBitsInAnyStepsOnAnyThreads)
{
    // The prompt passes a segment of attention, so single tokens past it on
    // four threads have their positions split and folded, while one step on
    // one thread folds them in a single task.
    const auto config = llm::ModelConfig::fromFile(directory->path() / "config.json");
    // Guards the premise in the comment above: the prompt really is longer than one attention
    // segment.
    ASSERT_GT(prompt().size(), size_t(llm::AttentionPlan::segmentPositions));
    llm::ThreadPool one(1), four(4);
    const auto weights = llm::Qwen3Weights::load(config, llm::SafeTensors::openDirectory(directory->path()), one);
    llm::Qwen3Transformer whole(config, weights, one, llm::bestKernel(), 1024);
    const auto wholeLogits = whole.step(prompt());
    const std::vector<float> expected(wholeLogits.begin(), wholeLogits.end());

    // Single steps only near the end keep the test quick.
    const std::vector<int32_t> tokens = prompt();
    // With the 530-token prompt, singles = 30: one 500-token step, then 30 steps of one token each
    // on four threads.
    const size_t singles = tokens.size() - 500;
    llm::Qwen3Transformer single(config, weights, four, llm::bestKernel(), 512);
    // Only the span from the last step is kept; each step replaces it, and that last span is what
    // gets compared with the one-step result.
    std::span<const float> logits = single.step(std::span(tokens).first(tokens.size() - singles));
    for (size_t i = tokens.size() - singles; i < tokens.size(); ++i)
        logits = single.step(std::span(&tokens[i], 1));
    EXPECT_EQ(std::vector<float>(logits.begin(), logits.end()), expected);
}

TEST_F(TokenGeneratorTest, PromptsSharingAPrefixStartFromTheCacheAndAnswerAsAFreshRun)
{
    const auto config = llm::ModelConfig::fromFile(directory->path() / "config.json");
    const std::vector<int32_t> whole = prompt();
    // Builds a prompt from the first length tokens of the whole prompt plus a tail. Tail ids are
    // reduced modulo vocabSize so they stay valid; head(40, {7, 8, 9}) is 43 tokens.
    auto head = [&](size_t length, std::vector<int32_t> tail) {
        std::vector<int32_t> tokens(whole.begin(), whole.begin() + length);
        for (int32_t &id : tail)
            id %= config.vocabSize;
        tokens.insert(tokens.end(), tail.begin(), tail.end());
        return tokens;
    };
    // Prompts that leave the cached tokens early, late, past a segment, not
    // at all (the same prompt again), or are a prefix of them.
    const std::vector<std::vector<int32_t>> prompts = {
        whole, head(40, {7, 8, 9}), head(520, {11}), whole, head(100, {}), head(0, {5, 6}), head(300, {13, 14}),
    };
    // The non-reusing generator gives the expected answers. The reusing one also runs on a
    // different thread count, so agreement covers threads as well.
    auto fresh = llm::TokenGenerator::load(directory->path(), {.threads = 2, .kernel = {}, .reusePromptPrefix = false});
    auto reusing = llm::TokenGenerator::load(directory->path(), {.threads = 3, .kernel = {}});
    std::vector<int32_t> cached;
    for (size_t i = 0; i < prompts.size(); ++i) {
        SCOPED_TRACE("prompt " + std::to_string(i));
        std::vector<int32_t> expected, generated;
        fresh->generate(prompts[i], 4, {}, [&](int32_t id) { expected.push_back(id); }, noStop);
        const auto record =
            reusing->generate(prompts[i], 4, {}, [&](int32_t id) { generated.push_back(id); }, noStop);
        EXPECT_EQ(generated, expected);
        // Everything the two share, short of the prompt's last token.
        size_t shared = 0;
        // Counts the leading tokens the cache and the prompt share, never reaching the prompt's
        // last token. For head(100, {}) after the whole prompt, all 100 tokens match, but the
        // count stops at 99.
        while (shared + 1 < prompts[i].size() && shared < cached.size() && cached[shared] == prompts[i][shared])
            ++shared;
        EXPECT_EQ(record.reusedPromptTokens, int(shared));
        // The cache now holds the prompt and every answer token but the last.
        cached = prompts[i];
        // With 4 answer tokens, the cache grows by the prompt plus 3 of them.
        cached.insert(cached.end(), generated.begin(), generated.end() - 1);
    }
    // After the whole sequence of prompts, the reused cache still gives bit-identical logits for
    // the full prompt.
    const auto expectedLogits = fresh->logits(whole);
    EXPECT_EQ(reusing->logits(whole), expectedLogits);
}

TEST_F(TokenGeneratorTest, PrefillStoppedHalfWayLeavesACacheTheNextRequestCanTrust)
{
    // A prompt of several prefill steps, stopped at different moments by
    // another thread; whatever part was cached, the next requests answer as
    // fresh runs and start from no more than whole steps of it.
    const auto config = llm::ModelConfig::fromFile(directory->path() / "config.json");
    // Four copies of the prompt, each with ids shifted by i modulo vocabSize. Truncation leaves 8
    // positions below maxPositionEmbeddings for the answer.
    std::vector<int32_t> longPrompt;
    for (int i = 0; i < 4; ++i)
        for (const int32_t id : prompt())
            longPrompt.push_back((id + i) % config.vocabSize);
    longPrompt.resize(std::min<size_t>(longPrompt.size(), config.maxPositionEmbeddings - 8));
    // More than two full steps, so a stop at 20%, 50% or 80% can fall after one or more whole
    // steps.
    ASSERT_GT(longPrompt.size(), size_t(2 * llm::TokenGenerator::maxStepTokens));

    auto fresh = llm::TokenGenerator::load(directory->path(), {.threads = 2, .kernel = {}, .reusePromptPrefix = false});
    std::vector<int32_t> expected;
    // The stop times below are fractions of this full run's duration.
    const auto start = std::chrono::steady_clock::now();
    fresh->generate(longPrompt, 3, {}, [&](int32_t id) { expected.push_back(id); }, noStop);
    const auto fullTime = std::chrono::steady_clock::now() - start;

    auto reusing = llm::TokenGenerator::load(directory->path(), {.threads = 2, .kernel = {}});
    for (const double fraction : {0.2, 0.5, 0.8}) {
        SCOPED_TRACE("stopped after " + std::to_string(fraction) + " of a prefill");
        std::atomic<bool> stop{false};
        // Sets the stop flag part-way through a run. Whether that run was cut short is not
        // checked, only that the next request is correct.
        std::thread stopper([&] {
            std::this_thread::sleep_for(fullTime * fraction);
            stop = true;
        });
        reusing->generate(longPrompt, 3, {}, [](int32_t) {}, stop);
        stopper.join();
        std::vector<int32_t> generated;
        const auto record =
            reusing->generate(longPrompt, 3, {}, [&](int32_t id) { generated.push_back(id); }, noStop);
        EXPECT_EQ(generated, expected);
        // Only whole prefill steps may survive a stop, so the reused count is a multiple of
        // maxStepTokens (zero included). Otherwise it must be the full prompt but its last token,
        // from a prefill that finished.
        EXPECT_TRUE(record.reusedPromptTokens % llm::TokenGenerator::maxStepTokens == 0 ||
                    record.reusedPromptTokens == int(longPrompt.size()) - 1)
            << record.reusedPromptTokens;
        // Start the next round from a cache that shares nothing.
        reusing->generate({&longPrompt.back(), 1}, 1, {}, [](int32_t) {}, noStop);
    }
}

TEST_F(TokenGeneratorTest, StopsAtAStopIdOrWhenAskedBeforeAToken)
{
    auto generator = llm::TokenGenerator::load(directory->path(), {.threads = 2, .kernel = {}});
    const auto expected = continuation();
    // The first continuation token that did not come before.
    size_t stopAt = 1;
    // Moves stopAt to the first index whose token did not appear earlier, so the stop id first
    // occurs exactly there. For a continuation {4, 4, 9, ...}, stopAt becomes 2.
    while (std::find(expected.begin(), expected.begin() + stopAt, expected[stopAt]) != expected.begin() + stopAt)
        ++stopAt;
    ASSERT_LT(stopAt, expected.size());

    std::vector<int32_t> generated;
    const std::vector<int32_t> stopIds{expected[stopAt]};
    auto record = generator->generate(prompt(), 100, stopIds, [&](int32_t id) { generated.push_back(id); }, noStop);
    EXPECT_EQ(generated, std::vector<int32_t>(expected.begin(), expected.begin() + stopAt));
    // The stop token counts as generated but is not passed to the callback, hence stopAt + 1.
    EXPECT_EQ(record.generatedTokens, int(stopAt) + 1);
    EXPECT_EQ(record.stopReason, llm::StopReason::endOfSequence);

    std::atomic<bool> stop{false};
    generated.clear();
    // The flag is set inside the callback after the second token, and exactly two tokens come out.
    // So the flag is checked before each further token is emitted.
    record = generator->generate(prompt(), 100, {}, [&](int32_t id) {
        generated.push_back(id);
        if (generated.size() == 2)
            stop = true;
    }, stop);
    EXPECT_EQ(generated, std::vector<int32_t>(expected.begin(), expected.begin() + 2));
    EXPECT_EQ(record.stopReason, llm::StopReason::cancelled);

    generated.clear();
    // The flag is still set from the previous call, so nothing is generated at all.
    record = generator->generate(prompt(), 100, {}, [&](int32_t id) { generated.push_back(id); }, stop);
    EXPECT_TRUE(generated.empty());
    EXPECT_EQ(record.generatedTokens, 0);
    EXPECT_EQ(record.stopReason, llm::StopReason::cancelled);

    // A finished generation leaves nothing behind for the next one.
    generated.clear();
    // A cancelled run does not disturb the next one: its first three tokens match the reference.
    generator->generate(prompt(), 3, {}, [&](int32_t id) { generated.push_back(id); }, noStop);
    EXPECT_EQ(generated, std::vector<int32_t>(expected.begin(), expected.begin() + 3));
}

// Guesses of the next tokens change how many steps an answer takes, never
// the answer: the same tokens whatever the guesses, kernel or thread count.
TEST_F(TokenGeneratorTest, GuessedTokensGiveTheGreedyAnswerWhateverTheGuesses)
{
    constexpr int answerTokens = 24;
    std::vector<int32_t> expected;
    auto plain = llm::TokenGenerator::load(directory->path(), {.threads = 2, .kernel = {}});
    plain->generate(prompt(), answerTokens, {}, [&](int32_t id) { expected.push_back(id); }, noStop);
    ASSERT_EQ(expected.size(), size_t(answerTokens));
    const std::vector<int32_t> reference = continuation();
    ASSERT_TRUE(std::equal(reference.begin(), reference.end(), expected.begin()));

    // A token the answer never has: a guess starting with it is wrong.
    int32_t absent = 0;
    // The smallest id that never appears in the answer.
    while (std::find(expected.begin(), expected.end(), absent) != expected.end())
        ++absent;
    // neverNext pairs every answer token with the absent id, e.g. {a, absent, b, absent, ...}.
    // someChanged replaces the tokens at indices 3, 7, 11 and so on.
    std::vector<int32_t> neverNext, someChanged = expected;
    for (const int32_t id : expected) {
        neverNext.push_back(id);
        neverNext.push_back(absent);
    }
    for (size_t i = 3; i < someChanged.size(); i += 4)
        someChanged[i] = absent;

    enum class Guesses { none, allRight, allWrong, some };
    const struct {
        const char *name;
        std::vector<int32_t> source;
        int maxTokens;
        Guesses guesses;
    } cases[] = {
        {"no source", {}, answerTokens, Guesses::none},
        {"the answer itself", expected, answerTokens, Guesses::allRight},
        {"the answer itself, cut short within a guess", expected, 7, Guesses::allRight},
        {"each token followed by one the answer never has", neverNext, answerTokens, Guesses::allWrong},
        {"every fourth token changed", someChanged, answerTokens, Guesses::some},
        {"the prompt", prompt(), answerTokens, Guesses::some},
    };
    // Every supported kernel with 1, 3 and 4 threads, each case set on one freshly loaded
    // generator, so the cases also follow one another on one cache.
    for (const llm::Kernel *kernel : llm::supportedKernels())
        for (const int threads : {1, 3, 4}) {
            auto generator = llm::TokenGenerator::load(directory->path(), {.threads = threads, .kernel = kernel->name});
            for (const auto &test : cases) {
                SCOPED_TRACE(std::string(kernel->name) + ", " + std::to_string(threads) + " threads, " + test.name);
                std::vector<int32_t> generated;
                // The final argument is the source that guesses are drawn from.
                const auto record = generator->generate(prompt(), test.maxTokens, {},
                                                        [&](int32_t id) { generated.push_back(id); }, noStop,
                                                        test.source);
                EXPECT_EQ(generated, std::vector<int32_t>(expected.begin(), expected.begin() + test.maxTokens));
                EXPECT_EQ(record.generatedTokens, test.maxTokens);
                EXPECT_EQ(record.stopReason, llm::StopReason::maxTokens);
                switch (test.guesses) {
                case Guesses::none: EXPECT_EQ(record.draftedTokens, 0); break;
                case Guesses::allRight:
                    EXPECT_EQ(record.acceptedDraftTokens, record.draftedTokens);
                    // Right guesses must cover at least half the answer: 12 of 24 tokens, or 3 of
                    // the 7 in the short case.
                    EXPECT_GE(record.acceptedDraftTokens, test.maxTokens / 2);
                    break;
                case Guesses::allWrong:
                    EXPECT_GT(record.draftedTokens, 0);
                    EXPECT_EQ(record.acceptedDraftTokens, 0);
                    break;
                // Mixed guesses only bound the accepted count by the drafted count.
                case Guesses::some: EXPECT_LE(record.acceptedDraftTokens, record.draftedTokens); break;
                }
            }
            // The positions of wrong guesses were given back: a fresh prompt
            // sharing the cached prefix still answers as a plain run.
            std::vector<int32_t> again;
            // Checks that after all the guessed runs, this generator still answers and scores like
            // the plain one.
            generator->generate(prompt(), answerTokens, {}, [&](int32_t id) { again.push_back(id); }, noStop);
            EXPECT_EQ(again, expected);
            EXPECT_EQ(generator->logits(prompt()), plain->logits(prompt()));
        }
}

TEST_F(TokenGeneratorTest, AStopIdOrAStopInsideAGuessedRunEndsTheAnswerThere)
{
    std::vector<int32_t> expected;
    auto generator = llm::TokenGenerator::load(directory->path(), {.threads = 2, .kernel = {}});
    generator->generate(prompt(), 12, {}, [&](int32_t id) { expected.push_back(id); }, noStop);
    // Same search as the earlier stop test, but starting at index 2.
    size_t stopAt = 2;
    while (std::find(expected.begin(), expected.begin() + stopAt, expected[stopAt]) != expected.begin() + stopAt)
        ++stopAt;
    ASSERT_LT(stopAt, expected.size());

    std::vector<int32_t> generated;
    const std::vector<int32_t> stopIds{expected[stopAt]};
    // The guesses come from the answer itself, so the stop id sits inside a guessed run. The
    // nonzero accepted count shows guesses were used before the stop.
    auto record = generator->generate(prompt(), 100, stopIds, [&](int32_t id) { generated.push_back(id); }, noStop,
                                      expected);
    EXPECT_EQ(generated, std::vector<int32_t>(expected.begin(), expected.begin() + stopAt));
    EXPECT_EQ(record.generatedTokens, int(stopAt) + 1);
    EXPECT_EQ(record.stopReason, llm::StopReason::endOfSequence);
    EXPECT_GT(record.acceptedDraftTokens, 0);

    std::atomic<bool> stop{false};
    generated.clear();
    // Cancellation after the third token with guesses on must still give exactly three tokens.
    record = generator->generate(prompt(), 100, {}, [&](int32_t id) {
        generated.push_back(id);
        if (generated.size() == 3)
            stop = true;
    }, stop, expected);
    EXPECT_EQ(generated, std::vector<int32_t>(expected.begin(), expected.begin() + 3));
    EXPECT_EQ(record.stopReason, llm::StopReason::cancelled);

    generated.clear();
    // A plain run afterwards gives the full 12-token answer.
    generator->generate(prompt(), 12, {}, [&](int32_t id) { generated.push_back(id); }, noStop);
    EXPECT_EQ(generated, expected);
}

TEST_F(TokenGeneratorTest, CacheAboveTheKeptSizeIsReleasedAfterEachCall)
{
    const auto expected = continuation();
    // All positions of one run: with the 530-token prompt and 5 answer tokens, 535.
    const size_t positions = prompt().size() + expected.size();
    auto keeping = llm::TokenGenerator::load(directory->path(), {.threads = 2, .kernel = {}});
    const size_t perToken = keeping->keyValueBytesPerToken();
    // The kept size is one token short of a full run, so this generator must release its cache
    // after the call.
    auto releasing = llm::TokenGenerator::load(
        directory->path(), {.threads = 2, .kernel = {}, .keptCacheBytes = perToken * (positions - 1)});

    for (auto *generator : {keeping.get(), releasing.get()}) {
        std::vector<int32_t> generated;
        generator->generate(prompt(), int(expected.size()), {}, [&](int32_t id) { generated.push_back(id); }, noStop);
        EXPECT_EQ(generated, expected);
    }
    // The keeping generator holds every position of the run.
    EXPECT_EQ(keeping->keyValueCacheBytes(), positions * perToken);
    EXPECT_EQ(releasing->keyValueCacheBytes(), 0u);

    // A released cache grows again, gives the same answers, and stays while
    // it is within the kept size.
    std::vector<int32_t> generated;
    releasing->generate(prompt(), 2, {}, [&](int32_t id) { generated.push_back(id); }, noStop);
    EXPECT_EQ(generated, std::vector<int32_t>(expected.begin(), expected.begin() + 2));
    // prompt + 2 positions is below the kept size of positions - 1, so this smaller cache stays.
    EXPECT_EQ(releasing->keyValueCacheBytes(), (prompt().size() + 2) * perToken);
}

TEST_F(TokenGeneratorTest, EndOfSequenceIdsComeFromGenerationConfigElseConfig)
{
    // Without a generation_config.json, the id comes from the reference model's config.
    EXPECT_EQ(llm::TokenGenerator::load(directory->path(), {.threads = 1, .kernel = {}})->endOfSequenceIds(),
              std::vector<int32_t>{299});
    TemporaryDirectory copy;
    std::filesystem::copy(directory->path(), copy.path(), std::filesystem::copy_options::recursive);
    // The ofstream truncates the file, so each write replaces the whole generation config.
    std::ofstream(copy.path() / "generation_config.json") << R"({"eos_token_id": [7, 8]})";
    EXPECT_EQ(llm::TokenGenerator::load(copy.path(), {.threads = 1, .kernel = {}})->endOfSequenceIds(),
              (std::vector<int32_t>{7, 8}));
    // A string where ids are expected makes the load fail.
    std::ofstream(copy.path() / "generation_config.json") << R"({"eos_token_id": "x"})";
    EXPECT_THROW(llm::TokenGenerator::load(copy.path(), {.threads = 1, .kernel = {}}), llm::Error);
}

// Every weight byte 0xFF: half-float scales and norms are NaN.
TEST_F(TokenGeneratorTest, NonFiniteLogitsAreAnErrorNotTokens)
{
    TemporaryDirectory copy;
    std::filesystem::copy(directory->path(), copy.path(), std::filesystem::copy_options::recursive);
    const auto weights = copy.path() / "model.safetensors";
    // A safetensors file starts with an 8-byte header length, then the JSON header; tensor data
    // starts right after both.
    uint64_t headerLength = 0;
    std::ifstream(weights, std::ios::binary).read(reinterpret_cast<char *>(&headerLength), sizeof headerLength);
    const auto dataStart = std::streamoff(sizeof headerLength + headerLength);
    const auto dataBytes = std::filesystem::file_size(weights) - size_t(dataStart);
    std::fstream file(weights, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(dataStart);
    // The file keeps its size and header, so loading still succeeds. The NaNs only surface when
    // logits are computed.
    file << std::string(dataBytes, '\xff');
    file.close();

    auto generator = llm::TokenGenerator::load(copy.path(), {.threads = 2, .kernel = {}});
    std::vector<int32_t> generated;
    try {
        generator->generate(prompt(), 5, {}, [&](int32_t id) { generated.push_back(id); }, noStop);
        ADD_FAILURE() << "no error";
    } catch (const llm::Error &error) {
        EXPECT_THAT(error.what(), HasSubstr("not a finite number"));
    }
    // The error comes before any token reaches the callback.
    EXPECT_TRUE(generated.empty());
    EXPECT_THROW(generator->logits(prompt()), llm::Error);
}

TEST_F(TokenGeneratorTest, ModelsThatDoNotFitTheirConfigAreRefused)
{
    const struct {
        const char *name;
        std::function<void(nlohmann::json &)> change;
        const char *message;
    } cases[] = {
        {"more layers than weights", [](auto &c) { c["num_hidden_layers"] = 3; },
         "missing tensor \"model.layers.2.input_layernorm.weight\""},
        {"a billion layers", [](auto &c) { c["num_hidden_layers"] = 1 << 30; },
         "missing tensor \"model.layers.2.input_layernorm.weight\""},
        {"other bits", [](auto &c) { c["quantization"]["bits"] = 8; }, "\"model.embed_tokens.weight\" has shape"},
        {"a billion tokens", [](auto &c) { c["vocab_size"] = 1 << 30; }, "\"model.embed_tokens.weight\" has shape"},
        {"a billion wide feed-forward", [](auto &c) { c["intermediate_size"] = 1 << 30; }, "mlp.gate_proj.weight\" has shape"},
        {"other width", [](auto &c) { c["intermediate_size"] = 384; }, "mlp.gate_proj.weight\" has shape"},
        {"untied without an output layer", [](auto &c) { c["tie_word_embeddings"] = false; },
         "missing tensor \"lm_head.weight\""},
        {"unknown quantization mode", [](auto &c) { c["quantization"]["mode"] = "nf4"; }, "quantization.mode"},
    };
    // One copy serves every case; each case rewrites only config.json from the unchanged original.
    TemporaryDirectory copy;
    std::filesystem::copy(directory->path(), copy.path(), std::filesystem::copy_options::recursive);
    const auto original = nlohmann::json::parse(std::ifstream(directory->path() / "config.json"));
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        auto config = original;
        test.change(config);
        std::ofstream(copy.path() / "config.json") << config.dump();
        try {
            // A billion layers gives the same message as three: the first layer without weights is
            // reported, not a failure caused by the size of the count.
            llm::TokenGenerator::load(copy.path(), {.threads = 1, .kernel = {}});
            ADD_FAILURE() << "no error";
        } catch (const llm::Error &error) {
            EXPECT_THAT(error.what(), HasSubstr(test.message));
        }
    }
    // With the config restored, an unknown kernel name alone is enough to refuse the load. After
    // that, so is a missing weights file under default options.
    std::ofstream(copy.path() / "config.json") << original.dump();
    EXPECT_THROW(llm::TokenGenerator::load(copy.path(), {.threads = 1, .kernel = "no-such-kernel"}), llm::Error);
    std::filesystem::remove(copy.path() / "model.safetensors");
    EXPECT_THROW(llm::TokenGenerator::load(copy.path()), llm::Error);
}

TEST_F(TokenGeneratorTest, ARequestedStopEndsTheLoadBeforeAnyWeightMatrixIsRead)
{
    // Matrices that do not fit the config: read, they would fail as a
    // damaged model instead of as a stop.
    TemporaryDirectory unfitting;
    std::filesystem::copy(directory->path(), unfitting.path(), std::filesystem::copy_options::recursive);
    auto config = nlohmann::json::parse(std::ifstream(directory->path() / "config.json"));
    config["intermediate_size"] = 384;
    std::ofstream(unfitting.path() / "config.json") << config.dump();

    // Stop is requested before either load begins.
    std::stop_source quit;
    quit.request_stop();
    const llm::LoadOptions stopped{.threads = 1, .stop = quit.get_token()};
    for (const auto &model : {directory->path(), unfitting.path()}) {
        SCOPED_TRACE(model.string());
        // The unfitting model would throw llm::Error if its matrices were read. A LoadStopped
        // exception from both loaders shows the stop is honoured first.
        EXPECT_THROW(llm::TokenGenerator::load(model, stopped), llm::LoadStopped);
        EXPECT_THROW(llm::Model::load(model, stopped), llm::LoadStopped);
    }
}

} // namespace
