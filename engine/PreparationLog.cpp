/*
 * Writes the workflow log lines of one model preparation, keeping two timers and the last logged
 * tenth as state. The engine calls downloadProgress for each report from the provision, filesReady
 * once the files are verified, and then ready or failed. While m_tenths stays at -1, the later
 * calls know no download took place: they log no download end and call a failure a preparation
 * failure, not a download failure.
 */
#include "engine/PreparationLog.h"

#include "async/Cancellation.h"
#include "platform/Log.h"
#include "state/VelmoraError.h"

#include <algorithm>
#include <cmath>

namespace {

void log(const QString &message) { VelmoraLog::write(LogCategory::workflow, LogLevel::standard, message); }

QString seconds(const QElapsedTimer &timer)
{
    // Nanoseconds to seconds with three decimals, e.g. 1234567890 ns gives "1.235 seconds".
    return QString::asprintf("%.3f seconds", double(timer.nsecsElapsed()) / 1e9);
}

bool isCancellation(const std::exception_ptr &error)
{
    // Rethrows only to test the exception's type; nothing escapes this function.
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

PreparationLog::PreparationLog() { m_started.start(); }

void PreparationLog::downloadProgress(double fraction)
{
    // The first report starts the download timer and logs the start before any percentage.
    if (m_tenths < 0) {
        m_download.start();
        m_tenths = 0;
        log(QStringLiteral("model_download_started"));
    }
    // Rounds down to whole tenths, e.g. 0.37 gives 3 and logs "percent=30"; values outside 0 to 1
    // are clamped.
    const int tenths = std::clamp(int(std::floor(fraction * 10)), 0, 10);
    // Repeated or falling fractions log nothing, so each tenth appears at most once.
    if (tenths <= m_tenths)
        return;
    m_tenths = tenths;
    log(QStringLiteral("model_download_progress percent=%1").arg(tenths * 10));
}

void PreparationLog::filesReady()
{
    if (m_tenths >= 0)
        log(QStringLiteral("model_download_finished duration=%1").arg(seconds(m_download)));
}

void PreparationLog::ready() { log(QStringLiteral("model_ready duration=%1").arg(seconds(m_started))); }

void PreparationLog::failed(const std::exception_ptr &error, bool loading)
{
    if (isCancellation(error))
        return;
    const QString reason = describeError(error);
    // A failure during loading wins over the download distinction.
    if (loading)
        log(QStringLiteral("model_load_failed reason=%1").arg(reason));
    else if (m_tenths >= 0)
        log(QStringLiteral("model_download_failed reason=%1").arg(reason));
    else
        log(QStringLiteral("model_preparation_failed reason=%1").arg(reason));
}
