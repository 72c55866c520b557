#pragma once

#include "platform/AccessibilityTrust.h"

class XTestKeyboard;

// Trust on a Linux desktop: the session's accessibility bus answers, it is
// switched on (org.a11y.Status.IsEnabled), and synthetic input is possible.
class A11yBusTrust final : public AccessibilityTrust {
public:
    explicit A11yBusTrust(const XTestKeyboard &keyboard);

    bool isTrusted() const override;
    bool requestTrust() override;
    void openSettings() override;

private:
    const XTestKeyboard &m_keyboard;
};
