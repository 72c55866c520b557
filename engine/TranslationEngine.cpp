#include "TranslationEngine.h"

#include "async/Cancellation.h"
#include "engine/LanguageRecognizer.h"
#include "engine/LlmLanguageModel.h"
#include "engine/LocalModelProvision.h"
#include "engine/TranslationPrompt.h"
#include "state/VelmoraError.h"

#include <QUuid>

namespace {

using Phase = LocalModelStatus::Phase;

QString meaningKey(const QString &text, const std::optional<QString> &context, AppLanguage native)
{
    return TranslationPrompt::encode({{QStringLiteral("text"), text},
                                      {QStringLiteral("context"), context.value_or(QString())},
                                      {QStringLiteral("native"), native.id()}});
}

QString proofreadingKey(const QString &text, AppLanguage native)
{
    return TranslationPrompt::encode({{QStringLiteral("text"), text}, {QStringLiteral("native"), native.id()}});
}

} // namespace

TranslationEngine::TranslationEngine()
    : TranslationEngine(std::make_unique<LocalModelProvision>(), LlmLanguageModel::load)
{
}

TranslationEngine::TranslationEngine(std::unique_ptr<ModelProvision> provision, LanguageModelLoader loader)
    : m_runtime(std::move(loader)), m_provision(std::move(provision))
{
}

TranslationEngine::~TranslationEngine() { *m_self = nullptr; }

QCoro::Task<> TranslationEngine::prepare(std::stop_token stop)
{
    if (m_status.phase().kind == Phase::Kind::ready)
        co_return;
    std::shared_ptr<Preparation> preparation = m_preparation;
    if (!preparation) {
        const QUuid id = QUuid::createUuid();
        m_status.beginPreparation(id);
        preparation = std::make_shared<Preparation>();
        m_preparation = preparation;
        preparation->task.emplace(runPreparation(id, preparation));
    }
    // A copy: the preparation may clear m_preparation while we wait.
    const SharedTask<void> task = *preparation->task;
    co_await task.wait(stop);
}

QCoro::Task<> TranslationEngine::runPreparation(QUuid id, std::shared_ptr<Preparation> preparation)
{
    const std::stop_token stop = preparation->stop.get_token();
    std::exception_ptr error;
    try {
        std::weak_ptr<TranslationEngine *> engine = m_self;
        const ModelProvision::Progress progress = [engine, id](double fraction) {
            if (const auto self = engine.lock(); self && *self)
                (*self)->m_status.reportDownload(fraction, id);
        };
        const QString directory = co_await m_provision->prepare(progress, stop);
        checkCancellation(stop);
        m_status.setPhase(Phase::loading());
        co_await m_runtime.load(directory, stop);
        m_status.setPhase(Phase::ready());
        m_status.finishPreparation(id);
    } catch (...) {
        error = std::current_exception();
    }
    if (m_preparation == preparation)
        m_preparation.reset();
    if (!error)
        co_return;
    // Files that verified but do not load may have changed since; check them
    // all again next time instead of trusting the marker.
    if (m_status.phase().kind == Phase::Kind::loading && !stop.stop_requested())
        m_provision->invalidateVerification();
    m_status.setPhase(Phase::failed(describeError(error)));
    m_status.finishPreparation(id);
    std::rethrow_exception(error);
}

std::optional<SharedTask<void>> TranslationEngine::shutdown()
{
    m_runtime.shutdown();
    if (!m_preparation)
        return std::nullopt;
    m_preparation->stop.request_stop();
    return m_preparation->task;
}

QCoro::Task<TranslationResult> TranslationEngine::translate(QString text, AppLanguage target,
                                                            std::optional<QString> context, std::stop_token stop)
{
    checkCancellation(stop);
    const TranslationCacheKey key{text, target, m_provision->revision(), context};
    if (std::optional<TranslationResult> cached = m_cache.value(key))
        co_return *cached;
    co_await prepare(stop);
    checkCancellation(stop);
    // The sentence around a selection says more about its language than one
    // word does; an empty context is still what gets recognised.
    const QString sourceLanguage = LanguageRecognizer::dominantLanguage(context ? *context : text);
    const TranslationResult result = co_await m_runtime.translate(text, target, sourceLanguage, context, stop);
    checkCancellation(stop);
    m_cache.insert(result, key);
    co_return result;
}

QCoro::Task<std::vector<UsageExample>> TranslationEngine::examples(QString text, QString sourceLanguage,
                                                                   AppLanguage native, std::optional<QString> context,
                                                                   std::stop_token stop)
{
    const QString key = TranslationPrompt::examples(text, sourceLanguage, native, context);
    if (std::optional<std::vector<UsageExample>> cached = m_exampleCache.value(key))
        co_return *cached;
    co_await prepare(stop);
    const std::vector<UsageExample> list = co_await m_runtime.examples(text, native, sourceLanguage, context, stop);
    checkCancellation(stop);
    m_exampleCache.insert(list, key);
    co_return list;
}

QCoro::Task<QString> TranslationEngine::explain(QString text, std::optional<QString> context, AppLanguage native,
                                                std::stop_token stop)
{
    checkCancellation(stop);
    const QString key = meaningKey(text, context, native);
    if (std::optional<QString> cached = m_meaningCache.value(key))
        co_return *cached;
    co_await prepare(stop);
    const QString explanation = co_await m_runtime.explain(text, context, native, stop);
    checkCancellation(stop);
    m_meaningCache.insert(explanation, key);
    co_return explanation;
}

QCoro::Task<ProofreadingResult> TranslationEngine::proofread(QString text, AppLanguage native, std::stop_token stop)
{
    checkCancellation(stop);
    const QString key = proofreadingKey(text, native);
    if (std::optional<ProofreadingResult> cached = m_proofreadingCache.value(key))
        co_return *cached;
    co_await prepare(stop);
    const ProofreadingResult result = co_await m_runtime.proofread(text, native, stop);
    checkCancellation(stop);
    m_proofreadingCache.insert(result, key);
    co_return result;
}
