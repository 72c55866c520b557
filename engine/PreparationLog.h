#pragma once

#include <QElapsedTimer>

#include <exception>

// The log lines of one model preparation: the download's start, each tenth
// of it and its end; the model ready; a failure of the download or
// verification, or of the load with the runtime's own words.
class PreparationLog {
public:
    PreparationLog();

    void downloadProgress(double fraction);
    // The files are all there and verified; the load begins.
    void filesReady();
    void ready();
    // `loading`: the files were there and the runtime refused them. A
    // cancellation is not a failure and logs nothing.
    void failed(const std::exception_ptr &error, bool loading);

private:
    QElapsedTimer m_started;
    QElapsedTimer m_download;
    // The last tenth logged; -1 before the download started.
    int m_tenths = -1;
};
