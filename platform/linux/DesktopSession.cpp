/*
 * Probes X11 and Wayland separately; Wayland decides the session, and an X server that also
 * answers makes it waylandWithXWayland.
 */
#include "platform/linux/DesktopSession.h"

#include "platform/linux/wayland/WaylandPlatform.h"
#include "platform/linux/x11/X11Platform.h"

DesktopSession detectDesktopSession()
{
    const bool x11 = X11Platform::isAvailable();
    if (WaylandPlatform::isAvailable())
        return x11 ? DesktopSession::waylandWithXWayland : DesktopSession::wayland;
    return x11 ? DesktopSession::x11 : DesktopSession::none;
}
