/*
 * Answers process questions from /proc: whether a process still exists and which executable it
 * runs, who its parent is, and this process's own id.
 */
#include "platform/linux/ProcessWorkspace.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

std::optional<RunningApplication> ProcessWorkspace::runningApplication(qint64 processId) const
{
    const QString folder = QStringLiteral("/proc/%1").arg(processId);
    // Ids of zero or below are refused before any lookup. The exe link gives the executable path
    // and its file name; when the link cannot be read, both come out empty.
    if (processId <= 0 || !QFileInfo::exists(folder))
        return std::nullopt;
    RunningApplication application;
    application.processId = processId;
    application.executablePath = QFileInfo(folder + "/exe").symLinkTarget();
    application.identifier = QFileInfo(application.executablePath).fileName();
    return application;
}

std::optional<qint64> ProcessWorkspace::parentProcessId(qint64 processId) const
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(processId));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const QByteArray line = stat.readAll();
    // Searching from the end finds the closing parenthesis of the name, even when the name holds
    // one.
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0)
        return std::nullopt;
    // Skipping ") " leaves "state ppid ...", so the parent is the second field. For example, "42
    // (a) b) S 7 ..." leaves "S 7 ...", which gives parent 7.
    const QList<QByteArray> fields = line.mid(nameEnd + 2).split(' ');
    bool ok = false;
    // A short line or an unparsable field leaves ok false, which yields no parent.
    const qint64 parent = fields.size() > 1 ? fields[1].toLongLong(&ok) : 0;
    return ok ? std::optional<qint64>(parent) : std::nullopt;
}

qint64 ProcessWorkspace::ownProcessId() const
{
    return qint64(::getpid());
}
