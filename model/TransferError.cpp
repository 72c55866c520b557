/*
 * Builds the exception's message once, at construction, as "transfer failed (<code name>):
 * <detail>". For example, Code::timedOut with the detail "Operation timed out" gives "transfer
 * failed (timedOut): Operation timed out".
 */
#include "TransferError.h"

TransferError::TransferError(Code code, QString detail)
    : m_code(code), m_detail(std::move(detail)),
      m_text(std::string("transfer failed (") + codeName(code) + "): " + m_detail.toStdString())
{
}

const char *TransferError::codeName(Code code)
{
    switch (code) {
    case Code::timedOut: return "timedOut";
    case Code::networkConnectionLost: return "networkConnectionLost";
    case Code::notConnectedToInternet: return "notConnectedToInternet";
    case Code::cannotFindHost: return "cannotFindHost";
    case Code::cannotConnectToHost: return "cannotConnectToHost";
    case Code::dnsLookupFailed: return "dnsLookupFailed";
    case Code::cancelled: return "cancelled";
    case Code::cannotCreateFile: return "cannotCreateFile";
    case Code::cannotOpenFile: return "cannotOpenFile";
    case Code::cannotWriteToFile: return "cannotWriteToFile";
    case Code::cannotCloseFile: return "cannotCloseFile";
    case Code::cannotRemoveFile: return "cannotRemoveFile";
    case Code::cannotMoveFile: return "cannotMoveFile";
    case Code::badServerResponse: return "badServerResponse";
    case Code::secureConnectionFailed: return "secureConnectionFailed";
    case Code::httpTooManyRedirects: return "httpTooManyRedirects";
    case Code::unknown: return "unknown";
    }
    // Reached only for a value outside the enumeration, since the switch has a case for every
    // enumerator.
    return "unknown";
}
