// Tasks of a round report the rows they wrote, in any order and on any
// thread; each unit must be completed exactly once, by the task that wrote
// its last rows, also when units and tiles do not line up, and again in the
// next round after a reset.
#include "llm/RowUnits.h"
#include "llm/ThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(RowUnitsTest, EachUnitIsCompletedOnceAfterAllItsRows)
{
    constexpr int tileRows = 16;
    const struct {
        int units;
        std::vector<int> rowsPerUnit;
    } shapes[] = {
        {8, {128, 128, 512}}, // key/value heads of 128 rows and their queries
        {2, {48, 48, 96}},    // heads that end inside a tile
        {5, {64, 64}},        // activation groups of gate and up
        {3, {40}},            // rows left over in the last tile
        {1, {16}},
    };
    llm::ThreadPool pool(4);
    std::mt19937 random(7);
    for (const auto &shape : shapes) {
        SCOPED_TRACE(std::to_string(shape.units) + " units of " + std::to_string(shape.rowsPerUnit[0]) + " rows");
        struct Piece {
            int product, begin, end;
        };
        std::vector<Piece> pieces;
        std::vector<std::vector<std::atomic<bool>>> written;
        for (size_t p = 0; p < shape.rowsPerUnit.size(); ++p) {
            const int tiles = (shape.units * shape.rowsPerUnit[p] + tileRows - 1) / tileRows;
            written.emplace_back(size_t(tiles * tileRows));
            for (int tile = 0; tile < tiles;) {
                const int end = std::min(tiles, tile + 1 + int(random() % 3));
                pieces.push_back({int(p), tile * tileRows, end * tileRows});
                tile = end;
            }
        }
        // Room for more units than the round has: those must stay untouched.
        llm::RowUnits units(shape.units + 2, shape.rowsPerUnit);
        for (int round = 0; round < 2; ++round) {
            std::shuffle(pieces.begin(), pieces.end(), random);
            for (auto &product : written)
                for (auto &row : product)
                    row.store(false);
            std::vector<std::atomic<int>> completions(size_t(shape.units + 2));
            std::atomic<int> incomplete{0};
            units.reset(shape.units);
            pool.parallelFor(int(pieces.size()), [&](int index) {
                const Piece piece = pieces[index];
                for (int row = piece.begin; row < piece.end; ++row)
                    written[piece.product][row].store(true, std::memory_order_relaxed);
                units.written(piece.product, piece.begin, piece.end, [&](int unit) {
                    completions[unit].fetch_add(1);
                    for (size_t p = 0; p < written.size(); ++p)
                        for (int row = unit * shape.rowsPerUnit[p]; row < (unit + 1) * shape.rowsPerUnit[p]; ++row)
                            if (!written[p][row].load(std::memory_order_relaxed))
                                incomplete.fetch_add(1);
                });
            });
            for (int unit = 0; unit < shape.units + 2; ++unit)
                EXPECT_EQ(completions[unit].load(), unit < shape.units ? 1 : 0) << "round " << round << " unit " << unit;
            EXPECT_EQ(incomplete.load(), 0) << "round " << round;
        }
    }
}

} // namespace
