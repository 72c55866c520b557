#include "platform/linux/x11/X11Connection.h"
#include "tests/desktop/DesktopTest.h"

#include <xcb/xinput.h>

#include <cstdlib>
#include <memory>

namespace {

using X11ConnectionDesktopTest = DesktopTest;

// The first word of what this client selects on the root for `device`.
quint32 selectedRawEvents(const X11Connection &x11, quint16 device)
{
    const std::unique_ptr<xcb_input_xi_get_selected_events_reply_t, decltype(&std::free)> selected(
        xcb_input_xi_get_selected_events_reply(x11.connection(),
                                               xcb_input_xi_get_selected_events(x11.connection(), x11.root()), nullptr),
        &std::free);
    if (!selected)
        return 0;
    for (xcb_input_event_mask_iterator_t entry = xcb_input_xi_get_selected_events_masks_iterator(selected.get());
         entry.rem; xcb_input_event_mask_next(&entry)) {
        if (entry.data->deviceid == device && entry.data->mask_len > 0)
            return xcb_input_event_mask_mask(entry.data)[0];
    }
    return 0;
}

// The hot keys, the outside-click monitor and Qt each select on the root; a
// selection must not take away another's events.
TEST_F(X11ConnectionDesktopTest, RawInputSelectionsAddToWhatTheDeviceHadSelected)
{
    const X11Connection x11 = X11Connection::fromApplication();
    for (const quint16 device : {quint16(XCB_INPUT_DEVICE_ALL_MASTER), quint16(XCB_INPUT_DEVICE_ALL)}) {
        SCOPED_TRACE(device);
        const quint32 before = selectedRawEvents(x11, device);
        ASSERT_TRUE(x11.selectRawInputEvents(device, XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS));
        ASSERT_TRUE(x11.selectRawInputEvents(device, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE));
        EXPECT_EQ(selectedRawEvents(x11, device),
                  before | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE);
    }
}

} // namespace
