#include "SelfCheckDispatch.h"

#include "app/DownloadSelfCheck.h"
#include "app/QualitySelfCheck.h"

std::optional<SelfCheck> selfCheckFor(const QStringList &arguments)
{
    const auto given = [&arguments](const char *flag) {
        return arguments.contains(QLatin1String(flag), Qt::CaseSensitive);
    };
    if (given("--download-smoke-test") || given("--download-interruption-smoke-test"))
        return SelfCheck([interrupted = given("--download-interruption-smoke-test")] {
            return runDownloadSelfCheck(interrupted);
        });
    if (given("--quality-test"))
        return SelfCheck(runQualitySelfCheck);
    return std::nullopt;
}
