#pragma once

#include <QByteArray>
#include <QString>

// Opening what is not a regular file can block for ever (a FIFO nobody
// writes to, a terminal) or never end (a device). These open without
// blocking and refuse anything but a regular file; a symbolic link to a
// regular file counts as one.
namespace RegularFile {

// A read-only descriptor of the regular file at `path`, or -1 with errno set
// (EINVAL when it is something else).
int open(const QString &path);

// The whole file. Throws FileError: ENOENT when nothing is there, EINVAL
// when it is not a regular file, or the error of the failed read.
QByteArray read(const QString &path);

} // namespace RegularFile
