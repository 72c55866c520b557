#pragma once

#include <QtGlobal>

#include <optional>

// What a running process holds at one moment: what a leak would grow.
struct ProcessSample {
    double residentMiB = 0;
    int openFiles = 0;
    int threads = 0;
    // Its connections to the X server.
    int xClients = 0;

    // None when the process is gone.
    static std::optional<ProcessSample> of(qint64 processId);
};
