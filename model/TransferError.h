/*
 * Declares TransferError, an exception that carries a classification code, Qt's detail text and a
 * message made once from both. what() points into the stored message, so the text stays valid as
 * long as the exception does.
 */
#pragma once

#include <QString>

#include <exception>
#include <string>

// A failed HTTP transfer, classified by the codes the download's restart
// rule and user messages distinguish.
class TransferError : public std::exception {
public:
    // codeName spells each enumerator as its own identifier, so a new enumerator needs a case
    // there.
    enum class Code {
        timedOut,
        networkConnectionLost,
        notConnectedToInternet,
        cannotFindHost,
        cannotConnectToHost,
        dnsLookupFailed,
        cancelled,
        cannotCreateFile,
        cannotOpenFile,
        cannotWriteToFile,
        cannotCloseFile,
        cannotRemoveFile,
        cannotMoveFile,
        badServerResponse,
        secureConnectionFailed,
        httpTooManyRedirects,
        unknown,
    };

    TransferError(Code code, QString detail);

    Code code() const { return m_code; }
    const QString &detail() const { return m_detail; }

    const char *what() const noexcept override { return m_text.c_str(); }
    static const char *codeName(Code code);

private:
    Code m_code;
    QString m_detail;
    std::string m_text;
};
