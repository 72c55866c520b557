#pragma once

#include <QString>

// The reverse-DNS name Velmora goes by: its session-bus name, desktop entry
// and icon.
inline const QString applicationId = QStringLiteral("local.dovrin.velmora");
