#pragma once

#include "llm/TaskPlan.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <span>

namespace llm {

// The output rows of a round's products grouped into units: unit u is rows
// [u * rows[p], (u + 1) * rows[p]) of each product p. Tasks report the rows
// they wrote; the task that completes a unit learns it, so work that needs
// the whole unit (a head's norm, an activation group's quantization) runs
// in the same round instead of in a round of its own after it.
class RowUnits {
public:
    // The products of one round.
    static constexpr int maxProducts = ProductPlan::maxProducts;

    RowUnits(int maxUnits, std::span<const int> rowsPerUnit);
    // Before each round: the round's units, none of their rows written yet.
    void reset(int units);
    int maxUnits() const { return maxUnits_; }
    // Rows [rowBegin, rowEnd) of `product` are written; calls complete(unit)
    // for each unit they were the last rows of.
    template <typename Complete>
    void written(int product, int rowBegin, int rowEnd, Complete &&complete)
    {
        const int rows = rowsPerUnit_[product];
        for (int unit = rowBegin / rows; unit < units_ && unit * rows < rowEnd; ++unit) {
            const int count = std::min(rowEnd, (unit + 1) * rows) - std::max(rowBegin, unit * rows);
            // Acquire and release: the completing task sees every row the
            // others wrote.
            if (written_[unit].fetch_add(count, std::memory_order_acq_rel) + count == unitRows_)
                complete(unit);
        }
    }

private:
    int maxUnits_, units_ = 0;
    int unitRows_ = 0; // over all products
    std::array<int, maxProducts> rowsPerUnit_{};
    std::unique_ptr<std::atomic<int>[]> written_;
};

} // namespace llm
