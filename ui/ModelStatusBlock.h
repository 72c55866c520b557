#pragma once

#include <QWidget>

#include <functional>

class LocalModelStatus;
class QLabel;
class QProgressBar;
class QPushButton;

// The home window's line about the on-device model: preparing, downloading
// with progress and byte counts, failed with a retry button, or ready.
class ModelStatusBlock : public QWidget {
    Q_OBJECT

public:
    ModelStatusBlock(LocalModelStatus &status, std::function<void()> onPrepare, QWidget *parent = nullptr);

private:
    void render();

    LocalModelStatus &m_status;
    QWidget *m_preparing;
    QWidget *m_downloading;
    QLabel *m_percent;
    QProgressBar *m_progress;
    QLabel *m_bytes;
    QLabel *m_downloadNote;
    QWidget *m_failed;
    QLabel *m_failure;
    QPushButton *m_retry;
    QWidget *m_ready;
};
