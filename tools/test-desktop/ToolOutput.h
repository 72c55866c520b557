#pragma once

#include <QString>
#include <QStringList>

// What a desktop tool (xwininfo, wl-paste, …) prints on standard output,
// waiting at most five seconds for it to end.
QString toolOutput(const QString &program, const QStringList &arguments);
