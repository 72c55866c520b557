/*
 * Command-line quality check: finds the active model's folder, loads it into a local runtime, runs
 * the quality test and prints its records as one JSON array. In both overloads, any exception
 * becomes its default text on standard error and the status is 1.
 */
#include "QualitySelfCheck.h"

#include "app/JsonReport.h"
#include "engine/LocalRuntime.h"
#include "engine/QualityTest.h"
#include "model/ActiveModel.h"
#include "state/VelmoraError.h"

#include <QFileInfo>
#include <QJsonArray>

QCoro::Task<int> runQualitySelfCheck()
{
    try {
        const QString directory = ActiveModel::current().directory;
        // Loading would only miss the first file it looks for.
        if (!QFileInfo(directory).isDir())
            throw VelmoraError::engine(
                QStringLiteral("No model folder at %1: the model is not prepared yet; run Velmora once to download it")
                    .arg(directory));
        // The runtime lives in this coroutine's frame, so it outlasts the awaited check.
        LocalRuntime runtime;
        co_return co_await runQualitySelfCheck(runtime, directory);
    } catch (...) {
        // This catches the missing-folder error as well as failures from ActiveModel or from
        // creating the runtime.
        JsonReport::writeToStandardError(defaultTextOfError(std::current_exception()));
        co_return 1;
    }
}

QCoro::Task<int> runQualitySelfCheck(LocalRuntime &runtime, QString directory)
{
    // The report is serialized inside the try but written after it, so standard output gets the
    // whole array or nothing.
    QByteArray report;
    try {
        co_await runtime.load(directory);
        const std::vector<QualityRecord> records = co_await QualityTest::run(runtime);
        QJsonArray array;
        for (const QualityRecord &record : records)
            array.append(record.toJson());
        report = JsonReport::serialize(array);
    } catch (...) {
        JsonReport::writeToStandardError(defaultTextOfError(std::current_exception()));
        co_return 1;
    }
    JsonReport::writeToStandardOutput(report);
    co_return 0;
}
