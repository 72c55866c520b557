#pragma once

#include <QString>

#include <optional>

// Why this process has no virtual test desktop to run on (with-test-desktop
// and with-test-wayland start one and say why when they cannot); none when it
// has one.
std::optional<QString> missingTestDesktop();
// The same for the Wayland test desktop of with-test-wayland.
std::optional<QString> missingWaylandTestDesktop();
