#pragma once

#include "state/PopupState.h"
#include "tests/fakes/FakeAccessibilityTrust.h"

#include <QPalette>

#include <functional>
#include <vector>

// The states of the popup worth looking at, with realistic texts.
namespace PopupPreviews {

struct Sample {
    const char *name;
    std::function<void(PopupState &, FakeAccessibilityTrust &)> prepare;
};

const std::vector<Sample> &samples();
QPalette palette(bool dark);

} // namespace PopupPreviews
