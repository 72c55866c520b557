#pragma once

#include "model/ModelDownloader.h"
#include "async/Completion.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

// The state of one running download, on the main thread: the reply, the
// silence, whole-transfer and slow-transfer timers, the file receiving the
// body, and the one outcome. Every way the transfer can end — the server's answer, a
// network error, a time-out, a disk error, a cancellation, in any order —
// settles `outcome` exactly once; after that nothing changes.
class DownloadControl : public QObject {
public:
    DownloadControl(QString bytesFile, qint64 size, std::optional<ResumeRecord> resumeData,
                    ModelDownloader::Reports reports, ModelDownloader::Limits limits);
    ~DownloadControl() override;

    // Decides between resuming and starting over (throws TransferError when a
    // stale bytes file cannot be removed) and adds the range headers. When
    // the bytes file already holds the whole representation, start() asks
    // nothing and hands it over.
    void prepare(QNetworkRequest &request);
    void start(QNetworkAccessManager &network, const QNetworkRequest &request);
    // Stops the transfer; the outcome is TransferError `cancelled`, carrying
    // the bytes received so far when they can be continued.
    void cancel();

    const Completion<ModelDownloader::Response> &outcome() const { return m_outcome; }

private:
    enum class Ending { none, cancelled, timedOut, failed, answered };

    void receiveResponseStart();
    void receiveBody();
    void onFinished();
    void onTimeLimit();
    void onSlowWindow();
    void onRedirect(const QUrl &target);
    bool lengthFits() const;
    void stopTransfer(Ending ending, std::exception_ptr error = {});
    void openBytesFile(bool append);
    void writeBytes(const QByteArray &bytes);
    void fail(std::exception_ptr error);
    std::optional<ResumeRecord> resumableRecord();
    void closeBytesFile();

    QString m_address;
    QString m_bytesFile;
    qint64 m_size = 0;  // the file's exact size: a longer answer is corrupt
    std::optional<ResumeRecord> m_resumeData;
    ModelDownloader::Reports m_reports;
    ModelDownloader::Limits m_limits;

    QPointer<QNetworkReply> m_reply;
    QTimer m_silenceTimer;
    QTimer m_wholeTimer;
    QTimer m_slowTimer;
    qint64 m_receivedAtWindowStart = 0;
    bool m_responseSeen = false;
    Ending m_ending = Ending::none;
    std::exception_ptr m_endingError;
    std::optional<ModelDownloader::Response> m_answer;

    int m_fd = -1;
    qint64 m_held = 0;       // bytes in the file before this request's body
    qint64 m_written = 0;    // bytes of this request's body written
    qint64 m_dropped = 0;    // bytes read after the transfer had ended
    qint64 m_announced = -1; // the body length the server announced
    std::optional<qint64> m_total;  // the whole representation's size
    bool m_complete = false;        // the file already holds all of it
    QString m_validator;     // of the representation the file holds
    bool m_fileTouched = false;

    Completion<ModelDownloader::Response> m_outcome;
};
