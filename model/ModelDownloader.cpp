/*
 * Builds the HTTP request for a model file and runs one transfer through a DownloadControl,
 * waiting for its outcome. It also bridges a std::stop_token, which may fire on any thread, to a
 * cancel on the main thread. Interrupted pairs a failure with its resume record and composes its
 * text once, at construction. fraction turns byte counts into a clamped progress value.
 */
#include "ModelDownloader.h"

#include "model/DownloadControl.h"
#include "async/Cancellation.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QUrl>

#include <algorithm>

ModelDownloader::Interrupted::Interrupted(std::exception_ptr error, ResumeRecord resumeData)
    : m_error(std::move(error)), m_resumeData(std::move(resumeData))
{
    // The text is built here because what() must return a pointer that lives as long as the
    // object; for example "interrupted after 1048576 bytes: " followed by the inner message.
    try {
        std::rethrow_exception(m_error);
    } catch (const std::exception &inner) {
        m_text = std::string("interrupted after ") + std::to_string(m_resumeData.bytesReceived) + " bytes: " + inner.what();
    } catch (...) {
        m_text = "interrupted";
    }
}

QNetworkRequest ModelDownloader::request(const QString &address)
{
    QNetworkRequest request{QUrl(address)};
    // Both cache attributes keep replies out of any cache, for reading as well as saving, so every
    // byte comes from the network.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Each redirect is checked against ModelHub::isTrustedAddress.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    // Ranges and sizes must refer to the file's own bytes.
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

QCoro::Task<ModelDownloader::Response> ModelDownloader::download(QNetworkAccessManager &network,
                                                                 QNetworkRequest request, QString bytesFile,
                                                                 qint64 size, std::optional<ResumeRecord> resumeData,
                                                                 Reports reports, std::stop_token stop, Limits limits)
{
    // A stop requested before the transfer starts throws here, the one place CancellationError may
    // leave this method.
    checkCancellation(stop);
    // Shared ownership keeps the control alive while the coroutine waits. The stop callback holds
    // only a weak reference, so it never extends the control's life.
    auto control = std::make_shared<DownloadControl>(std::move(bytesFile), size, std::move(resumeData),
                                                     std::move(reports), limits);
    control->prepare(request);
    control->start(network, request);
    // Stop may be requested on any thread and from inside our own progress
    // callback; the control is only touched on the main thread, later.
    std::weak_ptr<DownloadControl> weakControl = control;
    // The callback is unregistered when this coroutine ends. A queued cancel that runs later may
    // find the weak pointer expired and then does nothing.
    std::stop_callback onStop(stop, [weakControl] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weakControl] {
                if (auto running = weakControl.lock())
                    running->cancel();
            },
            Qt::QueuedConnection);
    });
    Response response = co_await control->outcome().wait();
    co_return response;
}

double ModelDownloader::fraction(qint64 received, qint64 expected)
{
    if (expected < 1)
        return 0;
    // Examples: 25 of 100 gives 0.25, 150 of 100 gives 1.0, and -5 of 100 gives 0.
    return double(std::min(std::max(received, qint64(0)), expected)) / double(expected);
}
