/*
 * Runs the quality test: it translates each qualityTable row through Translation::run in turn and
 * records the source, the translation and the time taken, measured with VelmoraClock around the
 * one call.
 */
#include "QualityTest.h"

#include "engine/QualityTable.h"
#include "engine/features/Translation.h"
#include "platform/VelmoraClock.h"
#include "state/AppLanguage.h"

QJsonObject QualityRecord::toJson() const
{
    return QJsonObject{{QStringLiteral("source"), source},
                       {QStringLiteral("translation"), translation},
                       {QStringLiteral("time"), time}};
}

namespace QualityTest {

QCoro::Task<std::vector<QualityRecord>> run(LocalRuntime &runtime, std::stop_token stop)
{
    std::vector<QualityRecord> records;
    for (const QualityPhrase &row : qualityTable) {
        const QString text = QString::fromUtf8(row.text);
        // Timing starts per row, so each record covers only its own translation.
        const VelmoraClock::Instant start = VelmoraClock::now();
        // Rows run one after another. Any error or cancellation leaves the loop and the coroutine,
        // and the records gathered so far are discarded.
        const TranslationResult result = co_await Translation::run(runtime, text, AppLanguage(row.target),
                                                                   QStringLiteral("und"), std::nullopt, stop);
        const VelmoraClock::Span elapsed = start.duration(VelmoraClock::now());
        records.push_back({text, result.translation, elapsed.description()});
    }
    co_return records;
}

} // namespace QualityTest
