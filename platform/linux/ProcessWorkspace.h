#pragma once

#include "platform/Workspace.h"

// The processes as /proc shows them, common to the Linux back ends; each adds
// how it learns which application is in front.
class ProcessWorkspace : public Workspace {
public:
    // The process with this id, if it still runs, named after its executable.
    std::optional<RunningApplication> runningApplication(qint64 processId) const override;
    std::optional<qint64> parentProcessId(qint64 processId) const override;
    qint64 ownProcessId() const override;
};
