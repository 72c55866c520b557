#pragma once

#include <QAbstractNativeEventFilter>

class QEventLoop;

#include <xcb/xcb.h>

#include <memory>

// Qt reads X events on a thread of its own, so a round trip to the server
// does not tell that the events sent before it have been handled: the word
// of a new clipboard owner may still be on its way, and Qt would answer from
// the old owner's formats. A property change on one of our own windows comes
// back as an event behind everything the server sent before it; once that
// event has been handled, so have they.
class XEventBarrier final : public QAbstractNativeEventFilter {
public:
    // None when the application does not run on an X server.
    static std::unique_ptr<XEventBarrier> onWindow(xcb_window_t window);
    XEventBarrier(xcb_connection_t *connection, xcb_window_t window);
    ~XEventBarrier() override;

    // Returns once every event the server sent before this call has been
    // handled (false when that took longer than `timeoutMs`).
    bool pass(int timeoutMs = 5000);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_window;
    xcb_atom_t m_atom = XCB_ATOM_NONE;
    bool m_returned = false;
    QEventLoop *m_loop = nullptr;
};
