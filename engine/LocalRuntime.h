#pragma once

#include "engine/LanguageModel.h"
#include "engine/ProofreadingResult.h"
#include "engine/SerialExecutor.h"
#include "engine/TranslationResult.h"
#include "state/AppLanguage.h"
#include "state/UsageExample.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

// One timed row of the quality test.
struct QualityRecord {
    QString source;
    QString translation;
    // "%.3f seconds"
    QString time;

    QJsonObject toJson() const;
};

// Owns the loaded language model and runs every generation of the program,
// one at a time, on its own worker thread. Its operations are called from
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

    // Loads once and warms the model up with a two-token generation. A failed
    // warm-up drops the model again, so a later load starts afresh.
    QCoro::Task<> load(QString directory, std::stop_token stop = {});

    // Translates without detection or caching; `sourceLanguage` is copied
    // into the result. A single word with a context is first paraphrased in
    // English as used in that context, and the paraphrase is translated.
    QCoro::Task<TranslationResult> translate(QString text, AppLanguage target, QString sourceLanguage,
                                             std::optional<QString> context, std::stop_token stop = {});

    // The one routine every model call goes through. Returns the output
    // exactly as generated. An output that reaches `maxTokens` is an error
    // unless `allowTruncation`.
    QCoro::Task<QString> generate(QString system, QString user, int maxTokens, bool allowTruncation,
                                  std::stop_token stop = {});

    // Translates the fixed table of fourteen phrases one after another and
    // times each; any error ends the test with that error.
    QCoro::Task<std::vector<QualityRecord>> qualityTest(std::stop_token stop = {});

    // Three example sentences in the expression's own language, each with
    // its translation into `native`. A grammar topic's name gets examples of
    // that construction.
    QCoro::Task<std::vector<UsageExample>> examples(QString text, AppLanguage native, QString sourceLanguage,
                                                    std::optional<QString> context, std::stop_token stop = {});

    // What the expression means (in its context, when given), in `native`.
    QCoro::Task<QString> explain(QString text, std::optional<QString> context, AppLanguage native,
                                 std::stop_token stop = {});

    // Corrects English text, checks the correction mechanically and explains
    // the changes in `native`.
    QCoro::Task<ProofreadingResult> proofread(QString text, AppLanguage native, std::stop_token stop = {});

    void shutdown() {}

private:
    // An English explanation in `language`; English itself needs no model.
    QCoro::Task<QString> localizeExplanation(QString text, AppLanguage language, std::stop_token stop);

    struct Generation;

    // A translation's token budget: twice the UTF-8 bytes (not characters:
    // Cyrillic or CJK text needs more tokens per character), within 128…4096.
    static int translationBudget(const QString &text);

    LanguageModelLoader m_loader;
    std::shared_ptr<LanguageModel> m_model;
    std::vector<std::weak_ptr<Generation>> m_generations;
    // Declared last: its destructor joins the worker before anything the
    // queued jobs might touch goes away.
    SerialExecutor m_executor;
};
