#pragma once

#include "platform/WindowSystem.h"
#include "platform/linux/WindowInputRegion.h"

// Every Wayland compositor composites; where windows go, and where the
// pointer is outside Velmora's own windows, is its own business.
class WaylandWindowSystem final : public WindowSystem {
public:
    bool isCompositing() const override { return true; }
    void showOnAllWorkspaces(quintptr) override {}
    std::optional<QPointF> pointerPosition() const override { return std::nullopt; }
    void setInputRegion(QWindow &window, QRect region) override { setWindowInputRegion(window, region); }
};
