#pragma once

#include <QString>
#include <QtGlobal>

// Another application as the desktop knows it. It is identified by its
// process id; the executable path stands in for a bundle location.
struct RunningApplication {
    qint64 processId = 0;
    // Absolute path of the process's executable; empty when unknown.
    QString executablePath;
    // A short stable name for log lines (the window's class, else the
    // executable's file name); empty when unknown.
    QString identifier;

    friend bool operator==(const RunningApplication &, const RunningApplication &) = default;
};
