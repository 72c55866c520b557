#pragma once

#include "platform/Platform.h"
#include "platform/SystemClock.h"

#include <memory>

class A11yBusTrust;
class AtspiAccessibility;
class X11Clipboard;
class X11HotkeyService;
class X11PrimarySelection;
class X11WindowSystem;
class X11Workspace;
class XInputGlobalMonitor;
class XTestKeyboard;

// The X11 desktop back end: owns every part and hands them out as one
// Platform. Needs a QGuiApplication on the xcb platform; lives on the main
// thread and outlives every service that holds its Platform.
class X11Platform {
public:
    X11Platform();
    ~X11Platform();
    X11Platform(const X11Platform &) = delete;
    X11Platform &operator=(const X11Platform &) = delete;

    // Whether an X server answers on $DISPLAY; asked before Qt starts.
    static bool isAvailable();

    Platform platform();

    // Only for the desktop tests: the real back ends with a clock of their choice.
    Platform platform(Clock &clock);

private:
    std::unique_ptr<XTestKeyboard> m_keyboard;
    std::unique_ptr<X11Workspace> m_workspace;
    std::unique_ptr<AtspiAccessibility> m_accessibility;
    std::unique_ptr<A11yBusTrust> m_trust;
    std::unique_ptr<X11Clipboard> m_clipboard;
    std::unique_ptr<X11PrimarySelection> m_primarySelection;
    std::unique_ptr<X11HotkeyService> m_hotkeys;
    std::unique_ptr<SystemClock> m_clock;
    std::unique_ptr<XInputGlobalMonitor> m_inputMonitor;
    std::unique_ptr<X11WindowSystem> m_windowSystem;
};
