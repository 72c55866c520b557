/*
 * Builds the Wayland back end's services and hands them out as one Platform of references. The
 * accessibility object takes the workspace, so the workspace must exist before it. The references
 * in a Platform stay valid only as long as this object owns the pointers.
 */
#include "platform/linux/AtspiAccessibility.h"

#include "platform/linux/A11yBusTrust.h"
#include "platform/linux/AtspiWorkspace.h"
#include "platform/linux/QtClipboard.h"
#include "platform/linux/WaylandHotkeyService.h"
#include "platform/linux/WaylandInputMonitor.h"
#include "platform/linux/WaylandKeyboard.h"
#include "platform/linux/WaylandPlatform.h"
#include "platform/linux/WaylandWindowSystem.h"

WaylandPlatform::WaylandPlatform()
{
    m_keyboard = std::make_unique<WaylandKeyboard>();
    m_workspace = std::make_unique<AtspiWorkspace>();
    m_accessibility = std::make_unique<AtspiAccessibility>(*m_workspace);
    // Reading and editing through accessibility needs no synthetic input.
    m_trust = std::make_unique<A11yBusTrust>(nullptr);
    m_clipboard = std::make_unique<QtClipboard>();
    m_hotkeys = std::make_unique<WaylandHotkeyService>();
    m_clock = std::make_unique<SystemClock>();
    m_inputMonitor = std::make_unique<WaylandInputMonitor>();
    m_windowSystem = std::make_unique<WaylandWindowSystem>();
}

WaylandPlatform::~WaylandPlatform() = default;

Platform WaylandPlatform::platform()
{
    // Every pointer is set in the constructor, so none of the nine dereferences sees null.
    return Platform{*m_accessibility, *m_trust, *m_keyboard,     *m_clipboard,   *m_workspace,
                    *m_hotkeys,       *m_clock, *m_inputMonitor, *m_windowSystem};
}
