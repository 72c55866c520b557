/*
 * Picks one back end from the desktop session, Wayland for a Wayland session with or without
 * XWayland and X11 otherwise, so exactly one of the two pointers is ever set.
 */
#include "platform/linux/LinuxPlatform.h"

#include "platform/linux/wayland/WaylandPlatform.h"
#include "platform/linux/x11/X11Platform.h"

LinuxPlatform::LinuxPlatform(DesktopSession session)
{
    if (session == DesktopSession::wayland || session == DesktopSession::waylandWithXWayland)
        m_wayland = std::make_unique<WaylandPlatform>();
    else
        m_x11 = std::make_unique<X11Platform>();
}

LinuxPlatform::~LinuxPlatform() = default;

Platform LinuxPlatform::platform()
{
    // An empty X11 pointer means the Wayland one was made, so the Wayland pointer is read only
    // then.
    return m_x11 ? m_x11->platform() : m_wayland->platform();
}
