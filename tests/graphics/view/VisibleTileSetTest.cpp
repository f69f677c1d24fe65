// The visible cell set: one copy per cell inside and outside the window
// around the centre, and the cells handed back sorted whichever side they are on.
#include "graphics/view/VisibleTileSet.h"

#include <gtest/gtest.h>

TEST(VisibleTileSetTest, CellsInsideAndOutsideTheWindowComeBackOnceInHexCoordOrder) {
    VisibleTileSet set;
    set.reset(HexCoord(100, 100, 0));
    const std::vector<HexCoord> inserted = {
        HexCoord(100, 100, 5), HexCoord(4, 100, 0),   // q 96 before the centre: the window's first row
        HexCoord(3, 100, 0),                          // 97 before: outside
        HexCoord(100, 196, 63), HexCoord(100, 197, 1), // r 96 after: inside; 97 after: outside
        HexCoord(100, 100, 64), HexCoord(100, 100, -1), // levels outside 0..63
        HexCoord(150, 20, 7),
    };
    for (const HexCoord& cell : inserted) {
        set.insert(cell);
        set.insert(cell); // a second insert changes nothing
    }
    for (const HexCoord& cell : inserted) {
        EXPECT_TRUE(set.contains(cell)) << cell;
    }
    EXPECT_FALSE(set.contains(HexCoord(100, 100, 6)));
    EXPECT_FALSE(set.contains(HexCoord(3, 100, 1)));

    std::vector<HexCoord> expected = inserted;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(set.getSortedCoords(), expected);

    set.reset(HexCoord(0, 0, 0));
    EXPECT_TRUE(set.getSortedCoords().empty());
    EXPECT_FALSE(set.contains(HexCoord(100, 100, 5)));
}
