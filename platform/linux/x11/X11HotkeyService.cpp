#include "platform/linux/x11/X11HotkeyService.h"

#include "platform/linux/x11/X11Keymap.h"
#include "platform/linux/x11/XTestKeyboard.h"
#include "platform/linux/x11/XcbEvent.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <xcb/xinput.h>

#include <cstdlib>

namespace {

constexpr quint16 exactModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

quint16 x11Modifiers(Qt::KeyboardModifiers modifiers)
{
    quint16 mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

} // namespace

X11HotkeyService::X11HotkeyService(X11Connection x11, XTestKeyboard &keyboard)
    : m_x11(x11),
      m_keyboard(keyboard),
      // Every device: while a combination's grab holds the keyboard, only the
      // physical devices' raw events still come.
      m_inputOpcode(x11.selectRawInputEvents(XCB_INPUT_DEVICE_ALL, XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11HotkeyService::~X11HotkeyService()
{
    for (const auto &[id, grab] : m_grabs)
        ungrab(grab);
    xcb_flush(m_x11.connection());
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11HotkeyService::registerHotkey(int id, const HotkeyPurpose &, QChar key, Qt::KeyboardModifiers modifiers)
{
    unregisterHotkey(id);
    const std::optional<X11Keymap> keymap = X11Keymap::load(m_x11);
    const auto keycode = keymap ? keymap->usLayoutKeycode(key) : std::nullopt;
    if (!keycode)
        return false;
    Grab grab{*keycode, x11Modifiers(modifiers), {}};
    // The press must count whatever state Caps Lock and Num Lock are in.
    const quint16 numLock = keymap->numLockMask();
    std::vector<quint16> variants{0, XCB_MOD_MASK_LOCK};
    if (numLock != 0) {
        variants.push_back(numLock);
        variants.push_back(quint16(numLock | XCB_MOD_MASK_LOCK));
    }
    xcb_connection_t *connection = m_x11.connection();
    bool refused = false;
    for (quint16 variant : variants) {
        const xcb_void_cookie_t cookie =
            xcb_grab_key_checked(connection, 1, m_x11.root(), quint16(grab.modifiers | variant), grab.keycode,
                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t *error = xcb_request_check(connection, cookie)) {
            std::free(error);
            refused = true;
            break;
        }
        grab.lockVariants.push_back(variant);
    }
    if (refused) {
        ungrab(grab);
        xcb_flush(connection);
        return false;
    }
    m_grabs.emplace(id, grab);
    return true;
}

void X11HotkeyService::ungrab(const Grab &grab)
{
    for (quint16 variant : grab.lockVariants)
        xcb_ungrab_key(m_x11.connection(), grab.keycode, m_x11.root(), quint16(grab.modifiers | variant));
}

void X11HotkeyService::unregisterHotkey(int id)
{
    const auto found = m_grabs.find(id);
    if (found == m_grabs.end())
        return;
    ungrab(found->second);
    xcb_flush(m_x11.connection());
    m_grabs.erase(found);
}

void X11HotkeyService::setPressHandler(std::function<void(int id)> handler)
{
    m_handler = std::move(handler);
}

bool X11HotkeyService::releasesHeldKey(const QByteArray &eventType, void *message) const
{
    auto *generic = xcbEventOf<xcb_ge_generic_event_t>(eventType, message, XCB_GE_GENERIC);
    if (!generic || !m_heldKey || generic->extension != m_inputOpcode || generic->event_type != XCB_INPUT_RAW_KEY_RELEASE)
        return false;
    return reinterpret_cast<const xcb_input_raw_key_release_event_t *>(generic)->detail == *m_heldKey;
}

bool X11HotkeyService::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (releasesHeldKey(eventType, message)) {
        m_heldKey.reset();
        return false;
    }
    auto *press = xcbEventOf<xcb_key_press_event_t>(eventType, message, XCB_KEY_PRESS);
    if (!press || press->event != m_x11.root())
        return false;
    for (const auto &[id, grab] : m_grabs) {
        if (grab.keycode != press->detail || grab.modifiers != (press->state & exactModifiers))
            continue;
        // Qt applications put their menu bar into keyboard mode when Alt is
        // pressed and released alone, which is what they see of Alt+key when
        // the key goes to us, and the copy that follows is then swallowed.
        // Any other key while Alt is down cancels that: the keyboard grab the
        // press started is given up (the passive grab stays), so the rest of
        // the user's keys reach the application, and Control is tapped for
        // the case that the user lets go of Alt first, once per press: taps
        // at the repeat rate kept the application from copying. A combination
        // with Control already has Alt pressed together with another key.
        const bool repeated = m_heldKey == press->detail;
        if (m_inputOpcode)
            m_heldKey = press->detail;
        if ((grab.modifiers & XCB_MOD_MASK_1) && !(grab.modifiers & XCB_MOD_MASK_CONTROL)) {
            xcb_ungrab_keyboard(m_x11.connection(), XCB_CURRENT_TIME);
            if (!repeated)
                m_keyboard.tapControl();
        }
        if (repeated)
            return true;
        // Answered from the event loop, outside the native event dispatch.
        QMetaObject::invokeMethod(
            &m_dispatch,
            [this, id = id] {
                if (m_handler)
                    m_handler(id);
            },
            Qt::QueuedConnection);
        return true;
    }
    return false;
}
