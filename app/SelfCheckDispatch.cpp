/*
 * Maps the process arguments to the headless check they ask for. Each branch wraps a check runner
 * in a SelfCheck that forwards the stop token, and paired flags share one runner that differs only
 * by a boolean captured when the lambda is built.
 */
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
    // Either flag picks the learning check; contextOnly is read here, so with both flags given the
    // context variant runs.
    if (given("--learning-smoke-test") || given("--context-smoke-test"))
        return SelfCheck([contextOnly = given("--context-smoke-test")](std::stop_token stop) {
            return runLearningSelfCheck(contextOnly, stop);
        });
    if (given("--download-smoke-test") || given("--download-interruption-smoke-test"))
        return SelfCheck([interrupted = given("--download-interruption-smoke-test")](std::stop_token stop) {
            return runDownloadSelfCheck(interrupted, stop);
        });
    // The quality check ignores its stop token, so on a termination request only the grace timer
    // of runSelfCheck ends it.
    if (given("--quality-test"))
        return SelfCheck([](std::stop_token) { return runQualitySelfCheck(); });
    if (given("--engine-smoke-test"))
        return SelfCheck([](std::stop_token stop) { return runEngineSelfCheck(stop); });
    if (given("--examples-smoke-test"))
        return SelfCheck([](std::stop_token stop) { return runExamplesSelfCheck(stop); });
    return std::nullopt;
}
