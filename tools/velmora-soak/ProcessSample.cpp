/*
 * Takes one reading of a process: resident memory and threads from /proc/<pid>/status, open
 * descriptors from the entries of /proc/<pid>/fd, and X connections from xClientsOf. If status
 * cannot be read or lacks either field, the whole sample is none, which the soak loop takes as the
 * process being gone.
 */
#include "ProcessSample.h"

#include "XClientCount.h"

#include <QDir>
#include <QFile>

namespace {

// A field of /proc/<pid>/status, such as "VmRSS" (in kB) or "Threads".
std::optional<qint64> statusField(qint64 processId, const QByteArray &name)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(processId));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // Matching "name:" keeps a longer field that starts with the same letters from matching;
        // the first word after the colon is taken, e.g. "VmRSS:   51200 kB" gives 51200.
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return std::nullopt;
}

} // namespace

std::optional<ProcessSample> ProcessSample::of(qint64 processId)
{
    const std::optional<qint64> residentKiB = statusField(processId, "VmRSS");
    const std::optional<qint64> threads = statusField(processId, "Threads");
    if (!residentKiB || !threads)
        return std::nullopt;
    ProcessSample sample;
    // kB to MiB: 51200 gives 50.0.
    sample.residentMiB = double(*residentKiB) / 1024;
    sample.threads = int(*threads);
    sample.openFiles = int(QDir(QStringLiteral("/proc/%1/fd").arg(processId)).entryList(QDir::System).size());
    // May be -1 when the X server cannot tell, unlike the other fields.
    sample.xClients = xClientsOf(processId);
    return sample;
}
