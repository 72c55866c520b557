/*
 * Limits pointer input to one rectangle of a window. On an X11 connection it uses the SHAPE
 * extension's input region; otherwise it uses the window mask.
 */
#include "platform/linux/WindowInputRegion.h"

#include <QGuiApplication>
#include <QRegion>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

void setWindowInputRegion(QWindow &window, QRect region)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) {
        // Qt's Wayland windows turn their mask into the input region only.
        window.setMask(QRegion(region));
        return;
    }
    xcb_connection_t *connection = x11->connection();
    const xcb_query_extension_reply_t *shape = xcb_get_extension_data(connection, &xcb_shape_id);
    if (!shape || !shape->present)
        return; // the whole window keeps taking input
    // Coordinates are relative to the window and narrowed to X11's 16-bit fields. With SET, the
    // single rectangle replaces the whole input region.
    const xcb_rectangle_t rectangle{int16_t(region.x()), int16_t(region.y()), uint16_t(region.width()),
                                    uint16_t(region.height())};
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                         xcb_window_t(window.winId()), 0, 0, 1, &rectangle);
    // Flushing sends the request now, rather than waiting for the next request to this connection.
    xcb_flush(connection);
}
