/*
 * Routes each log line to the LogCapture alive at that moment, else to journald, else to standard
 * error unless that fallback is switched off. One mutex guards the capture pointer and the
 * captured lines, while output to journald or standard error happens outside the lock.
 */
#include "Log.h"

#include "platform/linux/JournalLog.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <syslog.h>

namespace {

std::mutex logMutex;
LogCapture *activeCapture = nullptr;
std::atomic<bool> standardErrorFallback{true};

const char *categoryName(LogCategory category)
{
    switch (category) {
    case LogCategory::workflow: return "Workflow";
    case LogCategory::selection: return "Selection";
    case LogCategory::navigation: return "Navigation";
    }
    return "";
}

} // namespace

namespace VelmoraLog {

void write(LogCategory category, LogLevel level, const QString &message)
{
    {
        std::lock_guard lock(logMutex);
        // A capture takes the line instead of any output, so lines logged during a test never
        // reach the journal.
        if (activeCapture) {
            activeCapture->m_lines.push_back({category, level, message});
            return;
        }
    }
    const QByteArray text = message.toUtf8();
    // Only LogLevel::standard maps to notice; every other level is logged as informational.
    const int priority = level == LogLevel::standard ? LOG_NOTICE : LOG_INFO;
    if (JournalLog::isAvailable()) {
        JournalLog::send(categoryName(category), priority, text);
    } else if (standardErrorFallback) {
        std::fprintf(stderr, "velmora[%s] %s\n", categoryName(category), text.constData());
    }
}

void setStandardErrorFallback(bool enabled) { standardErrorFallback = enabled; }

} // namespace VelmoraLog

LogCapture::LogCapture()
{
    std::lock_guard lock(logMutex);
    activeCapture = this;
}

LogCapture::~LogCapture()
{
    std::lock_guard lock(logMutex);
    // A newer capture replaces the pointer on construction; this check keeps an older capture's
    // destruction from clearing it.
    if (activeCapture == this)
        activeCapture = nullptr;
}

std::vector<LogCapture::Line> LogCapture::lines() const
{
    std::lock_guard lock(logMutex);
    return m_lines;
}

std::vector<QString> LogCapture::messages() const
{
    // Copies the lines under the lock through lines(), then keeps only the message text.
    std::vector<QString> out;
    for (const Line &line : lines())
        out.push_back(line.message);
    return out;
}
