#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

#include <stop_token>
#include <vector>

class LocalRuntime;

// One timed row of the quality test.
struct QualityRecord {
    QString source;
    QString translation;
    // "%.3f seconds"
    QString time;

    QJsonObject toJson() const;
};

// The phrases of QualityTable.h, translated one after another.
namespace QualityTest {

// Translates and times each row; any error ends the test with that error.
QCoro::Task<std::vector<QualityRecord>> run(LocalRuntime &runtime, std::stop_token stop = {});

} // namespace QualityTest
