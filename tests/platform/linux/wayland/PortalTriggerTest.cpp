#include "platform/linux/wayland/PortalHotkeyService.h"

#include <gtest/gtest.h>

namespace {

struct TriggerCase {
    QChar key;
    Qt::KeyboardModifiers modifiers;
    const char *trigger;
};

// The desktop reads the key as a key symbol name, so a key whose name is not
// its character must come out by name.
TEST(PortalTrigger, CombinationsTakeThePortalsForm)
{
    const TriggerCase cases[] = {
        {QLatin1Char('t'), Qt::AltModifier, "ALT+t"},
        {QLatin1Char('t'), Qt::AltModifier | Qt::ShiftModifier, "ALT+SHIFT+t"},
        {QLatin1Char('p'), Qt::ControlModifier | Qt::AltModifier, "CTRL+ALT+p"},
        {QLatin1Char(','), Qt::MetaModifier, "LOGO+comma"},
        {QLatin1Char('5'), Qt::NoModifier, "5"},
    };
    for (const TriggerCase &c : cases)
        EXPECT_EQ(PortalHotkeyService::trigger(c.key, c.modifiers).toStdString(), c.trigger);
}

} // namespace
