#pragma once

#include <functional>

// Runs the event loop until `condition` holds or `timeoutMs` passed; false on
// time-out. The default is generous because a loaded machine makes windows
// slow, and it only costs time when something is wrong.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 10000);
