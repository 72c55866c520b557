#include "platform/linux/x11/X11Clipboard.h"

#include "platform/linux/x11/XcbEvent.h"

#include <QCoreApplication>

X11Clipboard::X11Clipboard(const X11Connection &x11)
    : m_clipboard(x11.atom("CLIPBOARD")), m_targets(x11.atom("TARGETS")), m_timestamp(x11.atom("TIMESTAMP"))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11Clipboard::~X11Clipboard()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11Clipboard::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // Qt answers the request right after the filters have seen it.
    const auto *request = xcbEventOf<xcb_selection_request_event_t>(eventType, message, XCB_SELECTION_REQUEST);
    if (request && request->selection == m_clipboard && request->target != m_targets &&
        request->target != m_timestamp)
        ++m_deliveries;
    return false;
}
