#pragma once

#include "AccessibleTree.h"

#include <optional>
#include <vector>

namespace AccessibleTree {

// This process's objects marked as showing in its whole tree, as a screen
// reader gets them: read by a child process over the accessibility bus while
// this process's event loop keeps answering it. Nothing when the reader did
// not finish in time or failed.
std::optional<std::vector<Node>> ownShowing();

} // namespace AccessibleTree
