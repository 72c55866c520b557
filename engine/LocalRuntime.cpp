#include "LocalRuntime.h"

#include "async/Cancellation.h"
#include "async/Completion.h"
#include "engine/LlmLanguageModel.h"
#include "llm/Error.h"
#include "state/VelmoraError.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>

#include <atomic>

namespace {

constexpr int warmUpBudget = 2;
// A text that needs this many tokens for each of its bytes and more has met
// a model that no longer finds the end of its answer.
constexpr qint64 tokensPerByteOfDamage = 4;

// Queued onto the main thread, where every caller of the runtime lives.
template <class Function>
void onMainThread(Function function)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(function), Qt::QueuedConnection);
}

} // namespace

// One model call as the main thread sees it. The worker only sets `stop`'s
// reader side and posts events; everything else is touched on the main thread.
struct LocalRuntime::Generation {
    std::atomic<bool> stop{false};
    std::string output;
    LanguageModel::CompletionRecord record;
    Completion<void> finished;
};

LocalRuntime::LocalRuntime() : LocalRuntime(LlmLanguageModel::load) {}

LocalRuntime::LocalRuntime(LanguageModelLoader loader) : m_loader(std::move(loader)) {}

LocalRuntime::~LocalRuntime()
{
    for (const auto &weak : m_generations) {
        if (auto generation = weak.lock())
            generation->stop = true;
    }
}

QCoro::Task<> LocalRuntime::load(QString directory, std::stop_token stop)
{
    if (m_model)
        co_return;

    // The loader keeps no reusable scratch memory between generations, so
    // there is no buffer cache to cap before loading.
    Completion<std::shared_ptr<LanguageModel>> loaded;
    m_executor.post([loader = m_loader, path = std::filesystem::path(QFile::encodeName(directory).toStdString()),
                     loaded, stop]() mutable {
        try {
            std::shared_ptr<LanguageModel> model = loader(path, stop);
            onMainThread([loaded, model]() mutable { loaded.resolve(std::move(model)); });
        } catch (...) {
            onMainThread([loaded, error = std::current_exception()]() mutable { loaded.fail(error); });
        }
    });
    // Waits for the worker even when stopped: the loader gives up within one
    // weight matrix, and the process may end only once nothing is left
    // loading. A stop after the loader finished takes effect at the warm-up's
    // first check, which then drops the model.
    m_model = co_await loaded.wait();

    try {
        co_await generate(QStringLiteral("Translate to English. Output only the translation."),
                          QString::fromUtf8("Привет"), warmUpBudget, true, stop);
    } catch (...) {
        m_model.reset();
        throw;
    }
}

QCoro::Task<QString> LocalRuntime::generate(QString system, QString user, int maxTokens, bool allowTruncation,
                                            std::stop_token stop)
{
    checkCancellation(stop);
    if (!m_model)
        throw VelmoraError::engine(QString::fromUtf8("Velmora ещё готовится к работе."));
    checkCancellation(stop);

    auto generation = std::make_shared<Generation>();
    std::erase_if(m_generations, [](const auto &weak) { return weak.expired(); });
    m_generations.push_back(generation);

    m_executor.post([model = m_model, generation, system = system.toStdString(), user = user.toStdString(),
                     maxTokens] {
        try {
            const auto record = model->generate(
                system, user, maxTokens,
                [&generation](std::string_view chunk) {
                    onMainThread([generation, text = std::string(chunk)] { generation->output += text; });
                },
                generation->stop);
            onMainThread([generation, record] {
                generation->record = record;
                generation->finished.resolve();
            });
        } catch (...) {
            onMainThread([generation, error = std::current_exception()] { generation->finished.fail(error); });
        }
    });

    try {
        // Abandoning the request stops the model before its next token.
        std::stop_callback abandon(stop, [generation] { generation->stop = true; });
        co_await generation->finished.wait(stop);
    } catch (const llm::NonFiniteValue &) {
        suspectDamage();
        throw;
    }
    checkCancellation(stop);

    // Stopping exactly at the budget counts as truncated even when the model
    // had finished: the two cannot be told apart.
    if (generation->record.generatedTokens >= maxTokens && !allowTruncation) {
        if (qint64(user.toUtf8().size()) * tokensPerByteOfDamage <= maxTokens)
            suspectDamage();
        throw VelmoraError::engine(
            QString::fromUtf8("Фрагмент слишком длинный. Выдели предложение или абзац покороче."));
    }
    co_return QString::fromStdString(generation->output);
}

void LocalRuntime::suspectDamage()
{
    if (m_suspicion)
        m_suspicion();
}
