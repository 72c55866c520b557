#pragma once

#include "platform/Accessibility.h"
#include "platform/AccessibilityTrust.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/GlobalInputMonitor.h"
#include "platform/HotkeyService.h"
#include "platform/Keyboard.h"
#include "platform/PrimarySelection.h"
#include "platform/WindowSystem.h"
#include "platform/Workspace.h"

// Everything Velmora needs from the desktop, handed to the services that
// reach into other applications. A back end (or a test fake) owns the parts
// and outlives every service that holds this.
struct Platform {
    Accessibility &accessibility;
    AccessibilityTrust &trust;
    Keyboard &keyboard;
    Clipboard &clipboard;
    PrimarySelection &primarySelection;
    Workspace &workspace;
    HotkeyService &hotkeys;
    Clock &clock;
    GlobalInputMonitor &inputMonitor;
    WindowSystem &windowSystem;
};
