#include "SelfCheck.h"

#include "app/JsonReport.h"
#include "platform/Log.h"
#include "state/VelmoraError.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

QCoro::Task<> runToEnd(SelfCheck check)
{
    int status = 1;
    try {
        status = co_await check();
    } catch (...) {
        JsonReport::writeToStandardError(defaultTextOfError(std::current_exception()));
    }
    QCoreApplication::exit(status);
}

} // namespace

int runSelfCheck(int &argc, char **argv, SelfCheck check)
{
    QCoreApplication application(argc, argv);
    VelmoraLog::setStandardErrorFallback(false);
    // Started from the running event loop, so a check that ends without ever
    // suspending still ends the loop.
    QTimer::singleShot(0, &application, [check = std::move(check)] { runToEnd(check); });
    return application.exec();
}
