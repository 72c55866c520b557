/*
 * Tests LocalRuntime against ScriptedLanguageModel, using a loader lambda that counts loads,
 * records the requested directory and can be made to throw. The fixture's loadModel loads once and
 * clears the recorded calls, so each test sees only its own generations. The tests cover the
 * not-ready error before any load, the single warm-up generation, failed and cancelled loads, the
 * too-long error when output reaches its budget, errors passing through unchanged, all model calls
 * running on one shared worker thread, and cancellation both before and during a generation.
 */
#include "async/Cancellation.h"
#include "engine/LocalRuntime.h"
#include "engine/QualityTest.h"
#include "engine/features/Translation.h"
#include "state/VelmoraError.h"
#include "tests/engine/ScriptedRuntime.h"
#include "tools/test-desktop/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace {

using Reply = ScriptedLanguageModel::Reply;

// Expected errors, compared with == against the error that velmoraErrorOf takes from a failed
// task.
const VelmoraError notReady = VelmoraError::engine(QString::fromUtf8("Velmora ещё готовится к работе."));
const VelmoraError tooLongFragment =
    VelmoraError::engine(QString::fromUtf8("Фрагмент слишком длинный. Выдели предложение или абзац покороче."));

class LocalRuntimeTest : public testing::Test {
protected:
    std::shared_ptr<ScriptedLanguageModel> model = std::make_shared<ScriptedLanguageModel>();
    std::atomic<int> loads{0};
    std::filesystem::path loadedFrom;
    std::exception_ptr loaderError;
    // runtime is declared after every field its loader lambda reads, so those fields are
    // constructed first. The lambda captures this and runs on each load that actually reaches the
    // loader.
    LocalRuntime runtime{
        [this](const std::filesystem::path &directory, std::stop_token) -> std::shared_ptr<LanguageModel> {
            ++loads;
            loadedFrom = directory;
            // The attempt is counted before the rethrow, so a failing loader still raises loads.
            if (loaderError)
                std::rethrow_exception(loaderError);
            return model;
        }};

    void loadModel()
    {
        awaitBlocking(runtime.load(QStringLiteral("/models/scripted")));
        ASSERT_TRUE(runtime.hasModel());
        // Drops the warm-up call that load makes, so later checks on calls() see only the test's
        // own generations.
        model->clearCalls();
    }

    TranslationResult translate(const QString &text, std::optional<QString> context = std::nullopt,
                                AppLanguage target = AppLanguage::russian)
    {
        return awaitBlocking(Translation::run(runtime, text, target, QStringLiteral("en"), std::move(context)));
    }
};

TEST_F(LocalRuntimeTest, WithoutModelEveryGenerationSaysItIsPreparing)
{
    // Every entry point must fail with notReady while no model is loaded, and the scripted model
    // must record no call at all.
    EXPECT_EQ(velmoraErrorOf(runtime.generate(QStringLiteral("s"), QStringLiteral("u"), 10, true)), notReady);
    EXPECT_EQ(velmoraErrorOf(Translation::run(runtime, QStringLiteral("hello"), AppLanguage::russian, QStringLiteral("en"),
                                               std::nullopt)),
              notReady);
    EXPECT_EQ(velmoraErrorOf(QualityTest::run(runtime)), notReady);
    EXPECT_TRUE(model->calls().empty());
}

TEST_F(LocalRuntimeTest, LoadWarmsUpOnceWithTwoTokens)
{
    model->enqueue(Reply::chunked({"Hi", "!"}));  // the warm-up may use its whole budget
    awaitBlocking(runtime.load(QStringLiteral("/models/qwen")));
    EXPECT_TRUE(runtime.hasModel());
    EXPECT_EQ(loadedFrom, std::filesystem::path("/models/qwen"));
    const auto calls = model->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].system, "Translate to English. Output only the translation.");
    EXPECT_EQ(calls[0].user, "Привет");
    EXPECT_EQ(calls[0].maxTokens, 2);

    // Once a model is present, a second load is a no-op even with another path: the loader is not
    // called again and no second warm-up runs.
    awaitBlocking(runtime.load(QStringLiteral("/models/other")));
    EXPECT_EQ(loads, 1) << "the model is loaded once";
    EXPECT_EQ(model->calls().size(), 1u);
}

TEST_F(LocalRuntimeTest, FailedWarmUpLeavesNoModelAndALaterLoadLoadsAgain)
{
    model->enqueue(Reply::failure(std::make_exception_ptr(std::runtime_error("warm-up failed"))));
    // The warm-up failure reaches the caller as its original exception type and leaves no model.
    // The retry below therefore calls the loader a second time, making loads 2.
    EXPECT_THROW(awaitBlocking(runtime.load(QStringLiteral("/models/qwen"))), std::runtime_error);
    EXPECT_FALSE(runtime.hasModel());
    EXPECT_EQ(velmoraErrorOf(runtime.generate(QStringLiteral("s"), QStringLiteral("u"), 10, true)), notReady);

    awaitBlocking(runtime.load(QStringLiteral("/models/qwen")));
    EXPECT_TRUE(runtime.hasModel());
    EXPECT_EQ(loads, 2);
}

TEST_F(LocalRuntimeTest, CancelledWarmUpLeavesNoModel)
{
    std::stop_source stop;
    // The stop is requested before load starts, so the load must end in CancellationError and keep
    // no model.
    stop.request_stop();
    EXPECT_THROW(awaitBlocking(runtime.load(QStringLiteral("/models/qwen"), stop.get_token())), CancellationError);
    EXPECT_FALSE(runtime.hasModel());
}

TEST_F(LocalRuntimeTest, LoaderErrorPassesOnUnchanged)
{
    loaderError = std::make_exception_ptr(std::runtime_error("config.json: no such file"));
    try {
        awaitBlocking(runtime.load(QStringLiteral("/empty")));
        ADD_FAILURE() << "load succeeded";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "config.json: no such file");
    }
    EXPECT_FALSE(runtime.hasModel());
    EXPECT_TRUE(model->calls().empty());
}

TEST_F(LocalRuntimeTest, OutputThatReachesTheBudgetIsTooLong)
{
    loadModel();
    // usesWholeBudget marks the scripted reply as filling every allowed token. For a translation,
    // that must be reported as tooLongFragment rather than returned.
    Reply full = Reply::text("Очень длинный перевод");
    full.usesWholeBudget = true;
    model->enqueue(full);
    EXPECT_EQ(velmoraErrorOf(Translation::run(runtime, QStringLiteral("long text"), AppLanguage::russian,
                                               QStringLiteral("en"), std::nullopt)),
              tooLongFragment);

    Reply justUnder = Reply::text("Перевод");
    // 127 generated tokens are expected to stay under the translation budget, so this translation
    // comes back intact.
    justUnder.generatedTokens = 127;
    model->enqueue(justUnder);
    EXPECT_EQ(translate(QStringLiteral("long text")).translation, QString::fromUtf8("Перевод"));

    model->enqueue(full);  // the paraphrase step is held to its own budget
    EXPECT_EQ(velmoraErrorOf(Translation::run(runtime, QStringLiteral("bank"), AppLanguage::russian, QStringLiteral("en"),
                                               QStringLiteral("on the bank"))),
              tooLongFragment);
    // The last recorded call is the paraphrase, made with a budget of 100. Its failure ends the
    // request before any translation call is made.
    EXPECT_EQ(model->calls().back().maxTokens, 100);

    model->enqueue(full);
    // With the last argument true, output that fills the 7-token budget is returned as it is,
    // unlike the translations above.
    EXPECT_EQ(awaitBlocking(runtime.generate(QStringLiteral("s"), QStringLiteral("u"), 7, true)),
              QString::fromUtf8("Очень длинный перевод"))
        << "truncation allowed";
}

TEST_F(LocalRuntimeTest, GenerateReturnsTheOutputExactlyAsProduced)
{
    loadModel();
    // The chunks carry a leading space, escape sequences and a trailing newline. generate must
    // join them without trimming or unescaping anything.
    model->enqueue(Reply::chunked({" {\"a\":", " \"\\u00e9\"}\n"}));
    EXPECT_EQ(awaitBlocking(runtime.generate(QStringLiteral("s"), QStringLiteral("u"), 50, false)),
              QStringLiteral(" {\"a\": \"\\u00e9\"}\n"));
}

TEST_F(LocalRuntimeTest, ModelErrorsPassOnUnchanged)
{
    loadModel();
    model->enqueue(Reply::failure(std::make_exception_ptr(std::runtime_error("kernel failed"))));
    EXPECT_THROW(translate(QStringLiteral("Hello")), std::runtime_error);
    // The failing reply is used up by the first call. The next call is expected to get the
    // scripted default "ok", which shows that a model error does not leave the runtime broken.
    EXPECT_EQ(translate(QStringLiteral("Hello")).translation, QStringLiteral("ok")) << "the runtime stays usable";
}

TEST_F(LocalRuntimeTest, ModelRunsOnOneWorkerThread)
{
    loadModel();
    translate(QStringLiteral("one"));
    translate(QStringLiteral("word"), QStringLiteral("a word in context"));
    const auto calls = model->calls();
    // Three calls are expected: one for the plain word, and two for the word with context (a
    // paraphrase, then the translation).
    ASSERT_EQ(calls.size(), 3u);
    for (const auto &call : calls) {
        EXPECT_NE(call.thread, std::this_thread::get_id());
        EXPECT_EQ(call.thread, calls[0].thread);
    }
}

TEST_F(LocalRuntimeTest, CancelledCallerNeverReachesTheModel)
{
    loadModel();
    std::stop_source stop;
    stop.request_stop();
    // The stop comes before the call, so the runtime must throw CancellationError without handing
    // anything to the model.
    EXPECT_THROW(awaitBlocking(Translation::run(runtime, QStringLiteral("Hello"), AppLanguage::russian, QStringLiteral("en"),
                                                 std::nullopt, stop.get_token())),
                 CancellationError);
    EXPECT_TRUE(model->calls().empty());
}

TEST_F(LocalRuntimeTest, CancellationStopsARunningGeneration)
{
    loadModel();
    Reply endless;
    endless.runsUntilStopped = true;
    model->enqueue(endless);
    std::stop_source stop;
    bool cancelled = false;
    bool finished = false;
    // QCoro tasks start eagerly, so this lambda runs at once until its co_await suspends, then
    // returns control to the test. The flags refer to locals that the test keeps alive by waiting
    // for finished.
    [](LocalRuntime &runtime, std::stop_token stop, bool &cancelled, bool &finished) -> QCoro::Task<> {
        try {
            co_await Translation::run(runtime, QStringLiteral("Hello"), AppLanguage::russian, QStringLiteral("en"),
                                       std::nullopt, stop);
        } catch (const CancellationError &) {
            cancelled = true;
        }
        finished = true;
    }(runtime, stop.get_token(), cancelled, finished);

    ASSERT_TRUE(waitUntil([&] { return model->isGenerating(); })) << "the generation never started";
    // The stop is requested only after the model reports that it is generating, so it lands during
    // a running generation and not before one.
    stop.request_stop();
    ASSERT_TRUE(waitUntil([&] { return finished; })) << "the request never ended";
    EXPECT_TRUE(cancelled);
    // The caller sees the cancellation before the model has necessarily seen its stop flag, hence
    // this separate wait.
    ASSERT_TRUE(waitUntil([&] { return model->stoppedGenerations() == 1; })) << "the model never saw the stop flag";

    EXPECT_EQ(translate(QStringLiteral("Hello")).translation, QStringLiteral("ok")) << "the next request runs";
}

} // namespace
