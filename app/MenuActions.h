#pragma once

#include "app/MenuLayout.h"

#include <functional>
#include <vector>

class QMenu;

namespace MenuActions {

// Fills `menu` with the rows. The controller's commands go to `run`; the
// edit commands go to the focused control of Velmora's own windows.
void fill(QMenu &menu, const std::vector<MenuRow> &rows, const std::function<void(Command)> &run);

} // namespace MenuActions
