/*
 * Accessibility permission a test controls: isTrusted reports the field, and requestTrust grants
 * trust only if grantsOnRequest is set, never taking back trust already given.
 */
#pragma once

#include "platform/AccessibilityTrust.h"

class FakeAccessibilityTrust final : public AccessibilityTrust {
public:
    bool trusted = true;
    // What a request turns `trusted` into.
    bool grantsOnRequest = true;
    int requests = 0;
    int settingsOpened = 0;

    bool isTrusted() const override { return trusted; }
    bool requestTrust() override
    {
        ++requests;
        trusted = trusted || grantsOnRequest;
        return trusted;
    }
    void openSettings() override { ++settingsOpened; }
};
