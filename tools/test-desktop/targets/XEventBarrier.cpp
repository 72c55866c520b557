/*
 * Lets the Qt target know when the X server's earlier events have been handled: pass writes a
 * property on its own window and runs a local event loop until the native event filter sees the
 * matching PropertyNotify or a timer ends it. The filter is installed for the object's whole
 * lifetime and lets every event through.
 */
#include "XEventBarrier.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <cstdlib>
#include <cstring>

std::unique_ptr<XEventBarrier> XEventBarrier::onWindow(xcb_window_t window)
{
    // The X11 native interface exists only when the application runs on an X server; elsewhere the
    // caller gets no barrier.
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return nullptr;
    return std::make_unique<XEventBarrier>(x11->connection(), window);
}

XEventBarrier::XEventBarrier(xcb_connection_t *connection, xcb_window_t window)
    : m_connection(connection), m_window(window)
{
    static const char name[] = "_VELMORA_EVENT_BARRIER";
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, std::strlen(name), name), nullptr);
    if (reply) {
        m_atom = reply->atom;
        std::free(reply);
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
}

XEventBarrier::~XEventBarrier()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool XEventBarrier::pass(int timeoutMs)
{
    // Without the atom there is no property change to watch, so the barrier fails at once.
    if (m_atom == XCB_ATOM_NONE)
        return false;
    // Cleared first so a success from an earlier pass is not reported again.
    m_returned = false;
    const quint32 anything = 0;
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, m_atom, XCB_ATOM_CARDINAL, 32, 1, &anything);
    xcb_flush(m_connection);
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    m_loop = &loop;
    loop.exec();
    m_loop = nullptr;
    return m_returned;
}

bool XEventBarrier::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *notify = static_cast<const xcb_property_notify_event_t *>(message);
    if (notify->window == m_window && notify->atom == m_atom) {
        m_returned = true;
        if (m_loop)
            m_loop->quit();
    }
    // Returning false lets Qt handle every event as usual, including the barrier's own.
    return false;
}
