#pragma once

#include <QString>

#include <optional>

// Why this process has no virtual test desktop to run on (with-test-desktop
// starts one and says why when it cannot); none when it has one.
std::optional<QString> missingTestDesktop();
