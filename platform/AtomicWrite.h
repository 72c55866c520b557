#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// Replaces the file at `path` with `bytes`: the complete new contents reach
// the disk under a temporary name first and then take the file's place, so
// a crash or a full disk leaves the old file or the new one, never a part.
// The new file has the given permissions. Throws FileError.
void writeAtomically(const QString &path, const QByteArray &bytes, mode_t permissions = 0644);
