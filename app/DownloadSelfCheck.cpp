/*
 * Checks the model store's download path on tokenizer.json alone, in a new temporary folder named
 * by an uppercase UUID. In the interrupted form a first transfer is cancelled at its first
 * intermediate progress report and must leave resume data behind. The main transfer must report at
 * least one intermediate fraction, and a last prepare of the same folder must not throw. Any
 * exception from these steps becomes its description on standard error and status 1.
 */
#include "DownloadSelfCheck.h"

#include "app/JsonReport.h"
#include "async/Cancellation.h"
#include "model/LocalModelStore.h"
#include "state/VelmoraError.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <cstdio>
#include <stop_token>

namespace {

ModelManifest tokenizerOnly(const ModelManifest &manifest)
{
    // Repository and revision are kept while the file list starts empty, and only entries named
    // tokenizer.json are copied over.
    ModelManifest test{manifest.repository, manifest.revision, {}};
    for (const ModelManifest::File &file : manifest.files) {
        if (file.name == QLatin1String("tokenizer.json"))
            test.files.append(file);
    }
    return test;
}

// Only fractions strictly between 0 and 1 count: 0.5 does, while the 0 and 1.0 reported at the
// ends of a transfer do not.
bool isIntermediate(double fraction) { return fraction > 0 && fraction < 1; }

// Cancels the first transfer from its own first intermediate progress report.
QCoro::Task<> interruptFirstTransfer(QString folder, ModelManifest manifest)
{
    std::stop_source interruption;
    const std::stop_token stop = interruption.get_token();
    // The callback captures the local stop_source by reference, which stays valid because the
    // prepare using it is awaited inside this frame.
    const LocalModelStore::Progress cancelAtFirstReport = [&interruption](double fraction) {
        if (isIntermediate(fraction))
            interruption.request_stop();
    };
    bool cancelled = false;
    try {
        // Every awaited call gets named arguments: GCC 12 mishandles
        // temporaries inside co_await expressions.
        co_await LocalModelStore::prepare(folder, manifest, cancelAtFirstReport, stop);
    } catch (const CancellationError &) {
        cancelled = true;
    }
    // A prepare that returns normally means the stop was never honoured, and that fails the check.
    if (!cancelled)
        throw VelmoraError::engine(QStringLiteral("Transfer completed before interruption"));
    // The cancelled transfer must leave tokenizer.json.resume in the folder, for the following
    // prepare to resume from.
    if (!QFile::exists(folder + QStringLiteral("/tokenizer.json.resume")))
        throw VelmoraError::engine(QStringLiteral("Interruption did not save resume data"));
}

} // namespace

QCoro::Task<int> runDownloadSelfCheck(bool interrupted, std::stop_token stop)
{
    int partialUpdates = 0;
    const LocalModelStore::Progress countReports = [&partialUpdates](double fraction) {
        if (isIntermediate(fraction))
            ++partialUpdates;
    };
    const LocalModelStore::Progress ignoreReports = [](double) {};
    try {
        const QString folder = QDir::tempPath() + QStringLiteral("/Velmora-download-")
            + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const ModelManifest manifest = tokenizerOnly(LocalModelStore::manifest());
        if (interrupted)
            co_await interruptFirstTransfer(folder, manifest);
        co_await LocalModelStore::prepare(folder, manifest, countReports, stop);
        if (partialUpdates == 0)
            throw VelmoraError::engine(QStringLiteral("Download completed without intermediate progress"));
        // A second prepare on the same folder with progress ignored; the check here is only that
        // it completes without throwing.
        co_await LocalModelStore::prepare(folder, manifest, ignoreReports, stop);
    } catch (...) {
        JsonReport::writeToStandardError(describeError(std::current_exception()));
        co_return 1;
    }
    // partial_updates counts only the reports of the uninterrupted prepare, never those of the
    // cancelled one.
    const QByteArray line = "download_and_cached_relaunch_ok interrupted=" + QByteArray(interrupted ? "true" : "false")
        + " partial_updates=" + QByteArray::number(partialUpdates) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
    co_return 0;
}
