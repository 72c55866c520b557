/*
 * Times one full engine round and prints it as a JSON object: prepare, an English phrase into
 * Russian, a Russian sentence into English, then usage examples for the English phrase. Each
 * duration runs between two successive clock readings. The stop_token overload builds its own
 * engine and keeps a shutdown guard alive for the whole awaited check, then delegates to the
 * overload that takes an engine.
 */
#include "EngineSelfCheck.h"

#include "app/SelfCheckFinish.h"
#include "engine/TranslationEngine.h"
#include "app/JsonReport.h"
#include "platform/VelmoraClock.h"
#include "state/VelmoraError.h"

#include <QJsonArray>
#include <QJsonObject>

QCoro::Task<int> runEngineSelfCheck(std::stop_token stop)
{
    TranslationEngine engine;
    // The guard lives until the delegated coroutine returns, so it covers every awaited step.
    const ShutdownOnStop shutdown = shutdownOnStop(engine, stop);
    co_return co_await runEngineSelfCheck(engine);
}

QCoro::Task<int> runEngineSelfCheck(TranslationEngine &engine)
{
    QByteArray report;
    try {
        const VelmoraClock::Instant t0 = VelmoraClock::now();
        co_await engine.prepare();
        const VelmoraClock::Instant t1 = VelmoraClock::now();
        const TranslationResult read =
            co_await engine.translate(QString::fromUtf8("let’s call it a day"), AppLanguage::russian, std::nullopt);
        const VelmoraClock::Instant t2 = VelmoraClock::now();
        const TranslationResult write = co_await engine.translate(
            QString::fromUtf8("Давай перенесём встречу на завтра."), AppLanguage::english, std::nullopt);
        const VelmoraClock::Instant t3 = VelmoraClock::now();
        const std::vector<UsageExample> examples = co_await engine.examples(
            QString::fromUtf8("let’s call it a day"), QStringLiteral("en"), AppLanguage::russian, std::nullopt);

        QJsonArray exampleArray;
        for (const UsageExample &example : examples)
            exampleArray.append(example.toJson());
        QJsonObject object;
        object.insert(QStringLiteral("read"), read.translation);
        object.insert(QStringLiteral("write"), write.translation);
        // Durations chain on shared instants: preparation t0 to t1, read t1 to t2, write t2 to t3,
        // and examples t3 to a final reading.
        object.insert(QStringLiteral("preparation_time"), t0.duration(t1).description());
        object.insert(QStringLiteral("read_time"), t1.duration(t2).description());
        object.insert(QStringLiteral("write_time"), t2.duration(t3).description());
        object.insert(QStringLiteral("examples_time"), t3.duration(VelmoraClock::now()).description());
        object.insert(QStringLiteral("examples"), exampleArray);
        // The report is only printed after every step has succeeded, so a failure leaves standard
        // output empty.
        report = JsonReport::serialize(object);
    } catch (...) {
        // This error line ends with a line feed, unlike the download and learning checks.
        JsonReport::writeToStandardError(describeError(std::current_exception()) + QLatin1Char('\n'));
        co_return finishSelfCheck(engine, 1);
    }
    JsonReport::writeToStandardOutput(report);
    co_return finishSelfCheck(engine, 0);
}
