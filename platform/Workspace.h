#pragma once

#include "platform/RunningApplication.h"

#include <QObject>

#include <optional>

// The running applications and which one is in front.
class Workspace : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The application of the active window; none when no window is active.
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;
    // The running application with this process id, if it still runs.
    virtual std::optional<RunningApplication> runningApplication(qint64 processId) const = 0;
    // The parent of a running process; none when it is gone or unknown.
    virtual std::optional<qint64> parentProcessId(qint64 processId) const = 0;
    // Velmora's own process.
    virtual qint64 ownProcessId() const = 0;
    // Whether the application's process is the frontmost one.
    bool isFrontmost(const RunningApplication &application) const
    {
        const std::optional<RunningApplication> frontmost = frontmostApplication();
        return frontmost && frontmost->processId == application.processId;
    }
    // Whether the application is Velmora itself.
    bool isOwn(const std::optional<RunningApplication> &application) const
    {
        return application && application->processId == ownProcessId();
    }
    // Brings the application's last active window to the front; false when
    // it has none.
    virtual bool activate(const RunningApplication &application) = 0;

signals:
    // Another (or our own) application became frontmost.
    void applicationActivated(const RunningApplication &application);
};
