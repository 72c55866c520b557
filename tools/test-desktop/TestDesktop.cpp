/*
 * Decides whether tests can run: a non-empty reason in VELMORA_TEST_DESKTOP_MISSING wins, and
 * otherwise the desktop is missing only when neither DISPLAY nor WAYLAND_DISPLAY is set. The
 * Wayland check first applies that one and then also requires WAYLAND_DISPLAY.
 */
#include "tools/test-desktop/TestDesktop.h"

std::optional<QString> missingTestDesktop()
{
    const QString reason = qEnvironmentVariable("VELMORA_TEST_DESKTOP_MISSING");
    if (!reason.isEmpty())
        return "no test desktop: " + reason;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return QStringLiteral("no test desktop: run through tools/test-desktop/with-test-desktop");
    return std::nullopt;
}

std::optional<QString> missingWaylandTestDesktop()
{
    if (auto reason = missingTestDesktop())
        return reason;
    // An X-only desktop, with DISPLAY set and WAYLAND_DISPLAY empty, gets the with-test-wayland
    // hint.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return QStringLiteral("no test desktop: run through tools/test-desktop/with-test-wayland");
    return std::nullopt;
}
