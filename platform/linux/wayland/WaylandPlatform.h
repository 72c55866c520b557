#pragma once

#include "platform/Platform.h"
#include "platform/SystemClock.h"

#include <memory>

class A11yBusTrust;
class AtspiAccessibility;
class AtspiWorkspace;
class QtClipboard;
class HotkeyService;
class WaylandInputMonitor;
class WaylandKeyboard;
class WaylandWindowSystem;

// The back end of a Wayland session without X11 for Velmora: other
// applications are reached through the accessibility bus alone. Needs a
// QGuiApplication; lives on the main thread and outlives every service that
// holds its Platform.
class WaylandPlatform {
public:
    WaylandPlatform();
    ~WaylandPlatform();
    WaylandPlatform(const WaylandPlatform &) = delete;
    WaylandPlatform &operator=(const WaylandPlatform &) = delete;

    // Whether a compositor accepts clients on $WAYLAND_DISPLAY (a socket
    // name in $XDG_RUNTIME_DIR, or a full path); asked before Qt starts.
    static bool isAvailable();

    Platform platform();

private:
    std::unique_ptr<WaylandKeyboard> m_keyboard;
    std::unique_ptr<AtspiWorkspace> m_workspace;
    std::unique_ptr<AtspiAccessibility> m_accessibility;
    std::unique_ptr<A11yBusTrust> m_trust;
    std::unique_ptr<QtClipboard> m_clipboard;
    // Kept by the compositor for the focused client only.
    PrimarySelection m_primarySelection;
    std::unique_ptr<HotkeyService> m_hotkeys;
    std::unique_ptr<SystemClock> m_clock;
    std::unique_ptr<WaylandInputMonitor> m_inputMonitor;
    std::unique_ptr<WaylandWindowSystem> m_windowSystem;
};
