/*
 * Checks how download failures are classified: for each kind of error, the test table gives
 * whether it should trigger a restart and which user message it maps to. A second test covers how
 * the received/expected byte fraction is clamped. Each row holds its error as an exception_ptr, so
 * errors of unrelated types share one table.
 */
#include "model/ModelDownloadIssue.h"
#include "model/ModelDownloader.h"
#include "model/TransferError.h"
#include "platform/FileError.h"

#include "DownloadMessages.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Code = TransferError::Code;

// Wraps a TransferError with the given code and placeholder text into an exception_ptr, keeping
// the table rows short.
std::exception_ptr transfer(Code code) { return std::make_exception_ptr(TransferError(code, QStringLiteral("x"))); }


// One table row. restarts is the expected shouldRestart result when its second argument is false;
// message is the exact expected text.
struct Case {
    const char *name;
    std::exception_ptr error;
    bool restarts;  // without new resume data
    QString message;
};

// Only integrity, server, bad server response, too many redirects and secure connection failures
// expect a restart. FileError rows are told apart by errno: ENOSPC and EDQUOT map to diskFull,
// EACCES to other. A plain runtime_error also falls to other.
QList<Case> cases()
{
    return {
        {"integrity", std::make_exception_ptr(ModelDownloadIssue::integrity()), true, DownloadMessages::integrity},
        {"server", std::make_exception_ptr(ModelDownloadIssue::server()), true, DownloadMessages::server},
        {"not connected", transfer(Code::notConnectedToInternet), false, DownloadMessages::offline},
        {"timed out", transfer(Code::timedOut), false, DownloadMessages::stalled},
        {"connection lost", transfer(Code::networkConnectionLost), false, DownloadMessages::stalled},
        {"host not found", transfer(Code::cannotFindHost), false, DownloadMessages::connect},
        {"cannot connect", transfer(Code::cannotConnectToHost), false, DownloadMessages::connect},
        {"dns", transfer(Code::dnsLookupFailed), false, DownloadMessages::connect},
        {"cancelled", transfer(Code::cancelled), false, DownloadMessages::connect},
        {"create file", transfer(Code::cannotCreateFile), false, DownloadMessages::saving},
        {"open file", transfer(Code::cannotOpenFile), false, DownloadMessages::saving},
        {"write file", transfer(Code::cannotWriteToFile), false, DownloadMessages::saving},
        {"close file", transfer(Code::cannotCloseFile), false, DownloadMessages::saving},
        {"remove file", transfer(Code::cannotRemoveFile), false, DownloadMessages::saving},
        {"move file", transfer(Code::cannotMoveFile), false, DownloadMessages::saving},
        {"bad server response", transfer(Code::badServerResponse), true, DownloadMessages::connect},
        {"too many redirects", transfer(Code::httpTooManyRedirects), true, DownloadMessages::connect},
        {"secure connection", transfer(Code::secureConnectionFailed), true, DownloadMessages::connect},
        {"disk full", std::make_exception_ptr(FileError(QStringLiteral("write"), QStringLiteral("f"), ENOSPC)), false, DownloadMessages::diskFull},
        {"quota", std::make_exception_ptr(FileError(QStringLiteral("write"), QStringLiteral("f"), EDQUOT)), false, DownloadMessages::diskFull},
        {"other file error", std::make_exception_ptr(FileError(QStringLiteral("move"), QStringLiteral("f"), EACCES)), false, DownloadMessages::other},
        {"anything else", std::make_exception_ptr(std::runtime_error("x")), false, DownloadMessages::other},
    };
}

TEST(ModelDownloadIssue, RestartRuleAndMessages)
{
    for (const Case &testCase : cases()) {
        // All rows run in one test, so the trace names the failing row in the output.
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(ModelDownloadIssue::shouldRestart(testCase.error, false), testCase.restarts);
        // When the second argument is true, no row may restart, whatever its error kind.
        EXPECT_FALSE(ModelDownloadIssue::shouldRestart(testCase.error, true));
        EXPECT_EQ(ModelDownloadIssue::message(testCase.error), testCase.message);
    }
}

TEST(ModelDownloader, FractionIsClampedAndSafeForEmptyFiles)
{
    // Each tuple is received, expected, fraction. For example, 50/200 gives 0.25. Negative
    // received gives 0, and received above expected clamps to 1. Zero or negative expected gives 0
    // instead of dividing.
    const QList<std::tuple<qint64, qint64, double>> fractions = {
        {50, 200, 0.25}, {0, 200, 0}, {-5, 200, 0}, {500, 200, 1}, {200, 200, 1}, {10, 0, 0}, {10, -3, 0},
    };
    for (const auto &[received, expected, fraction] : fractions)
        EXPECT_DOUBLE_EQ(ModelDownloader::fraction(received, expected), fraction) << received << "/" << expected;
}

} // namespace
