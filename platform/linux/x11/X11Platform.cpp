/*
 * Builds the X11 back end's services over one shared X connection and lends them by reference as a
 * Platform value. Construction order matters where a service takes another: the workspace exists
 * before the accessibility layer that reads it, and the keyboard exists before the trust check and
 * the hot-key service that hold it.
 */
#include "platform/linux/atspi/AtspiAccessibility.h"

#include "platform/linux/atspi/A11yBusTrust.h"
#include "platform/linux/x11/X11Platform.h"
#include "platform/linux/x11/X11Clipboard.h"
#include "platform/linux/x11/X11HotkeyService.h"
#include "platform/linux/x11/X11PrimarySelection.h"
#include "platform/linux/x11/X11WindowSystem.h"
#include "platform/linux/x11/X11Workspace.h"
#include "platform/linux/x11/XInputGlobalMonitor.h"
#include "platform/linux/x11/XTestKeyboard.h"

#include <xcb/xcb.h>

bool X11Platform::isAvailable()
{
    // xcb returns a connection object even when it fails, so the error check decides, and the
    // connection is closed either way.
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const bool connected = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return connected;
}

X11Platform::X11Platform()
{
    // Taken from the running Qt application, so Qt's xcb platform must already be up; each service
    // gets a copy of this handle.
    const X11Connection x11 = X11Connection::fromApplication();
    m_keyboard = std::make_unique<XTestKeyboard>(x11);
    m_workspace = std::make_unique<X11Workspace>(x11);
    m_accessibility = std::make_unique<AtspiAccessibility>(*m_workspace, AtspiAccessibility::Positions::screen);
    m_trust = std::make_unique<A11yBusTrust>(m_keyboard.get());
    m_clipboard = std::make_unique<X11Clipboard>(x11);
    m_primarySelection = std::make_unique<X11PrimarySelection>(x11);
    m_hotkeys = std::make_unique<X11HotkeyService>(x11, *m_keyboard);
    m_clock = std::make_unique<SystemClock>();
    m_inputMonitor = std::make_unique<XInputGlobalMonitor>(x11);
    m_windowSystem = std::make_unique<X11WindowSystem>(x11);
}

// Defaulted here, where the service types are complete, because the header only forward-declares
// them.
X11Platform::~X11Platform() = default;

Platform X11Platform::platform()
{
    // The normal path uses the system clock owned here.
    return platform(*m_clock);
}

Platform X11Platform::platform(Clock &clock)
{
    return Platform{*m_accessibility, *m_trust, *m_keyboard,      *m_clipboard,     *m_primarySelection,
                    *m_workspace,     *m_hotkeys, clock,          *m_inputMonitor, *m_windowSystem};
}
