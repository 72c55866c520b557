#include "tools/test-desktop/WaitUntilFrontmost.h"

#include "platform/Workspace.h"
#include "tools/test-desktop/WaitUntil.h"

#include <QDeadlineTimer>

bool waitUntilFrontmost(Workspace &workspace, qint64 processId)
{
    QDeadlineTimer nextRequest(0);
    return waitUntil([&] {
        const auto front = workspace.frontmostApplication();
        if (front && front->processId == processId)
            return true;
        // A window manager may keep a new window from taking the focus
        // from a busy older one; a request on the user's behalf wins.
        if (nextRequest.hasExpired()) {
            if (const auto application = workspace.runningApplication(processId))
                workspace.activate(*application);
            nextRequest.setRemainingTime(500);
        }
        return false;
    });
}
