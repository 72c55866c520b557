#pragma once

#include "platform/AccessibilityTrust.h"

class Keyboard;

// Trust on a Linux desktop: the session's accessibility bus answers, it is
// switched on (org.a11y.Status.IsEnabled), and synthetic input is possible
// where the session reaches other applications with it.
class A11yBusTrust final : public AccessibilityTrust {
public:
    // No keyboard: other applications are read and edited through
    // accessibility alone.
    explicit A11yBusTrust(const Keyboard *syntheticInput);

    bool isTrusted() const override;
    bool requestTrust() override;
    void openSettings() override;

private:
    const Keyboard *m_syntheticInput;
};
