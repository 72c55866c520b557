// A round of products is cut into tasks that cover every tile of every
// product exactly once, whatever the shapes and threads; the last tasks are
// single tiles, so no thread waits long for the others at the end.
#include "llm/TaskPlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ProductPlanTest, TasksCoverEveryTileOnceAndEndInSingleTiles)
{
    const struct {
        std::vector<int> products;
        int threads;
    } rounds[] = {
        {{1}, 8},          {{5}, 1},           {{3, 1, 2}, 8},        {{64}, 8},
        {{256, 32, 32}, 8}, {{608, 608}, 2},    {{160}, 3},            {{9496}, 8},
        {{9496}, 64},      {{0, 7}, 4},        {{2, 0, 0, 1}, 2},
    };
    for (const auto &round : rounds) {
        std::string shape;
        for (int tiles : round.products)
            shape += std::to_string(tiles) + " ";
        SCOPED_TRACE(shape + "tiles, " + std::to_string(round.threads) + " threads");
        const llm::ProductPlan plan(round.products, round.threads);
        std::vector<std::vector<int>> covered;
        for (int tiles : round.products)
            covered.emplace_back(tiles, 0);
        int lastTaskTiles = 0;
        for (int task = 0; task < plan.tasks(); ++task) {
            lastTaskTiles = 0;
            plan.forEachPiece(task, [&](int product, int begin, int end) {
                ASSERT_LT(begin, end);
                for (int tile = begin; tile < end; ++tile)
                    ++covered.at(product).at(tile);
                lastTaskTiles += end - begin;
            });
        }
        for (size_t p = 0; p < covered.size(); ++p)
            EXPECT_EQ(covered[p], std::vector<int>(round.products[p], 1)) << "product " << p;
        if (plan.tasks() > 0) {
            EXPECT_EQ(lastTaskTiles, 1);
        }
    }
}

} // namespace
