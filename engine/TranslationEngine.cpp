/*
 * Coordinates model preparation and the four cached features. prepare() starts at most one
 * preparation at a time and shares it among callers. runPreparation fetches the files through the
 * provision, loads them into the runtime, and moves the status through loading to ready or failed.
 * Every feature call goes through cached(), which answers from its cache or prepares the model and
 * runs the feature. A damage suspicion from the runtime starts a file recheck; if a file no longer
 * matches, the recheck unloads the model and sets the status back to waiting.
 */
#include "TranslationEngine.h"

#include "async/Cancellation.h"
#include "engine/LanguageRecognizer.h"
#include "engine/LlmLanguageModel.h"
#include "engine/LocalModelProvision.h"
#include "engine/PreparationLog.h"
#include "engine/features/Meaning.h"
#include "engine/features/Proofreading.h"
#include "engine/features/Translation.h"
#include "engine/features/UsageExamples.h"
#include "platform/Log.h"
#include "state/VelmoraError.h"

#include <QUuid>

namespace {

using Phase = LocalModelStatus::Phase;

} // namespace

TranslationEngine::TranslationEngine()
    : TranslationEngine(std::make_unique<LocalModelProvision>(), LlmLanguageModel::load)
{
}

TranslationEngine::TranslationEngine(std::unique_ptr<ModelProvision> provision, LanguageModelLoader loader)
    : m_runtime(std::move(loader)), m_provision(std::move(provision))
{
    // The runtime is a member, so this callback goes away with the engine.
    m_runtime.setDamageSuspicion([this] { suspectDamage(); });
}

TranslationEngine::~TranslationEngine()
{
    *m_self = nullptr;
    if (m_recheck)
        m_recheck->cancel();
}

void TranslationEngine::suspectDamage()
{
    // A model that is still loading fails by itself; one check at a time.
    if (m_status.phase().kind != Phase::Kind::ready || (m_recheck && m_recheck->isRunning()))
        return;
    // Logged only when a recheck actually starts.
    VelmoraLog::write(LogCategory::workflow, LogLevel::standard, QStringLiteral("model_files_recheck"));
    // The weak pointer lets the recheck tell, after its wait, whether the engine still exists.
    m_recheck = TaskHandle::start(
        [this, engine = std::weak_ptr<TranslationEngine *>(m_self)](std::stop_token stop) { return recheckFiles(engine, stop); });
}

QCoro::Task<> TranslationEngine::recheckFiles(std::weak_ptr<TranslationEngine *> engine, std::stop_token stop)
{
    // Named first: GCC 12 mishandles temporaries inside co_await expressions.
    QCoro::Task<bool> checking = m_provision->filesIntact(stop);
    const bool intact = co_await std::move(checking);
    // The engine may be gone, or its state may have changed, while the files were hashed; in
    // either case nothing is touched.
    const auto self = engine.lock();
    if (!self || !*self || intact || m_status.phase().kind != Phase::Kind::ready)
        co_return;
    VelmoraLog::write(LogCategory::workflow, LogLevel::standard, QStringLiteral("model_files_damaged"));
    // The next preparation then rehashes every file instead of trusting the earlier verification.
    m_provision->invalidateVerification();
    m_runtime.unload();
    // Leaving ready means the next feature call's prepare() starts a fresh preparation.
    m_status.setPhase(Phase::waiting());
}

QCoro::Task<> TranslationEngine::prepare(std::stop_token stop)
{
    // A ready model needs no preparation, and no status change is made.
    if (m_status.phase().kind == Phase::Kind::ready)
        co_return;
    std::shared_ptr<Preparation> preparation = m_preparation;
    if (!preparation) {
        const QUuid id = QUuid::createUuid();
        // The id ties the download reports of this run to this preparation in the status.
        m_status.beginPreparation(id);
        preparation = std::make_shared<Preparation>();
        // Assigned before the task starts, so runPreparation's closing comparison with
        // m_preparation matches.
        m_preparation = preparation;
        preparation->task.emplace(runPreparation(id, preparation));
    }
    // A copy: the preparation may clear m_preparation while we wait.
    const SharedTask<void> task = *preparation->task;
    // A caller's stop ends only its own wait; the preparation stops only through its own stop
    // source, which shutdown() requests.
    co_await task.wait(stop);
}

QCoro::Task<> TranslationEngine::runPreparation(QUuid id, std::shared_ptr<Preparation> preparation)
{
    // The preparation's own token, independent of any caller, so one caller leaving does not
    // cancel it for the others.
    const std::stop_token stop = preparation->stop.get_token();
    const auto log = std::make_shared<PreparationLog>();
    std::exception_ptr error;
    try {
        std::weak_ptr<TranslationEngine *> engine = m_self;
        // The provision may call this at any time, so the engine is checked for being alive before
        // its status is touched; the log is shared for the same reason.
        const ModelProvision::Progress progress = [engine, id, log](double fraction) {
            log->downloadProgress(fraction);
            if (const auto self = engine.lock(); self && *self)
                (*self)->m_status.reportDownload(fraction, id);
        };
        const QString directory = co_await m_provision->prepare(progress, stop);
        // A stop that came as the files became ready prevents the load.
        checkCancellation(stop);
        log->filesReady();
        m_status.setPhase(Phase::loading());
        co_await m_runtime.load(directory, stop);
        m_status.setPhase(Phase::ready());
        m_status.finishPreparation(id);
        log->ready();
    } catch (...) {
        // Kept, not handled here, so the cleanup below runs on both paths before the rethrow.
        error = std::current_exception();
    }
    // Cleared only while it is still this preparation, so a newer one stays registered.
    if (m_preparation == preparation)
        m_preparation.reset();
    if (!error)
        co_return;
    // If the phase is still loading, the failure happened inside the runtime's load; otherwise it
    // happened during download or verification.
    log->failed(error, m_status.phase().kind == Phase::Kind::loading);
    // Files that verified but do not load may have changed since; check them
    // all again next time instead of trusting the marker.
    if (m_status.phase().kind == Phase::Kind::loading && !stop.stop_requested())
        m_provision->invalidateVerification();
    // Every waiter of the shared task gets the same error through the rethrow.
    m_status.setPhase(Phase::failed(describeError(error)));
    m_status.finishPreparation(id);
    std::rethrow_exception(error);
}

// Requests the stop and returns the running task so the caller can await its end; without a
// preparation there is nothing to await.
std::optional<SharedTask<void>> TranslationEngine::shutdown()
{
    if (!m_preparation)
        return std::nullopt;
    m_preparation->stop.request_stop();
    return m_preparation->task;
}

template <class Result, class Cache, class Key, class Run>
QCoro::Task<Result> TranslationEngine::cached(Cache &cache, Key key, Run run, std::stop_token stop)
{
    checkCancellation(stop);
    // A cache hit needs no model, so cached answers come back even while nothing is loaded.
    if (std::optional<Result> answer = cache.value(key))
        co_return *answer;
    co_await prepare(stop);
    checkCancellation(stop);
    // Preparation comes first, so the feature always finds a loaded model unless it was unloaded
    // meanwhile.
    const Result result = co_await run(stop);
    // A caller that stopped meanwhile stores nothing.
    checkCancellation(stop);
    // The value comes before the key in LruCache::insert.
    cache.insert(result, key);
    co_return result;
}

QCoro::Task<TranslationResult> TranslationEngine::translate(QString text, AppLanguage target,
                                                            std::optional<QString> context, std::stop_token stop)
{
    // The key holds the provision's revision, so after a model change earlier translations are
    // missed, not returned.
    return cached<TranslationResult>(
        m_cache, TranslationCacheKey{text, target, m_provision->revision(), context},
        [this, text, target, context](std::stop_token stop) {
            // The sentence around a selection says more about its language
            // than one word does; an empty context is still what gets
            // recognised.
            const QString sourceLanguage = LanguageRecognizer::dominantLanguage(context ? *context : text);
            return Translation::run(m_runtime, text, target, sourceLanguage, context, stop);
        },
        stop);
}

QCoro::Task<std::vector<UsageExample>> TranslationEngine::examples(QString text, QString sourceLanguage,
                                                                   AppLanguage native, std::optional<QString> context,
                                                                   std::stop_token stop)
{
    // Each feature builds its own cache key; the caching and preparation rules are those of
    // cached().
    return cached<std::vector<UsageExample>>(
        m_exampleCache, UsageExamples::cacheKey(text, sourceLanguage, native, context),
        [this, text, native, sourceLanguage, context](std::stop_token stop) {
            return UsageExamples::run(m_runtime, text, native, sourceLanguage, context, stop);
        },
        stop);
}

QCoro::Task<QString> TranslationEngine::explain(QString text, std::optional<QString> context, AppLanguage native,
                                                std::stop_token stop)
{
    return cached<QString>(
        m_meaningCache, Meaning::cacheKey(text, context, native),
        [this, text, context, native](std::stop_token stop) {
            return Meaning::run(m_runtime, text, context, native, stop);
        },
        stop);
}

QCoro::Task<ProofreadingResult> TranslationEngine::proofread(QString text, AppLanguage native, std::stop_token stop)
{
    return cached<ProofreadingResult>(
        m_proofreadingCache, Proofreading::cacheKey(text, native),
        [this, text, native](std::stop_token stop) { return Proofreading::run(m_runtime, text, native, stop); },
        stop);
}
