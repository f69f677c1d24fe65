/*
 * Exercises the set operations on hex tiles and columns: algebra, borders, growth, thinning,
 * peeling to a core, flood removal and heights. Expected results come from small literal sets,
 * from the hexagon and ring helpers, or from a plain set built neighbour by neighbour. Adjacency
 * runs between side neighbours of one level throughout; only the unlimited erosion also passes
 * between stacked tiles.
 */
#include "geometry/HexGeometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

namespace {

using Tiles = std::set<HexCoord>;
using Columns = std::set<HexCoord2d>;

// Going through a set drops the generator's order, so comparisons depend on the tiles alone.
Tiles hexagon(int radius, const HexCoord& centre) {
    std::vector<HexCoord> tiles = HexCoord::generateAreaCoords(radius, centre);
    return Tiles(tiles.begin(), tiles.end());
}

// The ring is generated in two dimensions, so each tile gets the level of the centre back.
Tiles ring(int radius, const HexCoord& centre) {
    Tiles result;
    for (const HexCoord2d& c : HexCoord2d::generateRingCoords(radius, HexCoord2d(centre)))
        result.insert({c.q, c.r, centre.z});
    return result;
}

} // namespace

TEST(HexGeometryTest, SetAlgebra) {
    // (0, 0, 0) and (0, 0, 1) share a column but only the second is in b, so a comparison that
    // ignored the level would fail here.
    const Tiles a = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}};
    const Tiles b = {{1, 0, 0}, {0, 0, 1}, {5, 5, 5}};
    EXPECT_EQ(HexGeometry::getUnion(a, b), (Tiles{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}, {5, 5, 5}}));
    EXPECT_EQ(HexGeometry::getIntersection(a, b), (Tiles{{1, 0, 0}, {0, 0, 1}}));
    EXPECT_EQ(HexGeometry::getIntersection(b, a), (Tiles{{1, 0, 0}, {0, 0, 1}}));
    EXPECT_EQ(HexGeometry::subtractArea(a, b), (Tiles{{0, 0, 0}, {2, 0, 0}}));
    EXPECT_EQ(HexGeometry::subtractArea(b, a), (Tiles{{5, 5, 5}}));
    EXPECT_EQ(HexGeometry::getUnion(a, {}), a);
    EXPECT_TRUE(HexGeometry::getIntersection(a, {}).empty());
    EXPECT_EQ(HexGeometry::subtractArea(Columns{{0, 0}, {1, 2}, {3, 4}}, Columns{{1, 2}, {9, 9}}),
              (Columns{{0, 0}, {3, 4}}));
}

TEST(HexGeometryTest, BordersAndExpansion) {
    const HexCoord centre(4, -2, 3);
    EXPECT_EQ(HexGeometry::getAreaBorder({centre}), Tiles{centre});
    // The inner tiles have all six neighbours inside the area, which leaves only the outermost
    // ring as border.
    EXPECT_EQ(HexGeometry::getAreaBorder(hexagon(2, centre)), ring(2, centre));
    // Neighbours on other levels do not close a border.
    Tiles column = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}};
    EXPECT_EQ(HexGeometry::getAreaBorder(column), column);

    EXPECT_EQ(HexGeometry::expandAreaBorder(Tiles{centre}), hexagon(1, centre));
    EXPECT_EQ(HexGeometry::expandAreaBorder(hexagon(2, centre)), hexagon(3, centre));
    EXPECT_EQ(HexGeometry::expandAreaBorder(Columns{{1, 1}}).size(), 7u);
    // (2, 0) is (1, 1) plus the step (1, -1), one of the two directions that change both
    // coordinates.
    EXPECT_TRUE(HexGeometry::expandAreaBorder(Columns{{1, 1}}).contains({2, 0}));
}

// Scattered areas over several levels and negative coordinates, of sizes
// that leave the merge an odd run at the end: the expanded list, the
// expanded sets of tiles and of columns hold what inserting each neighbour
// into a set one by one gives, in its order.
TEST(HexGeometryTest, ExpandedCellsMatchCellByCellInsertion) {
    // The fixed seed repeats the same areas on every run, so a failure can be reproduced.
    std::mt19937 draw(11);
    std::uniform_int_distribution<int> coordinate(-5, 5);
    for (int size : {0, 1, 2, 3, 7, 40, 150}) {
        Tiles area;
        // Counts distinct tiles, since a repeated draw does not grow the set. The loop can end
        // because 11 * 11 columns on levels -2 to 2 give 605 possible tiles, well above 150.
        while (static_cast<int>(area.size()) < size) {
            const HexCoord cell(coordinate(draw), coordinate(draw), coordinate(draw) / 2);
            area.insert(cell);
        }
        Tiles expected = area;
        Columns expectedColumns;
        for (const HexCoord& tile : area) {
            expectedColumns.insert(HexCoord2d(tile));
            for (HexCoord2d::HexDirection d : HexCoord2d::DIRECTIONS) {
                const HexCoord2d unit = HexCoord2d::HexCoord2dFromDirection(d);
                expected.insert({tile.q + unit.q, tile.r + unit.r, tile.z});
            }
        }
        // Neighbours go into a copy while the loop walks the original; inserting into the walked
        // set could expand new columns in turn and grow the area by more than one step.
        Columns expectedExpandedColumns = expectedColumns;
        for (const HexCoord2d& column : expectedColumns)
            for (HexCoord2d::HexDirection d : HexCoord2d::DIRECTIONS)
                expectedExpandedColumns.insert(column + HexCoord2d::HexCoord2dFromDirection(d));

        // Comparing vectors also checks the set's sorted order and that no tile appears twice.
        EXPECT_EQ(HexGeometry::expandedAreaCells(area), std::vector<HexCoord>(expected.begin(), expected.end()))
                << "size " << size;
        EXPECT_EQ(HexGeometry::expandAreaBorder(area), expected) << "size " << size;
        EXPECT_EQ(HexGeometry::expandAreaBorder(expectedColumns), expectedExpandedColumns) << "size " << size;
    }
}

TEST(HexGeometryTest, RemoveOutliersKeepsTilesWithTwoSideNeighbours) {
    // Each tile of a pair has only one neighbour, below the two needed to stay; in the triangle
    // below, each tile touches both others.
    EXPECT_TRUE(HexGeometry::removeAreaOutliers({{0, 0, 0}, {1, 0, 0}}).empty());
    const Tiles triangle = {{0, 0, 0}, {1, 0, 0}, {1, -1, 0}};
    EXPECT_EQ(HexGeometry::removeAreaOutliers(triangle), triangle);
    // Counted against the input: the middle of a line survives although its
    // ends go.
    EXPECT_EQ(HexGeometry::removeAreaOutliers({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), (Tiles{{1, 0, 0}}));
    // The middle tile has one above and one below, but only side neighbours count.
    EXPECT_TRUE(HexGeometry::removeAreaOutliers({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}).empty());
}

TEST(HexGeometryTest, CentroidIsTheLastNonEmptyCore) {
    const HexCoord centre(-1, 6, 2);
    // Peeling borders takes radius 3 to 2, 1 and 0; one more peel would leave nothing, so the
    // centre is the answer.
    EXPECT_EQ(HexGeometry::getAreaCentroid(hexagon(3, centre)), Tiles{centre});
    EXPECT_EQ(HexGeometry::getAreaCentroid(hexagon(1, centre)), Tiles{centre});
    const Tiles pair = {{0, 0, 0}, {1, 0, 0}};
    // Both tiles are border, so the first peel would already empty the area and the pair itself is
    // returned.
    EXPECT_EQ(HexGeometry::getAreaCentroid(pair), pair);
    EXPECT_TRUE(HexGeometry::getAreaCentroid({}).empty());
    // Each level is peeled on its own.
    const HexCoord above(-1, 6, 3);
    EXPECT_EQ(HexGeometry::getAreaCentroid(HexGeometry::getUnion(hexagon(2, centre), hexagon(2, above))),
              (Tiles{centre, above}));
}

TEST(HexGeometryTest, ErodeFromPointRemovesTheConnectedPart) {
    const Tiles stacked = {{0, 0, 0}, {0, 0, 1}};
    // Without a limit the fill also climbs to the tile stacked on the start.
    EXPECT_TRUE(HexGeometry::erodeFromPoint(stacked, {0, 0, 0}).empty());

    const Tiles left = hexagon(1, {0, 0, 0});
    const Tiles right = hexagon(1, {10, 0, 0});
    EXPECT_EQ(HexGeometry::erodeFromPoint(HexGeometry::getUnion(left, right), {1, 0, 0}), right);
    // A start outside the area removes nothing.
    EXPECT_EQ(HexGeometry::erodeFromPoint(left, {5, 5, 5}), left);
    // Neighbouring columns at different heights are not connected.
    EXPECT_EQ(HexGeometry::erodeFromPoint({{0, 0, 0}, {1, 0, 1}}, {0, 0, 0}), (Tiles{{1, 0, 1}}));
}

TEST(HexGeometryTest, ErodeWithLimitStaysOnTheStartLevelWithinReach) {
    const Tiles stacked = {{0, 0, 0}, {0, 0, 1}};
    // Even limit 0 removes the start itself, while a larger limit never reaches the level above.
    for (int limit : {0, 1, 5})
        EXPECT_EQ(HexGeometry::erodeFromPointWithLimit(stacked, {0, 0, 0}, limit), (Tiles{{0, 0, 1}})) << limit;
    EXPECT_EQ(HexGeometry::erodeFromPointWithLimit(stacked, {0, 0, 0}, -1), stacked);

    const HexCoord centre(2, 2, 0);
    const Tiles area = hexagon(3, centre);
    EXPECT_EQ(HexGeometry::erodeFromPointWithLimit(area, centre, 0), HexGeometry::subtractArea(area, {centre}));
    // Distances 0 to 2 are removed, the limit included, so only the ring at distance 3 remains.
    EXPECT_EQ(HexGeometry::erodeFromPointWithLimit(area, centre, 2), ring(3, centre));
    // The fill still needs a connection: a separate blob within reach stays.
    const Tiles apart = {{0, 0, 0}, {2, 0, 0}};
    EXPECT_EQ(HexGeometry::erodeFromPointWithLimit(apart, {0, 0, 0}, 5), (Tiles{{2, 0, 0}}));
}

TEST(HexGeometryTest, HeightsAndFlattening) {
    const Tiles area = {{0, 0, 3}, {0, 0, -2}, {1, 0, 7}, {1, 0, 4}, {-5, 2, 0}};
    EXPECT_EQ(HexGeometry::flattenArea(area), (Columns{{0, 0}, {1, 0}, {-5, 2}}));
    EXPECT_EQ(HexGeometry::getAreaMinHeight(area), -2);
    EXPECT_EQ(HexGeometry::getAreaMaxHeight(area), 7);
    // The lowest tile is chosen per column: (1, 0) keeps level 4 although the whole area goes down
    // to -2.
    EXPECT_EQ(HexGeometry::getMinHeightArea(area), (Tiles{{0, 0, -2}, {1, 0, 4}, {-5, 2, 0}}));

    // An empty area gives the start values of a min and max search, so its minimum lies above its
    // maximum; callers must test for emptiness before using them as a range.
    EXPECT_EQ(HexGeometry::getAreaMinHeight({}), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(HexGeometry::getAreaMaxHeight({}), std::numeric_limits<int32_t>::min());
    EXPECT_TRUE(HexGeometry::flattenArea({}).empty());
    EXPECT_TRUE(HexGeometry::getMinHeightArea({}).empty());
}
