// A round of products is one task per tile, counted over the products one
// after another; any run of tasks names each of its tiles once, in order,
// whatever the shapes.
#include "llm/TaskPlan.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST(ProductPlanTest, RunsOfTasksNameTheirTilesOnceInOrder)
{
    const std::vector<int> rounds[] = {{1}, {5}, {3, 1, 2}, {256, 32, 32}, {608, 608}, {0, 7}, {2, 0, 0, 1}};
    for (const auto &products : rounds) {
        std::string shape;
        std::vector<std::pair<int, int>> tiles; // (product, tile) of each task
        for (size_t p = 0; p < products.size(); ++p) {
            shape += std::to_string(products[p]) + " ";
            for (int tile = 0; tile < products[p]; ++tile)
                tiles.emplace_back(int(p), tile);
        }
        SCOPED_TRACE(shape + "tiles");
        const llm::ProductPlan plan(products);
        ASSERT_EQ(plan.tasks(), int(tiles.size()));
        for (int begin = 0; begin <= plan.tasks(); ++begin)
            for (int end = begin; end <= plan.tasks(); end += 1 + plan.tasks() / 7) {
                std::vector<std::pair<int, int>> named;
                plan.forEachPiece(begin, end, [&](int product, int tileBegin, int tileEnd) {
                    ASSERT_LT(tileBegin, tileEnd);
                    for (int tile = tileBegin; tile < tileEnd; ++tile)
                        named.emplace_back(product, tile);
                });
                EXPECT_EQ(named, std::vector(tiles.begin() + begin, tiles.begin() + end))
                    << "tasks " << begin << " to " << end;
            }
    }
}

} // namespace
