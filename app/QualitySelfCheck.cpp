#include "QualitySelfCheck.h"

#include "engine/LocalRuntime.h"
#include "model/ActiveModel.h"
#include "app/JsonReport.h"
#include "state/VelmoraError.h"

#include <QJsonArray>

QCoro::Task<int> runQualitySelfCheck()
{
    try {
        LocalRuntime runtime;
        co_return co_await runQualitySelfCheck(runtime, ActiveModel::current().directory);
    } catch (...) {
        JsonReport::writeToStandardError(defaultTextOfError(std::current_exception()));
        co_return 1;
    }
}

QCoro::Task<int> runQualitySelfCheck(LocalRuntime &runtime, QString directory)
{
    QByteArray report;
    try {
        co_await runtime.load(directory);
        const std::vector<QualityRecord> records = co_await runtime.qualityTest();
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
