#pragma once

#include "state/PopupState.h"
#include "tests/fakes/FakeAccessibilityTrust.h"

#include <QPalette>

#include <functional>
#include <ostream>
#include <vector>

// The states of the popup worth looking at, with realistic texts.
namespace PopupPreviews {

struct Sample {
    const char *name;
    std::function<void(PopupState &, FakeAccessibilityTrust &)> prepare;
};

// Test names and messages show the sample's name.
inline void PrintTo(const Sample &sample, std::ostream *out)
{
    *out << sample.name;
}

const std::vector<Sample> &samples();
QPalette palette(bool dark);

} // namespace PopupPreviews
