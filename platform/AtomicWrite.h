#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// Replaces the file at `path` with `bytes`: the complete new contents reach
// the disk under a temporary name first and then take the file's place, so
// a crash or a full disk leaves the old file or the new one, never a part.
// A symbolic link at `path` stays: the file it leads to is replaced, in its
// own folder (dotfile setups link files into place). An existing file keeps
// its permissions; a new one gets `permissions`. Throws FileError.
void writeAtomically(const QString &path, const QByteArray &bytes, mode_t permissions = 0644);

// The temporary files that writes to `path` left behind when the process
// was killed during one, older than a minute (younger ones may belong to a
// write still running in another process). Removed, ignoring errors.
void removeStaleTemporaries(const QString &path);
