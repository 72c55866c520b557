#pragma once

#include "model/ResumeRecord.h"

#include <QCoro/QCoroTask>
#include <QNetworkRequest>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

class QNetworkAccessManager;

// The time limits of one model file transfer.
struct TransferLimits {
    // The longest silence while waiting for data. Tests shorten it; the
    // product keeps the default.
    std::chrono::milliseconds silence = std::chrono::seconds(45);
    // The longest one whole transfer may take.
    std::chrono::milliseconds whole = std::chrono::hours(12);
    // A transfer that moves fewer than `floor` bytes a second over a whole
    // `window` times out too: a trickle never stays silent long enough for
    // the silence limit, and would hold the preparation for hours.
    std::chrono::milliseconds window = std::chrono::seconds(60);
    qint64 floor = 1024;
};

// One HTTP download of a model file as a cancellable, resumable request.
class ModelDownloader {
public:
    using Limits = TransferLimits;

    struct Response {
        // The file holding the complete body; empty unless the status is 2xx.
        QString location;
        int statusCode = 0;
    };

    // A failed transfer whose received bytes can be continued by a ranged
    // request: the failure itself and the record to continue from.
    class Interrupted : public std::exception {
    public:
        Interrupted(std::exception_ptr error, ResumeRecord resumeData);
        const std::exception_ptr &error() const { return m_error; }
        const ResumeRecord &resumeData() const { return m_resumeData; }
        const char *what() const noexcept override { return m_text.c_str(); }

    private:
        std::exception_ptr m_error;
        ResumeRecord m_resumeData;
        std::string m_text;
    };

    // What a running download tells its caller: `progress` gets the number of
    // bytes the file holds after every write; `resumable` gets the record to
    // continue from as soon as an answer's headers make the file
    // continuable, before any of its body is written, so that bytes on disk
    // stay resumable however the process ends.
    struct Reports {
        std::function<void(qint64)> progress;
        std::function<void(const ResumeRecord &)> resumable;
    };

    // GET `address`, never answered from a cache, without content encoding,
    // following redirects to https or to this machine only.
    static QNetworkRequest request(const QString &address);

    // Receives the body of a file of `size` bytes into `bytesFile`,
    // continuing from `resumeData` with Range + If-Range when it still fits
    // that file (its length decides where to continue). Throws TransferError,
    // FileError, ModelDownloadIssue::server (a ranged answer that does not
    // continue our bytes) or ModelDownloadIssue::integrity (an answer of
    // another length than `size`: the bytes file is removed at once), wrapped
    // in Interrupted when the bytes received so far can be continued; a
    // cancelled download throws TransferError `cancelled` that way, and an
    // uncancelled one never throws CancellationError except before it starts.
    static QCoro::Task<Response> download(QNetworkAccessManager &network, QNetworkRequest request, QString bytesFile,
                                          qint64 size, std::optional<ResumeRecord> resumeData, Reports reports,
                                          std::stop_token stop, Limits limits = {});

    // 0 when expected < 1, else min(max(received, 0), expected) / expected.
    static double fraction(qint64 received, qint64 expected);
};
