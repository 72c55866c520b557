#include "SelfCheck.h"

#include "app/JsonReport.h"
#include "platform/Log.h"
#include "platform/TerminationSignals.h"
#include "state/VelmoraError.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

constexpr int graceAfterSignalMs = 3000;

QCoro::Task<> runToEnd(SelfCheck check, const TerminationSignals &termination)
{
    int status = 1;
    try {
        const std::stop_token stop = termination.stopToken();
        status = co_await check(stop);
    } catch (...) {
        JsonReport::writeToStandardError(defaultTextOfError(std::current_exception()));
    }
    if (termination.received() != 0)
        termination.endProcess();
    QCoreApplication::exit(status);
}

} // namespace

int runSelfCheck(int &argc, char **argv, SelfCheck check)
{
    QCoreApplication application(argc, argv);
    VelmoraLog::setStandardErrorFallback(false);
    TerminationSignals termination;
    // A check that does not watch its stop token still ends soon.
    QObject::connect(&termination, &TerminationSignals::requested, &application, [&termination] {
        QTimer::singleShot(graceAfterSignalMs, &termination, [&termination] { termination.endProcess(); });
    });
    // Started from the running event loop, so a check that ends without ever
    // suspending still ends the loop.
    QTimer::singleShot(0, &application, [check = std::move(check), &termination] { runToEnd(check, termination); });
    return application.exec();
}
