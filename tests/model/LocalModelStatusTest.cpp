/*
 * Tests LocalModelStatus. reportDownload clamps fractions to the range 0 to 1, ignores values that
 * are not finite or come from another preparation, and changes only a waiting or downloading
 * phase. finishPreparation ends only the preparation it names, and phases compare with their
 * payloads.
 */
#include "model/LocalModelStatus.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using Phase = LocalModelStatus::Phase;

TEST(LocalModelStatus, DownloadReportsAreClampedAndOnlyTheCurrentPreparationsCount)
{
    const QUuid current = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    struct Case {
        const char *name;
        Phase before;
        double fraction;
        QUuid id;
        Phase after;
    };
    // NaN and infinity are both ignored, not clamped, so infinity leaves waiting as it was;
    // loading, ready and failed are never overwritten by a report.
    const QList<Case> cases = {
        {"plain", Phase::waiting(), 0.4, current, Phase::downloading(0.4)},
        {"above one", Phase::waiting(), 1.7, current, Phase::downloading(1.0)},
        {"below zero", Phase::downloading(0.3), -0.2, current, Phase::downloading(0)},
        {"not finite", Phase::downloading(0.3), std::numeric_limits<double>::quiet_NaN(), current, Phase::downloading(0.3)},
        {"infinite", Phase::waiting(), std::numeric_limits<double>::infinity(), current, Phase::waiting()},
        {"another preparation", Phase::downloading(0.3), 0.5, other, Phase::downloading(0.3)},
        {"while loading", Phase::loading(), 0.5, current, Phase::loading()},
        {"when ready", Phase::ready(), 0.5, current, Phase::ready()},
        {"after failure", Phase::failed(QStringLiteral("x")), 0.5, current, Phase::failed(QStringLiteral("x"))},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LocalModelStatus status;
        // The current id is set before the phase, so a report carrying it counts.
        status.beginPreparation(current);
        status.setPhase(testCase.before);
        status.reportDownload(testCase.fraction, testCase.id);
        EXPECT_EQ(status.phase(), testCase.after);
    }
}

TEST(LocalModelStatus, LateReportsOfAFinishedPreparationChangeNothing)
{
    LocalModelStatus status;
    int notifications = 0;
    QObject::connect(&status, &LocalModelStatus::phaseChanged, [&] { ++notifications; });
    const QUuid first = QUuid::createUuid();
    status.beginPreparation(first);
    EXPECT_EQ(status.preparationID(), first);
    EXPECT_EQ(status.phase(), Phase::waiting());
    status.reportDownload(0.5, first);
    status.finishPreparation(first);
    // A finished preparation leaves no current id, so the late 0.9 changes nothing.
    EXPECT_FALSE(status.preparationID());
    status.reportDownload(0.9, first);
    EXPECT_EQ(status.phase(), Phase::downloading(0.5));

    const QUuid second = QUuid::createUuid();
    status.beginPreparation(second);
    status.finishPreparation(first);  // a superseded preparation cannot end the current one
    EXPECT_EQ(status.preparationID(), second);
    // Only phase changes notify; three leaves no room for the ignored report or the refused finish
    // to notify.
    EXPECT_EQ(notifications, 3);
}

TEST(LocalModelStatus, PhasesCompareWithTheirPayload)
{
    EXPECT_EQ(Phase::downloading(0.5), Phase::downloading(0.5));
    // Equality includes the fraction and the failure text, not only the kind of phase.
    EXPECT_NE(Phase::downloading(0.5), Phase::downloading(0.6));
    EXPECT_NE(Phase::failed(QStringLiteral("a")), Phase::failed(QStringLiteral("b")));
    EXPECT_NE(Phase::loading(), Phase::ready());
}

} // namespace
