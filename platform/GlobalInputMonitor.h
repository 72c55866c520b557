#pragma once

#include "platform/VelmoraClock.h"

#include <QtGlobal>

#include <functional>

// Key presses and left or right clicks that go to other applications,
// observed without taking them from the application that receives them.
class GlobalInputMonitor {
public:
    struct Event {
        enum class Kind { keyDown, mouseDown };
        Kind kind = Kind::keyDown;
        // A key press of the Escape key.
        bool escape = false;
        // When it happened, on the monotonic clock.
        VelmoraClock::Instant time;
    };

    virtual ~GlobalInputMonitor() = default;

    // Called on the main thread for every such event; an empty function
    // stops the calls.
    virtual void setHandler(std::function<void(const Event &)> handler) = 0;
    // The moment a time stamp of the window system (the milliseconds Qt's
    // input events carry) stands for, on the monotonic clock.
    virtual VelmoraClock::Instant instantOf(quint64 timestamp) const = 0;
};
