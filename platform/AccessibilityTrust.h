#pragma once

// Whether Velmora may reach into other applications (accessibility and
// synthetic input), and the way to ask for it.
class AccessibilityTrust {
public:
    virtual ~AccessibilityTrust() = default;

    virtual bool isTrusted() const = 0;
    // Asks the desktop to grant access (may switch accessibility on), then
    // answers isTrusted().
    virtual bool requestTrust() = 0;
    // Opens the desktop's accessibility settings when it has any.
    virtual void openSettings() = 0;
};
