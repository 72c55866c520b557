#include "tools/test-desktop/ToolOutput.h"

#include <QProcess>

// Returns what the program has printed on standard output within five seconds, decoded as UTF-8,
// whether or not it has finished.
QString toolOutput(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput());
}
