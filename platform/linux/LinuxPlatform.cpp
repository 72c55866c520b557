#include "platform/linux/AtspiAccessibility.h"

#include "platform/linux/A11yBusTrust.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/QtClipboard.h"
#include "platform/linux/X11HotkeyService.h"
#include "platform/linux/X11WindowSystem.h"
#include "platform/linux/X11Workspace.h"
#include "platform/linux/XInputGlobalMonitor.h"
#include "platform/linux/XTestKeyboard.h"

LinuxPlatform::LinuxPlatform()
{
    const X11Connection x11 = X11Connection::fromApplication();
    m_keyboard = std::make_unique<XTestKeyboard>(x11);
    m_workspace = std::make_unique<X11Workspace>(x11);
    m_accessibility = std::make_unique<AtspiAccessibility>(*m_workspace);
    m_trust = std::make_unique<A11yBusTrust>(m_keyboard.get());
    m_clipboard = std::make_unique<QtClipboard>();
    m_hotkeys = std::make_unique<X11HotkeyService>(x11, *m_keyboard);
    m_clock = std::make_unique<SystemClock>();
    m_inputMonitor = std::make_unique<XInputGlobalMonitor>(x11);
    m_windowSystem = std::make_unique<X11WindowSystem>(x11);
}

LinuxPlatform::~LinuxPlatform() = default;

Platform LinuxPlatform::platform()
{
    return platform(*m_clock);
}

Platform LinuxPlatform::platform(Clock &clock)
{
    return Platform{*m_accessibility, *m_trust, *m_keyboard, *m_clipboard,   *m_workspace,
                    *m_hotkeys,       clock,    *m_inputMonitor, *m_windowSystem};
}
