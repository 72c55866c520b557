/*
 * Runs translations of six learning samples into Russian, with context where one is given, and
 * unless contextOnly also asks for an explanation of each and then proofreads ten English
 * sentences. Records accumulate in one array that is printed only after every request succeeded.
 * The first exception stops the whole check: its description goes to standard error without a line
 * feed, and standard output stays empty.
 */
#include "LearningSelfCheck.h"

#include "app/SelfCheckFinish.h"
#include "engine/TranslationEngine.h"
#include "app/JsonReport.h"
#include "platform/VelmoraClock.h"
#include "state/VelmoraError.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

struct LearningSample {
    const char *text;
    const char *context; // "" means none
};

// The three "bank" samples give one word with a river context, a banking context and no context,
// letting the reports be compared.
constexpr LearningSample learningSamples[] = {
    {"frantically", "She frantically searched for her keys because she was late."},
    {"bank", "They sat on the bank of the river."},
    {"bank", "I need to open an account at the bank."},
    {"bank", ""},
    {"Sounds good", ""},
    {"Passive infinitive", ""},
};

constexpr const char *proofreadingSamples[] = {
    "I has a apple.",
    "She don't like coffee.",
    "I will send you the report tomorrow.",
    "I can't attend the meeting on 25 November at 5 pm.",
    "I'm looking forward to hear from you.",
    "Could you explain me how it works?",
    "We discussed about the proposal yesterday.",
    "I have been working here since three years.",
    "I didn't say she stole the money.",
    "Sounds good, I'll get back to you tomorrow.",
};

} // namespace

QCoro::Task<int> runLearningSelfCheck(bool contextOnly, std::stop_token stop)
{
    TranslationEngine engine;
    const ShutdownOnStop shutdown = shutdownOnStop(engine, stop);
    co_return co_await runLearningSelfCheck(engine, contextOnly);
}

QCoro::Task<int> runLearningSelfCheck(TranslationEngine &engine, bool contextOnly)
{
    QByteArray report;
    try {
        QJsonArray records;
        for (const LearningSample &sample : learningSamples) {
            const VelmoraClock::Instant start = VelmoraClock::now();
            const QString text = QString::fromUtf8(sample.text);
            const QString contextText = QString::fromUtf8(sample.context);
            // An empty context string becomes nullopt, so those samples are translated and
            // explained without context, while the record still stores "".
            const std::optional<QString> context =
                contextText.isEmpty() ? std::nullopt : std::optional<QString>(contextText);
            const TranslationResult result = co_await engine.translate(text, AppLanguage::russian, context);
            QString meaning;
            // With contextOnly the meaning stays an empty string, and the record still carries the
            // key.
            if (!contextOnly)
                meaning = co_await engine.explain(text, context, AppLanguage::russian);
            records.append(QJsonObject{
                {QStringLiteral("text"), text},
                {QStringLiteral("context"), contextText},
                {QStringLiteral("translation"), result.translation},
                {QStringLiteral("meaning"), meaning},
                {QStringLiteral("time"), start.duration(VelmoraClock::now()).description()},
            });
        }
        // The proofreading records use other keys (original, corrected, explanation) and follow
        // all learning records in the same array.
        if (!contextOnly) {
            for (const char *sample : proofreadingSamples) {
                const QString text = QString::fromUtf8(sample);
                const ProofreadingResult result = co_await engine.proofread(text, AppLanguage::russian);
                records.append(QJsonObject{
                    {QStringLiteral("original"), text},
                    {QStringLiteral("corrected"), result.corrected},
                    {QStringLiteral("explanation"), result.explanation},
                });
            }
        }
        report = JsonReport::serialize(records);
    } catch (...) {
        JsonReport::writeToStandardError(describeError(std::current_exception()));
        co_return finishSelfCheck(engine, 1);
    }
    JsonReport::writeToStandardOutput(report);
    co_return finishSelfCheck(engine, 0);
}
