#include "geometry/HexGridCoordTable.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <vector>

// Coordinates on the grid, off it on every side, beyond the 64 levels of a
// column and several levels of one column: the table answers exactly as an
// ordered map fed the same insertions, through its entries' growth, and
// walks them in insertion order.
TEST(HexGridCoordTableTest, AgreesWithAnOrderedMapOnAndOffTheGrid) {
    HexGridCoordTable<int> table(HexCoord2d(12, 9));
    std::map<HexCoord, int> reference;
    std::vector<HexCoord> inserted;
    int value = 0;
    for (int q = -2; q <= 13; ++q) {
        for (int r = -1; r <= 10; ++r) {
            for (int z : {-1, 0, 5, 1, 63, 64, 1 << 20}) {
                const HexCoord c(q, r, z);
                const auto [entry, fresh] = table.tryEmplace(c, value);
                EXPECT_EQ(fresh, reference.emplace(c, value).second);
                EXPECT_EQ(*entry, reference.at(c));
                if (fresh) {
                    inserted.push_back(c);
                }
                ++value;
            }
        }
    }
    // Inserting again finds the entry; assign overwrites on and off the grid.
    for (const HexCoord& c : {HexCoord(3, 4, 5), HexCoord(-2, 4, 5), HexCoord(3, 4, 64)}) {
        EXPECT_FALSE(table.tryEmplace(c, -1).second) << c;
        table.assign(c, -7);
        reference[c] = -7;
    }
    EXPECT_EQ(table.size(), reference.size());
    for (const auto& [c, v] : reference) {
        ASSERT_TRUE(table.contains(c)) << c;
        EXPECT_EQ(table.at(c), v) << c;
    }
    std::vector<HexCoord> walked;
    table.forEach([&](const HexCoord& c, int v) {
        EXPECT_EQ(reference.at(c), v);
        walked.push_back(c);
    });
    EXPECT_EQ(walked, inserted);
    // Entries are numbered in insertion order.
    for (uint32_t i = 0; i < inserted.size(); ++i) {
        ASSERT_EQ(table.entryOf(inserted[i]), i);
        ASSERT_EQ(table.keyOf(i), inserted[i]);
    }
    EXPECT_EQ(table.entryOf(HexCoord(3, 4, 2)), HexGridCoordTable<int>::NO_ENTRY);

    for (const HexCoord& missing : {HexCoord(3, 4, 2), HexCoord(-3, 0, 0), HexCoord(0, 0, 65)}) {
        EXPECT_EQ(table.find(missing), nullptr) << missing;
        EXPECT_THROW(table.at(missing), std::out_of_range);
    }
    table.clear();
    EXPECT_TRUE(table.empty());
    EXPECT_FALSE(table.contains(HexCoord(3, 4, 5)));
    EXPECT_FALSE(table.contains(HexCoord(-2, 4, 5)));
    // The grid stays after a clear; a reset sizes it anew.
    EXPECT_TRUE(table.tryEmplace(HexCoord(11, 8, 0), 1).second);
    table.reset(HexCoord2d(0, 0));
    EXPECT_TRUE(table.empty());
    EXPECT_TRUE(table.tryEmplace(HexCoord(11, 8, 0), 2).second); // now off the grid
    EXPECT_EQ(table.at(HexCoord(11, 8, 0)), 2);
}
