/*
 * Lists velmora's windows by running xwininfo over the whole window tree and turning each line
 * whose class is velmora's into a window id and an on-screen rectangle.
 */
#include "tools/test-desktop/VelmoraWindows.h"

#include "tools/test-desktop/ToolOutput.h"

#include <QRegularExpression>

QList<VelmoraWindow> velmoraWindows()
{
    // A line like:  0x600007 "Velmora": ("velmora" "Velmora")  22x22+0+0  +1257+1
    static const QRegularExpression windowLine(QStringLiteral(
        "(0x[0-9a-f]+) .*\\(\"velmora\" \"Velmora\"\\)\\s+(\\d+)x(\\d+)\\+\\S+\\s+\\+(-?\\d+)\\+(-?\\d+)"));
    QList<VelmoraWindow> windows;
    const QString tree = toolOutput(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    for (const QString &line : tree.split(u'\n')) {
        const QRegularExpressionMatch match = windowLine.match(line);
        // Captures one to five are the id, width, height and absolute x and y, so the sample line
        // gives QRect(1257, 1, 22, 22); lines of other classes do not match and are skipped.
        if (match.hasMatch())
            windows.append({match.captured(1), QRect(match.captured(4).toInt(), match.captured(5).toInt(),
                                                     match.captured(2).toInt(), match.captured(3).toInt())});
    }
    return windows;
}
