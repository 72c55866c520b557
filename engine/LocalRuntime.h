#pragma once

#include "engine/LanguageModel.h"
#include "engine/SerialExecutor.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

// Owns the loaded language model and runs every generation of the program,
// one at a time, on its own worker thread; the model features in features/
// send their prompts through generate(). Its operations are called from
// main-thread coroutines and resume them on the main thread; each checks the
// caller's stop token before and after every model call, and a stop request
// reaches the model before its next token.
class LocalRuntime {
public:
    // A runtime without a model, loading through llm/.
    LocalRuntime();
    // A runtime without a model; `loader` reads a model directory.
    explicit LocalRuntime(LanguageModelLoader loader);
    ~LocalRuntime();
    LocalRuntime(const LocalRuntime &) = delete;
    LocalRuntime &operator=(const LocalRuntime &) = delete;

    bool hasModel() const { return m_model != nullptr; }
    // Drops the model; a generation still running keeps it until it ends.
    void unload() { m_model.reset(); }

    // Called on the main thread when an answer looks like damaged weights:
    // values that are not finite numbers, or a short text whose answer runs
    // into the token budget (at least four tokens for each byte it holds).
    void setDamageSuspicion(std::function<void()> suspicion) { m_suspicion = std::move(suspicion); }

    // Loads once and warms the model up with a two-token generation. A failed
    // warm-up drops the model again, so a later load starts afresh. A stop
    // request ends the load within one weight matrix, with CancellationError
    // and no model.
    QCoro::Task<> load(QString directory, std::stop_token stop = {});

    // The one routine every model call goes through. Returns the output
    // exactly as generated. An output that reaches `maxTokens` is an error
    // unless `allowTruncation`.
    QCoro::Task<QString> generate(QString system, QString user, int maxTokens, bool allowTruncation,
                                  std::stop_token stop = {});

private:
    struct Generation;

    void suspectDamage();

    LanguageModelLoader m_loader;
    std::function<void()> m_suspicion;
    std::shared_ptr<LanguageModel> m_model;
    std::vector<std::weak_ptr<Generation>> m_generations;
    // Declared last: its destructor joins the worker before anything the
    // queued jobs might touch goes away.
    SerialExecutor m_executor;
};
