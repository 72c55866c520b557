#include "SelfCheckDispatch.h"

#include "app/DownloadSelfCheck.h"
#include "app/EngineSelfCheck.h"
#include "app/ExamplesSelfCheck.h"
#include "app/LearningSelfCheck.h"
#include "app/QualitySelfCheck.h"

std::optional<SelfCheck> selfCheckFor(const QStringList &arguments)
{
    const auto given = [&arguments](const char *flag) {
        return arguments.contains(QLatin1String(flag), Qt::CaseSensitive);
    };
    if (given("--learning-smoke-test") || given("--context-smoke-test"))
        return SelfCheck([contextOnly = given("--context-smoke-test")] { return runLearningSelfCheck(contextOnly); });
    if (given("--download-smoke-test") || given("--download-interruption-smoke-test"))
        return SelfCheck([interrupted = given("--download-interruption-smoke-test")] {
            return runDownloadSelfCheck(interrupted);
        });
    if (given("--quality-test"))
        return SelfCheck([] { return runQualitySelfCheck(); });
    if (given("--engine-smoke-test"))
        return SelfCheck([] { return runEngineSelfCheck(); });
    if (given("--examples-smoke-test"))
        return SelfCheck([] { return runExamplesSelfCheck(); });
    return std::nullopt;
}
