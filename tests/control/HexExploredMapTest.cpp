// The explored map: sizing on the first mark, the column layout, cells out of
// bounds, words offered for another terrain size and a terrain that changes size.
#include "control/HexExploredMap.h"

#include "terrain/HexTerrain.h"

#include <gtest/gtest.h>

TEST(HexExploredMapTest, TheFirstMarkSizesTheMapAndSetsOneBitOfItsColumn) {
    HexTerrain terrain(250);
    HexExploredMap map(&terrain);
    // No words are stored before the first mark, so reading a cell must answer false without
    // indexing the empty list.
    EXPECT_FALSE(map.isSizedForTerrain());
    EXPECT_TRUE(map.getColumns().empty());
    EXPECT_FALSE(map.isExplored(HexCoord(3, 5, 10)));

    map.markExplored(HexCoord(3, 5, 10));
    const std::vector<uint64_t> words = map.getColumns();
    ASSERT_EQ(words.size(), 62500u);
    // One word per column, at x * size + y, and one bit per level: (3, 5, 10) is bit 10 of word 3
    // * 250 + 5 = 755. All columns together make 250 * 250 = 62500 words.
    EXPECT_EQ(words[3 * 250 + 5], uint64_t{1} << 10);
    EXPECT_EQ(map.getColumnIndex(HexCoord(3, 5, 10)), 755);
    EXPECT_TRUE(map.isExplored(HexCoord(3, 5, 10)));
    // A neighbouring level, x and y exchanged, the first level past the 64 bits of a word, and
    // cells off the terrain or below level 0.
    for (const HexCoord& cell : {HexCoord(3, 5, 11), HexCoord(5, 3, 10), HexCoord(3, 5, 64), HexCoord(-1, 5, 10),
                                 HexCoord(250, 5, 10), HexCoord(3, 5, -1)}) {
        EXPECT_FALSE(map.isExplored(cell)) << cell;
    }
    // Marks outside the terrain or the levels change nothing.
    map.markExplored(HexCoord(-1, 0, 0));
    map.markExplored(HexCoord(0, 0, 64));
    EXPECT_EQ(map.getColumns(), words);
    // The level does not enter the index but is still checked: 63 is the last valid one, and 64
    // gives -1.
    EXPECT_EQ(map.getColumnIndex(HexCoord(0, 0, 63)), 0);
    EXPECT_EQ(map.getColumnIndex(HexCoord(0, 0, 64)), -1);
}

TEST(HexExploredMapTest, WordsAreTakenOnlyWhenThereIsOnePerColumnOfTheTerrain) {
    HexTerrain terrain(4);
    HexExploredMap map(&terrain);
    map.markExplored(HexCoord(1, 2, 3));
    const std::vector<uint64_t> marked = map.getColumns();

    // A terrain of size 4 has 16 columns, so 15 words are one short. A refused list leaves the
    // earlier marks as they were.
    EXPECT_FALSE(map.setColumns(std::vector<uint64_t>(15, 1)));
    EXPECT_FALSE(map.setColumns({}));
    EXPECT_EQ(map.getColumns(), marked);

    std::vector<uint64_t> words(16, 0);
    // Column (2, 1) is word 2 * 4 + 1 = 9, and bit 63 is the highest level a word can hold.
    words[2 * 4 + 1] = uint64_t{1} << 63;
    ASSERT_TRUE(map.setColumns(words));
    EXPECT_EQ(map.getColumns(), words);
    EXPECT_TRUE(map.isExplored(HexCoord(2, 1, 63)));
    // Accepted words replace the map instead of being merged into it, so the earlier mark is gone.
    EXPECT_FALSE(map.isExplored(HexCoord(1, 2, 3)));
}

TEST(HexExploredMapTest, ATerrainOfAnotherSizeReadsUnexploredUntilTheNextMarkStartsAfresh) {
    HexTerrain terrain(4);
    HexExploredMap map(&terrain);
    map.markExplored(HexCoord(1, 1, 1));
    // The map was given a pointer to this terrain, so it notices the new size without being told:
    // its 16 words no longer fit the 36 columns.
    terrain.setSize(6);
    EXPECT_FALSE(map.isSizedForTerrain());
    EXPECT_FALSE(map.isExplored(HexCoord(1, 1, 1)));
    EXPECT_TRUE(map.getColumns().empty());
    map.markExplored(HexCoord(0, 0, 0));
    const std::vector<uint64_t> words = map.getColumns();
    ASSERT_EQ(words.size(), 36u);
    EXPECT_EQ(words[0], 1u);
    EXPECT_EQ(words[1 * 6 + 1], 0u) << "marks made for the old size are gone";
}
