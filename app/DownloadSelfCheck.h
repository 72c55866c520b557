#pragma once

#include <QCoro/QCoroTask>

#include <stop_token>

// Downloads only the tokenizer of the active model from the hub into a fresh
// temporary folder — in the interrupted form after cancelling the first
// transfer at its first intermediate progress and resuming it — then prepares
// the folder once more, which must succeed without a transfer. Prints
// "download_and_cached_relaunch_ok interrupted=<bool> partial_updates=<N>"
// and a line feed; on failure the error's description on standard error
// without a line feed, nothing on standard output, status 1.
QCoro::Task<int> runDownloadSelfCheck(bool interrupted, std::stop_token stop);
