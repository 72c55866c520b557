/*
 * Runs each of seven samples through translate into Russian and then examples, with the source
 * language fixed to "en", and prints one JSON record per sample. A failing sample is recorded with
 * its error and the loop moves on, so the printed array always holds seven entries. The exit
 * status becomes 1 when any record carries an error, yet the full report is printed either way.
 */
#include "ExamplesSelfCheck.h"

#include "app/SelfCheckFinish.h"
#include "engine/TranslationEngine.h"
#include "app/JsonReport.h"
#include "platform/VelmoraClock.h"
#include "state/VelmoraError.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// The count of these entries fixes the number of records in the report.
constexpr const char *examplesSamples[] = {
    "Passive infinitive:",
    "Passive -ing form",
    "have/get something done",
    "frantically",
    "Sounds good",
    "let’s call it a day",
    "I planned to spend the evening catching up on work, but a friend talked me into going for a walk.",
};

} // namespace

QCoro::Task<int> runExamplesSelfCheck(std::stop_token stop)
{
    TranslationEngine engine;
    const ShutdownOnStop shutdown = shutdownOnStop(engine, stop);
    co_return co_await runExamplesSelfCheck(engine);
}

QCoro::Task<int> runExamplesSelfCheck(TranslationEngine &engine)
{
    QJsonArray records;
    bool anyFailed = false;
    for (const char *sample : examplesSamples) {
        const QString source = QString::fromUtf8(sample);
        const VelmoraClock::Instant start = VelmoraClock::now();
        // Reset to empty for each sample; the handler only stores the exception, and the error
        // record is appended after the try block.
        std::exception_ptr failure;
        try {
            // If translate throws, examples are never requested and the sample yields only an
            // error record.
            const TranslationResult result = co_await engine.translate(source, AppLanguage::russian, std::nullopt);
            // Always English here, whatever the recogniser would say.
            const std::vector<UsageExample> examples =
                co_await engine.examples(source, QStringLiteral("en"), AppLanguage::russian, std::nullopt);
            QJsonArray exampleArray;
            for (const UsageExample &example : examples)
                exampleArray.append(example.toJson());
            // time spans both the translation and the examples request of this sample.
            records.append(QJsonObject{
                {QStringLiteral("source"), source},
                {QStringLiteral("translation"), result.translation},
                {QStringLiteral("time"), start.duration(VelmoraClock::now()).description()},
                {QStringLiteral("examples"), exampleArray},
            });
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            anyFailed = true;
            records.append(QJsonObject{{QStringLiteral("source"), source},
                                       {QStringLiteral("error"), describeError(failure)}});
        }
    }
    JsonReport::writeToStandardOutput(JsonReport::serialize(records));
    co_return finishSelfCheck(engine, anyFailed ? 1 : 0);
}
