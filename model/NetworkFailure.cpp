/*
 * Turns the Qt network error of a finished reply into a TransferError code the download
 * understands, keeping Qt's error string as the detail. Qt errors that are not listed, HTTP status
 * errors among them, become unknown. A failure to connect to or find a host that is not loopback
 * is told as being offline when no network interface holds a usable address.
 */
#include "model/NetworkFailure.h"

#include "model/ModelHub.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QNetworkReply>

namespace {

// With no interface up but loopback, a failed connection means the machine
// is offline, which the user is told in its own words.
bool machineIsOffline()
{
    // Loopback interfaces and those that are down or not running are skipped. The first remaining
    // address that is not link-local means the machine has a network. With no such interface at
    // all, even with no interfaces, the answer is true.
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        if (flags.testFlag(QNetworkInterface::IsLoopBack) || !flags.testFlag(QNetworkInterface::IsUp)
            || !flags.testFlag(QNetworkInterface::IsRunning))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            // Link-local addresses (169.254.x.x, fe80::) appear without any network, so an
            // interface holding only these still counts as offline.
            if (!entry.ip().isLinkLocal())
                return false;
        }
    }
    return true;
}

} // namespace

TransferError networkFailure(const QNetworkReply &reply)
{
    using Code = TransferError::Code;
    Code code = Code::unknown;
    switch (reply.error()) {
    // A refused or closed proxy counts as a host that cannot be connected to, since the proxy is
    // the host the request reached.
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::UnknownProxyError:
        code = Code::cannotConnectToHost;
        break;
    case QNetworkReply::RemoteHostClosedError:
        code = Code::networkConnectionLost;
        break;
    case QNetworkReply::HostNotFoundError:
        code = Code::cannotFindHost;
        break;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        code = Code::timedOut;
        break;
    case QNetworkReply::OperationCanceledError:
        code = Code::cancelled;
        break;
    case QNetworkReply::SslHandshakeFailedError:
        code = Code::secureConnectionFailed;
        break;
    // These say the network itself is unavailable, not that one host failed.
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        code = Code::notConnectedToInternet;
        break;
    case QNetworkReply::TooManyRedirectsError:
        code = Code::httpTooManyRedirects;
        break;
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolUnknownError:
        code = Code::badServerResponse;
        break;
    // Everything else, HTTP status errors included, keeps Code::unknown.
    default:
        break;
    }
    // Only connection and lookup failures are reconsidered. The loopback test comes first, so a
    // local host that refuses is reported as refusing, and the interface scan runs only when it
    // can change the answer.
    const bool reachingOut = code == Code::cannotConnectToHost || code == Code::cannotFindHost;
    if (reachingOut && !ModelHub::isLoopbackHost(reply.url().host()) && machineIsOffline())
        code = Code::notConnectedToInternet;
    // The detail is Qt's errorString, whatever the code became.
    return TransferError(code, reply.errorString());
}
