#pragma once

#include <QByteArray>
#include <QString>

#include <xcb/xcb.h>

#include <optional>
#include <vector>

// Qt's own connection to the X server and the root window of its first
// screen, with the few property reads the back end needs. Sharing Qt's
// connection lets native event filters see the events our requests select.
class X11Connection {
public:
    // Qt's connection; requires a QGuiApplication on the xcb platform.
    static X11Connection fromApplication();

    xcb_connection_t *connection() const { return m_connection; }
    xcb_window_t root() const { return m_root; }

    xcb_atom_t atom(const char *name) const;
    // The first 32-bit value of a CARDINAL or WINDOW property.
    std::optional<quint32> cardinalProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const;
    std::vector<quint32> cardinalListProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const;
    QByteArray byteProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const;
    // Adds to, never replaces, the events this client selects on the root.
    void selectRootEvents(quint32 mask) const;
    // Adds XInput 2 raw events to what this client selects on the root for
    // `device` (an id or one of the "all" ids, each a mask of its own) and
    // returns XInput's opcode; none without XInput 2.
    std::optional<quint8> selectRawInputEvents(quint16 device, quint32 mask) const;

private:
    X11Connection(xcb_connection_t *connection, xcb_window_t root) : m_connection(connection), m_root(root) {}

    xcb_connection_t *m_connection;
    xcb_window_t m_root;
};
