/*
 * Test double for the window system. Each override either returns a public field the test sets or
 * records its argument, so tests can script compositing and the pointer and then inspect the
 * calls.
 */
#pragma once

#include "platform/WindowSystem.h"

#include <map>
#include <vector>

class FakeWindowSystem final : public WindowSystem {
public:
    bool compositing = false;
    std::vector<quintptr> onAllWorkspaces;
    std::optional<QPointF> pointer;
    std::map<const QWindow *, QRect> inputRegions;

    bool isCompositing() const override { return compositing; }
    void showOnAllWorkspaces(quintptr window) override { onAllWorkspaces.push_back(window); }
    std::optional<QPointF> pointerPosition() const override { return pointer; }
    void setInputRegion(QWindow &window, QRect region) override { inputRegions[&window] = region; }
};
