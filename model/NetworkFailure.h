#pragma once

#include "model/TransferError.h"

class QNetworkReply;

// The transfer error of a reply that Qt ended with a network error, in the
// codes the download distinguishes; a host that cannot be reached while the
// machine has no network is told as being offline.
TransferError networkFailure(const QNetworkReply &reply);
