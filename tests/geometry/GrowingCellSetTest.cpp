#include "geometry/GrowingCellSet.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

// Every index of the set answers what walking the plain set to it gives.
void expectIndexedAsOrdered(GrowingCellSet& cells) {
    const std::set<HexCoord>& plain = cells;
    std::size_t index = 0;
    for (const HexCoord& cell : plain) {
        ASSERT_EQ(cells.cellAt(index), cell) << "index " << index;
        ++index;
    }
}

} // namespace

// Cells arrive out of order, some again, singly and in ranges, with picks
// between the rounds (as a generator picks between digs): each pick sees
// the set's order, negative coordinates and several levels of a column
// included.
TEST(GrowingCellSetTest, PicksByIndexInTheSetsOrderBetweenInsertions) {
    GrowingCellSet cells;
    std::mt19937 draw(5);
    std::uniform_int_distribution<int> coordinate(-6, 6);
    for (int round = 0; round < 40; ++round) {
        std::vector<HexCoord> batch;
        for (int i = 0; i < 25; ++i) {
            batch.emplace_back(coordinate(draw), coordinate(draw), coordinate(draw));
        }
        if (round % 2 == 0) {
            cells.insert(batch.begin(), batch.end());
        } else {
            for (const HexCoord& cell : batch) {
                cells.insert(cell);
            }
        }
        // A cell present already is not counted twice.
        EXPECT_FALSE(cells.insert(batch.front()).second);
        expectIndexedAsOrdered(cells);
    }
    EXPECT_THROW(cells.cellAt(cells.size()), std::out_of_range);
}

// A copy keeps the cells it has not yet merged, and goes its own way after.
TEST(GrowingCellSetTest, ACopyPicksLikeTheOriginal) {
    GrowingCellSet cells;
    cells.insert({3, 1, 0});
    cells.insert({-2, 4, 7});
    EXPECT_EQ(cells.cellAt(0), HexCoord(-2, 4, 7));
    cells.insert({0, 0, 0});
    GrowingCellSet copy = cells;
    copy.insert({-5, 0, 0});
    expectIndexedAsOrdered(cells);
    expectIndexedAsOrdered(copy);
    EXPECT_EQ(cells.size(), 3u);
    EXPECT_EQ(copy.cellAt(0), HexCoord(-5, 0, 0));
}
