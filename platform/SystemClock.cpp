/*
 * A single-shot precise timer resolves a Completion awaited with the stop token; a stop raises
 * CancellationError, turned into false.
 */
#include "SystemClock.h"

#include "async/Completion.h"

#include <QTimer>

#include <cmath>

QCoro::Task<bool> SystemClock::sleep(VelmoraClock::Offset offset, std::stop_token stop)
{
    if (stop.stop_requested())
        co_return false;
    Completion<void> elapsed;
    // Negative offsets count as zero, and rounding up means 0.0012 seconds waits 2 ms.
    const int milliseconds = int(std::ceil(std::max(0.0, offset.seconds) * 1000.0));
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, QCoreApplication::instance(),
                       [elapsed]() mutable { elapsed.resolve(); });
    try {
        co_await elapsed.wait(stop);
    } catch (const CancellationError &) {
        co_return false;
    }
    co_return true;
}
