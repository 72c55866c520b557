/*
 * Runs LocalRuntime and TranslationEngine on a real model directory whose every answer is "Hello",
 * so the actual inference path, token budgets and cancellation are exercised end to end. The
 * fixture resolves that directory before each test and fails the test if it cannot be built. The
 * tests check the quality-test records, the contextual translation chain, the too-long error when
 * an answer fills its budget, a load from an empty folder, and a quit that arrives while the
 * engine is loading.
 */
#include "async/Cancellation.h"
#include "engine/LlmLanguageModel.h"
#include "engine/LocalRuntime.h"
#include "engine/QualityTest.h"
#include "engine/TranslationEngine.h"
#include "engine/features/Translation.h"
#include "state/VelmoraError.h"
#include "tests/AwaitBlocking.h"
#include "tests/engine/OneWordModel.h"
#include "tests/fakes/ScriptedModelProvision.h"
#include "tools/test-desktop/WaitUntil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace {

// The runtime with the real inference code in llm/, on a model that answers
// "Hello" to everything.
class LocalRuntimeOnModel : public testing::Test {
protected:
    void SetUp() override
    {
        try {
            model = oneWordModelDirectory();
        } catch (const std::runtime_error &error) {
            // A fatal failure in SetUp makes gtest skip the test body, so no test runs with an
            // empty model path.
            FAIL() << error.what();
        }
    }

    QString model;
};

TEST_F(LocalRuntimeOnModel, QualityTestReturnsFourteenRecordsInOrder)
{
    LocalRuntime runtime;
    awaitBlocking(runtime.load(model));
    ASSERT_TRUE(runtime.hasModel());
    const std::vector<QualityRecord> records = awaitBlocking(QualityTest::run(runtime));
    // The quality test is expected to produce fourteen records. The two source checks pin its
    // first and eleventh prompt, and since the model always answers "Hello", every translation
    // must be exactly that word.
    ASSERT_EQ(records.size(), 14u);
    EXPECT_EQ(records.front().source, QString::fromUtf8("let’s call it a day"));
    EXPECT_EQ(records[10].source, QString::fromUtf8("Давай перенесём встречу на завтра."));
    for (const QualityRecord &record : records)
        EXPECT_EQ(record.translation, QStringLiteral("Hello")) << record.source.toStdString();
}

TEST_F(LocalRuntimeOnModel, ContextualWordGoesThroughTheParaphrase)
{
    LocalRuntime runtime;
    awaitBlocking(runtime.load(model));
    const TranslationResult result = awaitBlocking(
        Translation::run(runtime, QStringLiteral("bank"), AppLanguage::german, QStringLiteral("en"),
                          QStringLiteral("They sat on the bank of the river.")));
    // A context sends the word through a paraphrase before the translation. With a one-word model,
    // the test can only check that the chain ends in "Hello" with the tag "en".
    EXPECT_EQ(result, (TranslationResult{QStringLiteral("Hello"), QStringLiteral("en")}));
}

TEST_F(LocalRuntimeOnModel, AnswerThatFillsTheBudgetIsTooLong)
{
    LocalRuntime runtime;
    awaitBlocking(runtime.load(model));
    // "Hello" and the end of the turn are two tokens.
    EXPECT_EQ(awaitBlocking(runtime.generate(QStringLiteral("s"), QStringLiteral("u"), 1, true)),
              QStringLiteral("Hello"));
    try {
        // With the last argument false, "Hello" uses up the single-token budget before the
        // end-of-turn token, so the runtime must raise the too-long error. The call above, with
        // true, accepts the same output.
        awaitBlocking(runtime.generate(QStringLiteral("s"), QStringLiteral("u"), 1, false));
        ADD_FAILURE() << "no error";
    } catch (const VelmoraError &error) {
        EXPECT_EQ(error.description(),
                  QString::fromUtf8("Фрагмент слишком длинный. Выдели предложение или абзац покороче."));
    }
}

TEST_F(LocalRuntimeOnModel, FolderWithoutAModelLeavesTheRuntimeEmpty)
{
    QTemporaryDir empty;
    LocalRuntime runtime;
    // An empty temporary folder holds no model files, so load must throw and hasModel must stay
    // false.
    EXPECT_ANY_THROW(awaitBlocking(runtime.load(empty.path())));
    EXPECT_FALSE(runtime.hasModel());
}

TEST_F(LocalRuntimeOnModel, AQuitDuringTheLoadCancelsThePreparationAndKeepsTheFilesVerified)
{
    // The engine owns the provision through the unique_ptr. The raw pointer is used only while
    // engine lives, to answer the provision and to read its invalidation count.
    auto *provision = new ScriptedModelProvision;
    std::atomic<bool> modelBuilt{false};
    TranslationEngine engine(std::unique_ptr<ModelProvision>(provision),
                             [&modelBuilt](const std::filesystem::path &directory,
                                           std::stop_token stop) -> std::shared_ptr<LanguageModel> {
                                 // The quit comes once the load has started.
                                 std::mutex mutex;
                                 std::unique_lock lock(mutex);
                                 // The predicate is never true, so only a stop request ends this
                                 // wait. The loader therefore parks inside the loading phase until
                                 // shutdown, and LlmLanguageModel::load then starts with an
                                 // already stopped token and must not reach modelBuilt.
                                 std::condition_variable_any().wait(lock, stop, [] { return false; });
                                 auto model = LlmLanguageModel::load(directory, stop);
                                 modelBuilt = true;
                                 return model;
                             });
    QCoro::Task<> preparing = engine.prepare();
    // Answering the provision with the model folder lets preparation go on to the load. waitUntil
    // then polls until the status phase is loading, that is, until the loader is parked in the
    // wait above.
    provision->answer.resolve(model);
    ASSERT_TRUE(waitUntil([&] { return engine.status().phase().kind == LocalModelStatus::Phase::Kind::loading; }));

    // The test requires shutdown's result to hold a value. Awaiting the preparation afterwards
    // must end in CancellationError, not in success or another error.
    ASSERT_TRUE(engine.shutdown().has_value());
    try {
        awaitBlocking(std::move(preparing));
        ADD_FAILURE() << "the preparation succeeded";
    } catch (const CancellationError &) {
    }
    EXPECT_FALSE(modelBuilt) << "the load ran to its end";
    EXPECT_FALSE(engine.runtime().hasModel());
    EXPECT_EQ(provision->invalidations, 0) << "a quit says nothing about the files";
}

} // namespace
