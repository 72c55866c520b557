#pragma once

#include "platform/WindowSystem.h"

// Every Wayland compositor composites; where windows go is its own business.
class WaylandWindowSystem final : public WindowSystem {
public:
    bool isCompositing() const override { return true; }
    void showOnAllWorkspaces(quintptr) override {}
};
