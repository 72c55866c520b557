#pragma once

#include <functional>

// Runs the event loop until `condition` holds or `timeoutMs` passed; false on
// time-out, so a test that waits in vain fails with its own message instead of
// hanging until CTest kills it. The default is generous because a loaded
// machine makes windows slow, and it only costs time when something is wrong.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 10000);

// Lets the event loop run for a while, for events that should change nothing
// or late answers that must not undo what a test waited for.
void settle(int milliseconds = 300);
