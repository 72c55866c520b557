/*
 * Bundles every fake with one virtual clock and one shared journal, and platform() passes them
 * together to the code under test as one Platform value.
 */
#pragma once

#include "platform/Platform.h"
#include "tests/fakes/FakeAccessibility.h"
#include "tests/fakes/FakeAccessibilityTrust.h"
#include "tests/fakes/FakeClipboard.h"
#include "tests/fakes/FakeGlobalInputMonitor.h"
#include "tests/fakes/FakeHotkeyService.h"
#include "tests/fakes/FakeJournal.h"
#include "tests/fakes/FakeKeyboard.h"
#include "tests/fakes/FakePrimarySelection.h"
#include "tests/fakes/FakeWindowSystem.h"
#include "tests/fakes/FakeWorkspace.h"
#include "tests/fakes/VirtualClock.h"

// Every platform part as a scripted fake on a virtual clock, recording what
// it was asked to do in one journal.
struct FakePlatform {
    FakeJournal journal;
    FakeAccessibility accessibility;
    FakeAccessibilityTrust trust;
    FakeKeyboard keyboard;
    FakeClipboard clipboard;
    FakePrimarySelection primarySelection;
    FakeWorkspace workspace;
    FakeHotkeyService hotkeys;
    VirtualClock clock;
    FakeGlobalInputMonitor inputMonitor;
    FakeWindowSystem windowSystem;

    // Only the keyboard, clipboard and primary selection are wired to the journal here; elements
    // get it from whoever creates them, as FakeTargetApplication does for its field and menu
    // items.
    FakePlatform()
    {
        keyboard.journal = &journal;
        clipboard.journal = &journal;
        primarySelection.journal = &journal;
    }
    // Copying is deleted because the fakes' journal pointers point into this object, so a copy
    // would keep writing to the original's journal.
    FakePlatform(const FakePlatform &) = delete;
    FakePlatform &operator=(const FakePlatform &) = delete;

    Platform platform()
    {
        return Platform{accessibility, trust,   keyboard,     clipboard,   primarySelection,
                        workspace,     hotkeys, clock,        inputMonitor, windowSystem};
    }
};
