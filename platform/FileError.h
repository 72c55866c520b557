#pragma once

#include <QString>

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>

// A failed file-system operation, with the system's error number so callers
// can tell a full disk from other failures.
class FileError : public std::exception {
public:
    FileError(QString operation, QString path, int errorNumber)
        : m_operation(std::move(operation)), m_path(std::move(path)), m_errorNumber(errorNumber),
          m_text((m_operation + QStringLiteral(" \"") + m_path + QStringLiteral("\": ")).toStdString()
                 + std::strerror(errorNumber))
    {
    }

    const QString &operation() const { return m_operation; }
    const QString &path() const { return m_path; }
    int errorNumber() const { return m_errorNumber; }
    bool isDiskFull() const { return m_errorNumber == ENOSPC || m_errorNumber == EDQUOT; }
    const char *what() const noexcept override { return m_text.c_str(); }

private:
    QString m_operation;
    QString m_path;
    int m_errorNumber;
    std::string m_text;
};
