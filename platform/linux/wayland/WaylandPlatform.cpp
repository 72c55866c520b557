/*
 * Probes the compositor socket before Qt starts, then builds the Wayland back end. Other
 * applications are read and edited only through AT-SPI. Hot keys go through the desktop portal
 * when it opens a session, and through a service that refuses every combination when it does not.
 * Keyboard, input monitor and window system are fixed implementations that report nothing about
 * other clients. The workspace is built before the accessibility object that takes it by
 * reference. platform() gathers references to the objects owned here.
 */
#include "platform/linux/atspi/AtspiAccessibility.h"

#include "platform/linux/atspi/A11yBusTrust.h"
#include "platform/linux/atspi/AtspiWorkspace.h"
#include "platform/linux/QtClipboard.h"
#include "platform/linux/wayland/PortalHotkeyService.h"
#include "platform/linux/wayland/WaylandHotkeyService.h"
#include "platform/linux/wayland/WaylandInputMonitor.h"
#include "platform/linux/wayland/WaylandKeyboard.h"
#include "platform/linux/wayland/WaylandPlatform.h"
#include "platform/linux/wayland/WaylandWindowSystem.h"

#include <QByteArray>
#include <QDBusConnection>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The bus may have to start the portal and its back end first.
constexpr int portalTimeoutMs = 5000;

} // namespace

bool WaylandPlatform::isAvailable()
{
    const QByteArray display = qgetenv("WAYLAND_DISPLAY");
    if (display.isEmpty())
        return false;
    // A relative name is taken as a socket in XDG_RUNTIME_DIR: "wayland-0" with "/run/user/1000"
    // gives "/run/user/1000/wayland-0". An absolute value is used as it stands.
    const QByteArray path = display.startsWith('/') ? display : qgetenv("XDG_RUNTIME_DIR") + '/' + display;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must keep a terminating zero, which the zeroed address supplies. A path that would
    // fill it is refused rather than cut short.
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // A real connect is the test: a leftover socket file with no compositor listening refuses the
    // connection. The socket is closed right after either way.
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    const bool connected = ::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(socket);
    return connected;
}

WaylandPlatform::WaylandPlatform()
{
    m_keyboard = std::make_unique<WaylandKeyboard>();
    m_workspace = std::make_unique<AtspiWorkspace>();
    m_accessibility = std::make_unique<AtspiAccessibility>(*m_workspace,
                                                           AtspiAccessibility::Positions::windowRelative);
    // The compositor gives Velmora's popup the focus when it appears, so the
    // field the user works in is learned while its window is still active.
    m_workspace->setActiveWindowObserver([accessibility = m_accessibility.get()](const AccessiblePtr &window,
                                                                                 qint64 processId) {
        accessibility->learnFocusIn(window, processId);
    });
    // Reading and editing through accessibility needs no synthetic input.
    m_trust = std::make_unique<A11yBusTrust>(nullptr);
    m_clipboard = std::make_unique<QtClipboard>();
    // This may block for up to portalTimeoutMs. When open() gives nothing, the refusing service
    // takes its place, so m_hotkeys is never empty.
    m_hotkeys = PortalHotkeyService::open(QDBusConnection::sessionBus(), portalTimeoutMs);
    if (!m_hotkeys)
        m_hotkeys = std::make_unique<WaylandHotkeyService>();
    m_clock = std::make_unique<SystemClock>();
    m_inputMonitor = std::make_unique<WaylandInputMonitor>();
    m_windowSystem = std::make_unique<WaylandWindowSystem>();
}

// Defined here, where the forward-declared types are complete, so their unique_ptrs can be
// destroyed.
WaylandPlatform::~WaylandPlatform() = default;

Platform WaylandPlatform::platform()
{
    return Platform{*m_accessibility, *m_trust,   *m_keyboard, *m_clipboard,    m_primarySelection,
                    *m_workspace,     *m_hotkeys, *m_clock,    *m_inputMonitor, *m_windowSystem};
}
