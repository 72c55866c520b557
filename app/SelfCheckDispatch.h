#pragma once

#include "app/SelfCheck.h"

#include <QStringList>

#include <optional>

// The self-check the process arguments ask for, or none for the normal
// launch. A flag counts only as an exact, case-sensitive whole argument; the
// flags are tested in a fixed order and the first match wins.
std::optional<SelfCheck> selfCheckFor(const QStringList &arguments);
