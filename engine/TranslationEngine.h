#pragma once

#include "async/SharedTask.h"
#include "async/TaskHandle.h"
#include "engine/BoundedCache.h"
#include "engine/LocalRuntime.h"
#include "engine/LruCache.h"
#include "engine/ModelProvision.h"
#include "engine/ProofreadingResult.h"
#include "engine/TranslationCacheKey.h"
#include "engine/TranslationResult.h"
#include "model/LocalModelStatus.h"
#include "state/AppLanguage.h"
#include "state/UsageExample.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

using TranslationCache = LruCache<TranslationCacheKey, TranslationResult>;

// The one way every workflow reaches the language model, on the main thread.
// It prepares the model once for any number of callers, detects the source
// language and answers repeated requests from memory. Each operation
// suspends its caller while the model works and resumes it on the main
// thread; a caller's stop token ends only that caller's request.
class TranslationEngine {
public:
    // The active model from the user's data folder, run by llm/.
    TranslationEngine();
    TranslationEngine(std::unique_ptr<ModelProvision> provision, LanguageModelLoader loader);
    ~TranslationEngine();
    TranslationEngine(const TranslationEngine &) = delete;
    TranslationEngine &operator=(const TranslationEngine &) = delete;

    LocalModelStatus &status() { return m_status; }
    LocalRuntime &runtime() { return m_runtime; }

    // Returns when the model is downloaded, verified and loaded, or throws
    // the preparation's error. Concurrent callers share one preparation; a
    // caller that stops waiting leaves it running.
    QCoro::Task<> prepare(std::stop_token stop = {});

    QCoro::Task<TranslationResult> translate(QString text, AppLanguage target, std::optional<QString> context,
                                             std::stop_token stop = {});
    QCoro::Task<std::vector<UsageExample>> examples(QString text, QString sourceLanguage, AppLanguage native,
                                                    std::optional<QString> context, std::stop_token stop = {});
    QCoro::Task<QString> explain(QString text, std::optional<QString> context, AppLanguage native,
                                 std::stop_token stop = {});
    QCoro::Task<ProofreadingResult> proofread(QString text, AppLanguage native, std::stop_token stop = {});

    // Cancels a running preparation and returns it, so a caller may wait for
    // its end; none when no preparation runs.
    std::optional<SharedTask<void>> shutdown();

private:
    struct Preparation {
        std::stop_source stop;
        std::optional<SharedTask<void>> task;
    };

    QCoro::Task<> runPreparation(QUuid id, std::shared_ptr<Preparation> preparation);
    // An answer looked like damaged weights: the files are hashed again in
    // the background, once at a time, and when one no longer matches the
    // model is put aside, so the next request fetches it again.
    void suspectDamage();
    QCoro::Task<> recheckFiles(std::weak_ptr<TranslationEngine *> engine, std::stop_token stop);

    // The one path of every model feature: the answer from memory when there
    // is one; otherwise the model prepared, `run(stop)` awaited and its
    // answer kept, unless the caller stopped meanwhile.
    template <class Result, class Cache, class Key, class Run>
    QCoro::Task<Result> cached(Cache &cache, Key key, Run run, std::stop_token stop);

    LocalModelStatus m_status;
    LocalRuntime m_runtime;
    std::unique_ptr<ModelProvision> m_provision;
    // Exists only while a preparation runs; the preparation clears it itself
    // when it ends, whether or not anyone is still waiting.
    std::shared_ptr<Preparation> m_preparation;
    std::optional<TaskHandle> m_recheck;
    TranslationCache m_cache{64};
    BoundedCache<std::vector<UsageExample>> m_exampleCache{32};
    BoundedCache<QString> m_meaningCache{64};
    BoundedCache<ProofreadingResult> m_proofreadingCache{32};
    // Download reports hold only this, so they are dropped once the engine
    // is gone.
    std::shared_ptr<TranslationEngine *> m_self = std::make_shared<TranslationEngine *>(this);
};
