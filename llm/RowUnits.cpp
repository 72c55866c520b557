/*
 * Sets up the per-unit counters that written() advances. unitRows_ sums each product's rows per
 * unit; for example, rows {128, 128, 256} give 512, the count at which a unit completes. reset
 * zeroes only the counters of the coming round's units.
 */
#include "llm/RowUnits.h"

#include "llm/Error.h"

namespace llm {

RowUnits::RowUnits(int maxUnits, std::span<const int> rowsPerUnit)
    : maxUnits_(maxUnits), written_(std::make_unique<std::atomic<int>[]>(size_t(maxUnits)))
{
    if (rowsPerUnit.size() > maxProducts)
        throw Error("at most " + std::to_string(maxProducts) + " products share units");
    for (size_t p = 0; p < rowsPerUnit.size(); ++p) {
        rowsPerUnit_[p] = rowsPerUnit[p];
        unitRows_ += rowsPerUnit[p];
    }
}

void RowUnits::reset(int units)
{
    if (units > maxUnits_)
        throw Error("a round of " + std::to_string(units) + " units is more than the " + std::to_string(maxUnits_) +
                    " planned for");
    units_ = units;
    for (int unit = 0; unit < units_; ++unit)
        written_[unit].store(0, std::memory_order_relaxed);
}

} // namespace llm
