/*
 * Reads this process's own accessible tree by running the tree-printing program on this process's
 * id and decoding the JSON that it prints.
 */
#include "OwnAccessibleTree.h"

#include "WaitUntil.h"

#include <QCoreApplication>
#include <QProcess>

namespace AccessibleTree {

std::optional<std::vector<Node>> ownShowing()
{
    QProcess reader;
    reader.start(QStringLiteral(VELMORA_PRINT_ACCESSIBLE_TREE), {QString::number(QCoreApplication::applicationPid())});
    if (!reader.waitForStarted(5000))
        return std::nullopt;
    // Waits up to 30 s; a reader still running after that is killed and reaped, and the result is
    // empty.
    if (!waitUntil([&] { return reader.state() == QProcess::NotRunning; }, 30000)) {
        reader.kill();
        reader.waitForFinished();
        return std::nullopt;
    }
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0)
        return std::nullopt;
    return fromJson(reader.readAllStandardOutput());
}

} // namespace AccessibleTree
