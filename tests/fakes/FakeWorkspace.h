/*
 * Workspace double backed by public fields the test fills in. The lookups of running applications
 * and parent processes read those maps. activate() logs every requested process id and succeeds
 * only for ids in `running`; on success it makes that application frontmost and emits
 * applicationActivated.
 */
#pragma once

#include "platform/Workspace.h"

#include <map>

class FakeWorkspace final : public Workspace {
public:
    std::optional<RunningApplication> frontmost;
    std::map<qint64, RunningApplication> running;
    std::map<qint64, qint64> parents;
    qint64 ownPid = 100;
    std::vector<qint64> activated;

    std::optional<RunningApplication> frontmostApplication() const override { return frontmost; }
    std::optional<RunningApplication> runningApplication(qint64 processId) const override
    {
        const auto found = running.find(processId);
        return found == running.end() ? std::nullopt : std::optional(found->second);
    }
    std::optional<qint64> parentProcessId(qint64 processId) const override
    {
        const auto found = parents.find(processId);
        return found == parents.end() ? std::nullopt : std::optional(found->second);
    }
    qint64 ownProcessId() const override { return ownPid; }
    bool activate(const RunningApplication &application) override
    {
        /* Logged before the check, so failed activations also appear in `activated`. */
        activated.push_back(application.processId);
        if (!running.contains(application.processId))
            return false;
        frontmost = application;
        emit applicationActivated(application);
        return true;
    }
};
