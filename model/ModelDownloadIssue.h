#pragma once

#include <QString>

#include <exception>

// The download's own two failures, the rule that decides whether a failed
// resumption starts over from the first byte, and the user message of any
// download error.
class ModelDownloadIssue : public std::exception {
public:
    enum class Kind {
        server,     // the server answered without a usable file
        integrity,  // the downloaded file failed verification
    };

    static ModelDownloadIssue server() { return ModelDownloadIssue(Kind::server); }
    static ModelDownloadIssue integrity() { return ModelDownloadIssue(Kind::integrity); }

    Kind kind() const { return m_kind; }
    const char *what() const noexcept override;

    static bool shouldRestart(const std::exception_ptr &error, bool hasNewResumeData);
    static QString message(const std::exception_ptr &error);

private:
    explicit ModelDownloadIssue(Kind kind) : m_kind(kind) {}
    Kind m_kind;
};
