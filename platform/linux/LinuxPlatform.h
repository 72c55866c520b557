#pragma once

#include "platform/Platform.h"
#include "platform/linux/DesktopSession.h"

#include <memory>

class WaylandPlatform;
class X11Platform;

// The back end that works in the session: the X11 one on an X11 desktop, the
// Wayland one on a Wayland desktop with or without XWayland. Needs a
// QGuiApplication, on the xcb platform for an X11 session (without one, as
// without any session, construction throws); lives on the main thread and
// outlives every service that holds its Platform.
class LinuxPlatform {
public:
    explicit LinuxPlatform(DesktopSession session = detectDesktopSession());
    ~LinuxPlatform();
    LinuxPlatform(const LinuxPlatform &) = delete;
    LinuxPlatform &operator=(const LinuxPlatform &) = delete;

    Platform platform();

private:
    std::unique_ptr<X11Platform> m_x11;
    std::unique_ptr<WaylandPlatform> m_wayland;
};
