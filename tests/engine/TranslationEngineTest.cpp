/*
 * Tests TranslationEngine, which runs one shared model preparation for all its callers, reports
 * its phase through status(), and caches the results of translate, explain, proofread and
 * examples. Each test builds an engine over a ScriptedModelProvision and a loader lambda. The test
 * resolves or fails the provision's pending answer by hand. The loader counts its calls and always
 * returns the same scripted model. makeReady runs a full preparation before the request tests
 * begin. Failures are awaited into values with errorOf and isCancellation so they can be asserted
 * on. Log tests compare captured event names, and the damaged-weight tests pause briefly so that
 * background file checks can finish.
 */
#include "engine/TranslationEngine.h"

#include "async/Cancellation.h"
#include "state/VelmoraError.h"
#include "platform/Log.h"
#include "tests/AwaitBlocking.h"
#include "tests/fakes/ScriptedLanguageModel.h"
#include "tests/fakes/ScriptedModelProvision.h"
#include "llm/Error.h"

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using Reply = ScriptedLanguageModel::Reply;
using Kind = LocalModelStatus::Phase::Kind;

class TranslationEngineTest : public testing::Test {
protected:
    // The loader returns this same instance on every load, so its recorded calls span all
    // preparations and requests of one test.
    std::shared_ptr<ScriptedLanguageModel> model = std::make_shared<ScriptedLanguageModel>();
    // A raw pointer is kept after the engine takes ownership through the unique_ptr below, so the
    // test can drive answer and read prepares, lastStop, invalidations and fileChecks. It must be
    // declared before engine so it is initialised first.
    ScriptedModelProvision *provision = new ScriptedModelProvision;
    // Counts loader invocations. The tests expect one per successful preparation and zero when
    // provisioning fails before loading. It is atomic because the loader writes it and the test
    // body reads it.
    std::atomic<int> loads{0};
    TranslationEngine engine{std::unique_ptr<ModelProvision>(provision),
                             [this](const std::filesystem::path &, std::stop_token) -> std::shared_ptr<LanguageModel> {
                                 ++loads;
                                 return model;
                             }};

    // Prepares with the scripted folder and forgets the warm-up call.
    void makeReady()
    {
        // The task is created before the answer is resolved, so the engine is already waiting on
        // the provision when the folder arrives.
        QCoro::Task<> preparing = engine.prepare();
        provision->answer.resolve(QStringLiteral("/models/scripted"));
        awaitBlocking(std::move(preparing));
        ASSERT_EQ(engine.status().phase().kind, Kind::ready);
        // Drops the warm-up generation made during preparation, so generations() counts only the
        // calls made by the test's own requests.
        model->clearCalls();
    }

    // Each recorded model call is one generation.
    size_t generations() const { return model->calls().size(); }
};

// Awaits the awaitable to its end and captures any exception. It returns nullptr on success, so
// EXPECT_TRUE(errorOf(...)) asserts only that the awaitable failed.
template <class Awaitable>
std::exception_ptr errorOf(Awaitable &&awaitable)
{
    try {
        awaitBlocking(std::forward<Awaitable>(awaitable));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// An exception_ptr can only be inspected by rethrowing it. A null pointer or any other exception
// type gives false.
bool isCancellation(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const CancellationError &) {
        return true;
    } catch (...) {
    }
    return false;
}

// Two prepare() calls made before the folder arrives join one preparation: the provision is asked
// once and the model is loaded once. A later prepare() after ready returns at once, without asking
// the provision again.
TEST_F(TranslationEngineTest, WaitersShareOnePreparation)
{
    QCoro::Task<> first = engine.prepare();
    QCoro::Task<> second = engine.prepare();
    // While the provision is unanswered the phase is waiting and a preparation ID is present. The
    // ID is cleared again once the phase is ready.
    EXPECT_EQ(engine.status().phase().kind, Kind::waiting);
    EXPECT_TRUE(engine.status().preparationID().has_value());

    // A progress report of 0.25 becomes the phase downloading(0.25).
    provision->lastProgress(0.25);
    EXPECT_EQ(engine.status().phase(), LocalModelStatus::Phase::downloading(0.25));

    provision->answer.resolve(QStringLiteral("/models/scripted"));
    awaitBlocking(std::move(first));
    awaitBlocking(std::move(second));
    EXPECT_EQ(provision->prepares, 1);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(engine.status().phase().kind, Kind::ready);
    EXPECT_FALSE(engine.status().preparationID().has_value());

    awaitBlocking(engine.prepare());
    EXPECT_EQ(provision->prepares, 1) << "ready is final";
}

// Stopping the caller that started the preparation ends only that caller's wait with
// CancellationError. The provision's own stop token stays unrequested, so the other waiter still
// reaches ready.
TEST_F(TranslationEngineTest, ACancelledWaiterLeavesThePreparationRunning)
{
    std::stop_source stop;
    QCoro::Task<> starter = engine.prepare(stop.get_token());
    QCoro::Task<> other = engine.prepare();
    stop.request_stop();
    EXPECT_TRUE(isCancellation(errorOf(std::move(starter))));
    EXPECT_FALSE(provision->lastStop.stop_requested());

    provision->answer.resolve(QStringLiteral("/models/scripted"));
    awaitBlocking(std::move(other));
    EXPECT_EQ(engine.status().phase().kind, Kind::ready);
    EXPECT_EQ(provision->prepares, 1);
}

TEST_F(TranslationEngineTest, AFailureReachesEveryWaiterAndTheNextCallStartsOver)
{
    std::stop_source stop;
    QCoro::Task<> cancelledStarter = engine.prepare(stop.get_token());
    QCoro::Task<> first = engine.prepare();
    QCoro::Task<> second = engine.prepare();
    // The starter is cancelled before the failure arrives, so the download error reaches only
    // first and second.
    stop.request_stop();
    EXPECT_TRUE(isCancellation(errorOf(std::move(cancelledStarter))));

    const VelmoraError downloadFailed = VelmoraError::engine(QStringLiteral("download failed"));
    provision->answer.fail(std::make_exception_ptr(downloadFailed));
    for (QCoro::Task<> *waiter : {&first, &second}) {
        try {
            awaitBlocking(std::move(*waiter));
            ADD_FAILURE() << "no error";
        } catch (const VelmoraError &error) {
            EXPECT_EQ(error, downloadFailed);
        }
    }
    EXPECT_EQ(engine.status().phase(), LocalModelStatus::Phase::failed(QStringLiteral("download failed")));
    // Loading never began, so nothing is invalidated and the loader was never called.
    EXPECT_EQ(provision->invalidations, 0) << "the failure came before loading";
    EXPECT_EQ(loads, 0);

    // renew gives the provision a fresh pending answer. A prepare() after a failure starts a new
    // preparation (prepares becomes 2) instead of returning the failed one.
    provision->renew();
    QCoro::Task<> again = engine.prepare();
    EXPECT_EQ(provision->prepares, 2) << "a fresh preparation, though its starter had stopped waiting";
    EXPECT_EQ(engine.status().phase().kind, Kind::waiting);
    provision->answer.resolve(QStringLiteral("/models/scripted"));
    awaitBlocking(std::move(again));
    EXPECT_EQ(engine.status().phase().kind, Kind::ready);
}

// A failed warm-up after loading has the provision invalidate its files once. It also sets the
// phase to failed with that error's description and leaves the runtime without a model.
TEST_F(TranslationEngineTest, AWarmUpFailureRemovesTheVerification)
{
    // The first queued reply answers the warm-up generation made during preparation.
    model->enqueue(Reply::failure(std::make_exception_ptr(VelmoraError::invalidResponse())));
    QCoro::Task<> preparing = engine.prepare();
    provision->answer.resolve(QStringLiteral("/models/scripted"));
    try {
        awaitBlocking(std::move(preparing));
        ADD_FAILURE() << "no error";
    } catch (const VelmoraError &error) {
        EXPECT_EQ(error.kind(), VelmoraError::Kind::invalidResponse);
    }
    EXPECT_EQ(provision->invalidations, 1);
    EXPECT_EQ(engine.status().phase(),
              LocalModelStatus::Phase::failed(VelmoraError::invalidResponse().description()));
    EXPECT_FALSE(engine.runtime().hasModel());
}

// Event names, without their values.
std::vector<QString> events(const LogCapture &capture)
{
    // Keeps the first space-separated word, which is the event name. Only for messages containing
    // percent= does it also keep the second word. For example, "model_download_progress
    // percent=30" stays whole, while a reason= value would be dropped.
    std::vector<QString> names;
    for (const QString &message : capture.messages())
        names.push_back(message.section(QLatin1Char(' '), 0, 0) +
                        (message.contains(QLatin1String("percent=")) ? QLatin1Char(' ') + message.section(QLatin1Char(' '), 1, 1)
                                                                   : QString()));
    return names;
}

// The reports 0, 0.04, 0.1, 0.15, 0.35, 0.999 and 1.0 log one start and then only the tenths that
// rise: 0.1 gives 10, 0.15 adds nothing, 0.35 gives 30, 0.999 gives 90 and 1.0 gives 100. The
// finish and ready events follow.
TEST_F(TranslationEngineTest, ThePreparationLogsTheDownloadByTenthsAndHowItEnded)
{
    {
        LogCapture capture;
        QCoro::Task<> preparing = engine.prepare();
        for (double fraction : {0.0, 0.04, 0.1, 0.15, 0.35, 0.999, 1.0})
            provision->lastProgress(fraction);
        provision->answer.resolve(QStringLiteral("/models/scripted"));
        awaitBlocking(std::move(preparing));
        EXPECT_EQ(events(capture), (std::vector<QString>{"model_download_started", "model_download_progress percent=10",
                                                        "model_download_progress percent=30",
                                                        "model_download_progress percent=90",
                                                        "model_download_progress percent=100", "model_download_finished",
                                                        "model_ready"}));
    }
    // A second engine whose loader always throws. Its files resolve, but loading fails, and the
    // log's reason is the exception's message.
    auto *files = new ScriptedModelProvision;
    TranslationEngine refused{std::unique_ptr<ModelProvision>(files),
                              [](const std::filesystem::path &, std::stop_token) -> std::shared_ptr<LanguageModel> {
                                  throw std::runtime_error("tensor has data_offsets past the file");
                              }};
    {
        LogCapture capture;
        QCoro::Task<> preparing = refused.prepare();
        files->answer.resolve(QStringLiteral("/models/scripted"));
        EXPECT_TRUE(errorOf(std::move(preparing)));
        EXPECT_EQ(capture.messages(),
                  std::vector<QString>{QStringLiteral("model_load_failed reason=tensor has data_offsets past the file")});
    }
    // The failure is logged as a download failure when a progress report came first, and as a
    // preparation failure otherwise. back() is used because download start and progress lines can
    // come before it.
    for (const bool downloading : {true, false}) {
        files->renew();
        LogCapture capture;
        QCoro::Task<> preparing = refused.prepare();
        if (downloading)
            files->lastProgress(0.02);
        files->answer.fail(std::make_exception_ptr(VelmoraError::engine(QStringLiteral("no network"))));
        EXPECT_TRUE(errorOf(std::move(preparing)));
        EXPECT_EQ(capture.messages().back(), downloading ? QStringLiteral("model_download_failed reason=no network")
                                                         : QStringLiteral("model_preparation_failed reason=no network"));
    }
    {
        files->renew();
        LogCapture capture;
        QCoro::Task<> preparing = refused.prepare();
        // Shutting down while a caller waits cancels that caller, and a cancellation logs nothing.
        refused.shutdown();
        EXPECT_TRUE(isCancellation(errorOf(std::move(preparing))));
        EXPECT_EQ(capture.messages(), std::vector<QString>{}) << "a cancellation is no failure";
    }
}

TEST_F(TranslationEngineTest, ShutdownCancelsThePreparation)
{
    // shutdown returns no task when no preparation runs. Otherwise it requests the provision's
    // stop and returns the running preparation, which is finished once the waiter's cancellation
    // has been read.
    EXPECT_FALSE(engine.shutdown().has_value()) << "nothing runs yet";
    QCoro::Task<> waiting = engine.prepare();
    std::optional<SharedTask<void>> preparation = engine.shutdown();
    ASSERT_TRUE(preparation.has_value());
    EXPECT_TRUE(provision->lastStop.stop_requested());
    EXPECT_TRUE(isCancellation(errorOf(std::move(waiting))));
    EXPECT_TRUE(preparation->isFinished());
    // A shut-down preparation leaves the phase failed, yet does not invalidate the files.
    EXPECT_EQ(engine.status().phase().kind, Kind::failed);
    EXPECT_EQ(provision->invalidations, 0);
}

// A progress callback copied out of the provision can outlive the engine, and calling it
// afterwards has to do nothing.
TEST_F(TranslationEngineTest, DownloadReportsAfterTheEngineIsGoneAreDropped)
{
    ModelProvision::Progress progress;
    {
        auto *scripted = new ScriptedModelProvision;
        // The loader is null because shutdown comes before any folder arrives, so loading is never
        // reached.
        TranslationEngine shortLived(std::unique_ptr<ModelProvision>(scripted), nullptr);
        QCoro::Task<> preparing = shortLived.prepare();
        progress = scripted->lastProgress;
        shortLived.shutdown();
        EXPECT_TRUE(isCancellation(errorOf(std::move(preparing))));
    }
    progress(0.5); // must not touch the destroyed engine
}

// The cache key takes the text, the context (absent and empty differ), the target language and the
// model revision. The source language is detected from the context when one is given, otherwise
// from the text, and is "und" when neither settles it. The reply " перевод " is trimmed.
TEST_F(TranslationEngineTest, TranslatesWithTheDetectedLanguageAndCachesByEveryKeyPart)
{
    makeReady();
    model->setFallback([](const ScriptedLanguageModel::Call &) { return Reply::text(" перевод "); });

    // Each row also states its expected generations. A lone word with a context costs two, a
    // paraphrase and a translation, and a cache hit costs none.
    struct Case {
        const char *name;
        QString text;
        std::optional<QString> context;
        QString sourceLanguage;
        size_t generations; // made by this request
    } cases[] = {
        {"text recognised", QString::fromUtf8("Давай перенесём встречу на завтра."), std::nullopt,
         QStringLiteral("ru"), 1},
        {"repeated: cached", QString::fromUtf8("Давай перенесём встречу на завтра."), std::nullopt,
         QStringLiteral("ru"), 0},
        {"context recognised instead of the text", QStringLiteral("bank"),
         QStringLiteral("They sat on the bank of the river and watched the boats."), QStringLiteral("en"), 2},
        {"empty context is recognised as it is", QStringLiteral("bank"), QString(), QStringLiteral("und"), 2},
        {"absent context is another key", QStringLiteral("bank"), std::nullopt, QStringLiteral("und"), 1},
        {"empty context cached on its own", QStringLiteral("bank"), QString(), QStringLiteral("und"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model->clearCalls();
        const TranslationResult result =
            awaitBlocking(engine.translate(c.text, AppLanguage::english, c.context));
        EXPECT_EQ(result, (TranslationResult{QString::fromUtf8("перевод"), c.sourceLanguage}));
        EXPECT_EQ(generations(), c.generations);
    }

    model->clearCalls();
    awaitBlocking(engine.translate(QStringLiteral("bank"), AppLanguage::russian, std::nullopt));
    EXPECT_EQ(generations(), 1u) << "another target";
    // Changing the revision text makes an otherwise identical request miss the cache.
    provision->revisionText = QStringLiteral("another-revision");
    awaitBlocking(engine.translate(QStringLiteral("bank"), AppLanguage::russian, std::nullopt));
    EXPECT_EQ(generations(), 2u) << "another model revision";
}

// A translate() before ready starts the preparation itself, so prepares is 1 at once. Of the
// queued replies, the first answers the warm-up and the blank second reply fails the translation
// with invalidResponse. The same request then generates again, which shows the failure was not
// stored.
TEST_F(TranslationEngineTest, TranslationPreparesFirstAndFailuresAreNotCached)
{
    QCoro::Task<TranslationResult> translating =
        engine.translate(QStringLiteral("Hello there"), AppLanguage::russian, std::nullopt);
    EXPECT_EQ(provision->prepares, 1);
    model->enqueue(Reply::text("ok")); // warm-up
    model->enqueue(Reply::text("  "));
    provision->answer.resolve(QStringLiteral("/models/scripted"));
    try {
        awaitBlocking(std::move(translating));
        ADD_FAILURE() << "no error";
    } catch (const VelmoraError &error) {
        EXPECT_EQ(error.kind(), VelmoraError::Kind::invalidResponse);
    }
    model->enqueue(Reply::text("Привет"));
    EXPECT_EQ(awaitBlocking(engine.translate(QStringLiteral("Hello there"), AppLanguage::russian, std::nullopt))
                  .translation,
              QString::fromUtf8("Привет"));
}

// With a stop already requested, translate, explain and proofread each end in CancellationError
// without a single generation.
TEST_F(TranslationEngineTest, CancelledRequestsStoreNothing)
{
    makeReady();
    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(isCancellation(errorOf(engine.translate(QStringLiteral("a b"), AppLanguage::russian,
                                                          std::nullopt, stop.get_token()))));
    EXPECT_TRUE(isCancellation(
        errorOf(engine.explain(QStringLiteral("a"), std::nullopt, AppLanguage::russian, stop.get_token()))));
    EXPECT_TRUE(isCancellation(errorOf(engine.proofread(QStringLiteral("a"), AppLanguage::russian, stop.get_token()))));
    EXPECT_EQ(generations(), 0u);
}

// The first set costs four generations, with no classification, and asking again with an empty
// context is a cache hit. After clearCalls, the German request spends two generations on
// unparsable output and fails. Repeating it spends one more on the set and three on the
// translations, six in all.
TEST_F(TranslationEngineTest, ExamplesAreCachedPerRequestAndAFailureStoresNothing)
{
    makeReady();
    const auto examplesOf = [this](const QString &text, AppLanguage native, std::optional<QString> context) {
        return awaitBlocking(engine.examples(text, QStringLiteral("en"), native, std::move(context)));
    };
    // A grammar heading needs no classification: one generation for the set,
    // one per sentence.
    model->enqueue(Reply::text("1. I had my hair cut.\n2. She got the car fixed.\n3. We had it done."));
    EXPECT_EQ(examplesOf(QStringLiteral("have something done"), AppLanguage::russian, std::nullopt).size(), 3u);
    EXPECT_EQ(generations(), 4u);
    examplesOf(QStringLiteral("have something done"), AppLanguage::russian, QString());
    EXPECT_EQ(generations(), 4u) << "an absent context is keyed as empty";

    model->clearCalls();
    model->enqueue(Reply::text("no list"));
    model->enqueue(Reply::text("still no list"));
    EXPECT_THROW(examplesOf(QStringLiteral("have something done"), AppLanguage::german, std::nullopt), VelmoraError);
    model->enqueue(Reply::text("1. I had my hair cut.\n2. She got the car fixed.\n3. We had it done."));
    EXPECT_EQ(examplesOf(QStringLiteral("have something done"), AppLanguage::german, std::nullopt).size(), 3u);
    EXPECT_EQ(generations(), 6u) << "the failed request was not cached";
}

// Absent and empty contexts share one explain entry. A different native language misses the cache
// and costs two more generations here. Proofreading the same text twice generates only on the
// first call, three times.
TEST_F(TranslationEngineTest, MeaningAndProofreadingAreCached)
{
    makeReady();
    model->setFallback([](const ScriptedLanguageModel::Call &) { return Reply::text("I have an apple."); });
    const QString absent =
        awaitBlocking(engine.explain(QStringLiteral("bank"), std::nullopt, AppLanguage::english));
    const QString empty = awaitBlocking(engine.explain(QStringLiteral("bank"), QString(), AppLanguage::english));
    EXPECT_EQ(absent, empty);
    EXPECT_EQ(generations(), 1u) << "absent and empty context share one entry";
    awaitBlocking(engine.explain(QStringLiteral("bank"), QString(), AppLanguage::russian));
    EXPECT_EQ(generations(), 3u) << "another native language";

    model->clearCalls();
    const ProofreadingResult first = awaitBlocking(engine.proofread(QStringLiteral("I has a apple."), AppLanguage::russian));
    const ProofreadingResult second = awaitBlocking(engine.proofread(QStringLiteral("I has a apple."), AppLanguage::russian));
    EXPECT_EQ(first, second);
    EXPECT_EQ(generations(), 3u) << "correction, explanation, localisation, once";
}

} // namespace

namespace {

// Zeroed or garbled weights give answers that never end or values that are
// no numbers; such answers have the files hashed again in the background,
// and damaged files are fetched again at the next request.
TEST_F(TranslationEngineTest, AnswersThatLookLikeDamagedWeightsHaveTheFilesCheckedAgain)
{
    // A reply that uses up the whole token budget, the first sign treated as damaged weights.
    Reply wholeBudget;
    wholeBudget.chunks = {"la la la"};
    wholeBudget.usesWholeBudget = true;
    // The expected file checks per case: the budget-filling short phrase and the non-finite value
    // trigger a check, while the budget-filling 200-character text and an ordinary invalid
    // response do not.
    const struct {
        const char *name;
        QString text;
        Reply reply;
        bool checked;
    } cases[] = {
        {"a short phrase runs into the budget", QStringLiteral("good morning"), wholeBudget, true},
        {"a long text runs into the budget", QString(200, QLatin1Char('a')), wholeBudget, false},
        {"values that are no numbers", QStringLiteral("good evening"),
         Reply::failure(std::make_exception_ptr(llm::NonFiniteValue("not a finite number"))), true},
        {"another failure", QStringLiteral("good night"),
         Reply::failure(std::make_exception_ptr(VelmoraError::invalidResponse())), false},
    };
    makeReady();
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        // Reset for each case so that every case counts only its own checks.
        provision->fileChecks = 0;
        model->enqueue(test.reply);
        EXPECT_TRUE(errorOf(engine.translate(test.text, AppLanguage::russian, std::nullopt)));
        // The file check runs in the background, so a 20 ms pause lets it finish before fileChecks
        // is read.
        awaitBlocking(QCoro::sleepFor(std::chrono::milliseconds(20)));
        EXPECT_EQ(provision->fileChecks, test.checked ? 1 : 0);
        EXPECT_EQ(engine.status().phase().kind, Kind::ready) << "intact files keep the model";
    }
    EXPECT_EQ(provision->invalidations, 0);

    // With the files reported damaged, the same check invalidates them once, drops the loaded
    // model and returns the phase to waiting, not failed.
    provision->intact = false;
    model->enqueue(wholeBudget);
    EXPECT_TRUE(errorOf(engine.translate(QStringLiteral("hello"), AppLanguage::russian, std::nullopt)));
    awaitBlocking(QCoro::sleepFor(std::chrono::milliseconds(20)));
    EXPECT_EQ(provision->invalidations, 1);
    EXPECT_FALSE(engine.runtime().hasModel());
    EXPECT_EQ(engine.status().phase().kind, Kind::waiting);

    // The next request starts a new preparation by itself and completes once the fresh answer
    // resolves.
    provision->renew();
    const int preparesBefore = provision->prepares;
    QCoro::Task<TranslationResult> next = engine.translate(QStringLiteral("hello again"), AppLanguage::russian, std::nullopt);
    provision->answer.resolve(QStringLiteral("/models/scripted"));
    awaitBlocking(std::move(next));
    EXPECT_EQ(provision->prepares, preparesBefore + 1) << "the next request prepares the model again";
}

} // namespace
