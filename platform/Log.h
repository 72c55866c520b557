#pragma once

#include <QString>

#include <vector>

// The system log: subsystem "local.dovrin.velmora", one category per area.
// Each message is an event name followed by key=value pairs.
enum class LogCategory { workflow, selection, navigation };

// `standard` is the log's default level (journald priority notice), `info`
// its informational level.
enum class LogLevel { standard, info };

namespace VelmoraLog {

void write(LogCategory category, LogLevel level, const QString &message);

// The form of a boolean field in an event: "true" or "false".
inline QString boolean(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Without journald, lines go to standard error. Self-checks switch this off:
// their standard error carries only their own report.
void setStandardErrorFallback(bool enabled);

} // namespace VelmoraLog

// While alive, receives every log line instead of journald and standard
// error, so tests can assert the exact events. Not thread-safe across
// overlapping captures; one at a time.
class LogCapture {
public:
    struct Line {
        LogCategory category;
        LogLevel level;
        QString message;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    std::vector<Line> lines() const;
    std::vector<QString> messages() const;

private:
    friend void VelmoraLog::write(LogCategory, LogLevel, const QString &);
    std::vector<Line> m_lines;
};
