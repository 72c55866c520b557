#pragma once

#include <QByteArray>

#include <xcb/xcb.h>

// The X event of `type` among those Qt's xcb platform hands a native event
// filter; null for any other event.
template <typename Event>
Event *xcbEventOf(const QByteArray &eventType, void *message, quint8 type)
{
    if (eventType != "xcb_generic_event_t")
        return nullptr;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    return (event->response_type & 0x7f) == type ? reinterpret_cast<Event *>(event) : nullptr;
}
