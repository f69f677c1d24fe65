/*
 * Checks the functions that list hexagon columns and tiles around a centre: rings, filled
 * hexagons, edges, rectangles and volumes. Most results are compared as ordered vectors, so a
 * generator that emits the same cells in another order fails here. Short literal lists fix the
 * order, and loops over radii or directions then test size, distance and duplicates. The
 * generators are also held against one another: a filled hexagon against its rings, and a volume
 * against a filled hexagon repeated at several heights.
 */
#include "geometry/HexCoord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

using Dir = HexCoord2d::HexDirection;
using Columns = std::vector<HexCoord2d>;

HexCoord2d step(int d) { return HexCoord2d::HexCoord2dFromDirection(static_cast<Dir>(d)); }

// A set drops equal columns, so the sizes differ as soon as one column occurs twice.
bool allDistinct(const Columns& columns) {
    return std::set<HexCoord2d>(columns.begin(), columns.end()).size() == columns.size();
}

} // namespace

// A negative radius still yields the centre here, unlike the volume generator, which then returns
// nothing.
TEST(HexCoordGeneratorsTest, RingOfZeroOrNegativeRadiusIsTheCentre) {
    const HexCoord2d c(5, -2);
    EXPECT_EQ(HexCoord2d::generateRingCoords(0, c), Columns{c});
    EXPECT_EQ(HexCoord2d::generateRingCoords(-3, c), Columns{c});
    EXPECT_EQ(HexCoord2d::generateAreaCoords(0, c), Columns{c});
    EXPECT_EQ(HexCoord2d::generateAreaCoords(-1, c), Columns{c});
}

TEST(HexCoordGeneratorsTest, RingStartsInDirectionFourAndWalksTheDirectionsInOrder) {
    const HexCoord2d c(5, -2);
    // From (4, -2), the corner in direction 4, the walk takes steps 0, 1, 2, 3 and 4; step 5 would
    // lead from (4, -1) back to the start.
    EXPECT_EQ(HexCoord2d::generateRingCoords(1, c),
              (Columns{{4, -2}, {5, -3}, {6, -3}, {6, -2}, {5, -1}, {4, -1}}));
    for (int radius = 1; radius <= 6; ++radius) {
        SCOPED_TRACE(radius);
        Columns ring = HexCoord2d::generateRingCoords(radius, c);
        ASSERT_EQ(ring.size(), 6u * radius);
        EXPECT_TRUE(allDistinct(ring));
        EXPECT_EQ(ring[0], HexCoord2d(c.q - radius, c.r));
        if (radius >= 2) {
            EXPECT_EQ(ring[1], HexCoord2d(c.q - radius + 1, c.r - 1));
        }
        for (std::size_t i = 0; i < ring.size(); ++i) {
            EXPECT_EQ(ring[i].getDistance(c), radius);
            // A closed walk: each column neighbours the next, the last the first.
            EXPECT_EQ(ring[i].getDistance(ring[(i + 1) % ring.size()]), 1);
        }
    }
}

TEST(HexCoordGeneratorsTest, FilledHexagonIsCentreThenRingsOutwards) {
    const HexCoord2d c(-3, 4);
    Columns area = HexCoord2d::generateAreaCoords(2, c);
    ASSERT_EQ(area.size(), 19u);
    Columns expected{c};
    for (int radius : {1, 2}) {
        Columns ring = HexCoord2d::generateRingCoords(radius, c);
        expected.insert(expected.end(), ring.begin(), ring.end());
    }
    EXPECT_EQ(area, expected);
    // Index 0 is the centre and 1 to 6 the first ring, so index 7 opens the second ring at its
    // direction 4 corner, (-5, 4).
    EXPECT_EQ(area[7], HexCoord2d(c.q - 2, c.r));

    for (int radius = 0; radius <= 8; ++radius) {
        Columns hexagon = HexCoord2d::generateAreaCoords(radius, c);
        // Ring k adds 6k columns to the centre: 19 in total for radius 2, 217 for radius 8.
        EXPECT_EQ(hexagon.size(), static_cast<std::size_t>(1 + 3 * radius * (radius + 1)));
        EXPECT_TRUE(allDistinct(hexagon));
        for (const HexCoord2d& column : hexagon) EXPECT_LE(column.getDistance(c), radius);
    }
}

TEST(HexCoordGeneratorsTest, TileHexagonKeepsTheCentreHeight) {
    std::vector<HexCoord> tiles = HexCoord::generateAreaCoords(1, HexCoord(0, 0, 7));
    Columns columns = HexCoord2d::generateAreaCoords(1, HexCoord2d(0, 0));
    ASSERT_EQ(tiles.size(), 7u);
    for (std::size_t i = 0; i < tiles.size(); ++i) EXPECT_EQ(tiles[i], HexCoord(columns[i].q, columns[i].r, 7));
}

TEST(HexCoordGeneratorsTest, EdgeRunsFromCornerAfterThroughCornerToCornerBefore) {
    EXPECT_EQ(HexCoord2d::generateEdgeCoords(2, Dir::DIRECTION_1, HexCoord2d(0, 0)),
              (Columns{{0, 2}, {1, 1}, {2, 0}, {2, -1}, {2, -2}}));
    const HexCoord2d c(2, -7);
    for (int d = 0; d < 6; ++d) {
        SCOPED_TRACE(d);
        const int radius = 3;
        Columns edge = HexCoord2d::generateEdgeCoords(radius, static_cast<Dir>(d), c);
        ASSERT_EQ(edge.size(), 7u);
        EXPECT_TRUE(allDistinct(edge));
        // Adding 1 or 5 modulo 6 gives the next or previous direction without a negative
        // remainder: for d = 0 the edge runs from corner 1 through corner 0 to corner 5.
        EXPECT_EQ(edge.front(), c + step((d + 1) % 6) * radius);
        EXPECT_EQ(edge[radius], c + step(d) * radius);
        EXPECT_EQ(edge.back(), c + step((d + 5) % 6) * radius);
        for (std::size_t i = 0; i < edge.size(); ++i) {
            EXPECT_EQ(edge[i].getDistance(c), radius);
            if (i > 0) {
                EXPECT_EQ(edge[i].getDistance(edge[i - 1]), 1);
            }
        }
        EXPECT_EQ(HexCoord2d::generateEdgeCoords(0, static_cast<Dir>(d), c), Columns{c});
        // A negative radius gives one column, the start corner taken with factor -1: for d = 0
        // that is (2, -7) - (1, 0) = (1, -7).
        EXPECT_EQ(HexCoord2d::generateEdgeCoords(-1, static_cast<Dir>(d), c), Columns{c - step((d + 1) % 6)});
    }
}

TEST(HexCoordGeneratorsTest, RectangleRowsRunAlongTheDirection) {
    const HexCoord2d c(10, -4);
    for (int d = 0; d < 6; ++d) {
        EXPECT_EQ(HexCoord2d::generateRectangle(1, 1, static_cast<Dir>(d), c), Columns{c});
        // One column wide: the rows are the steps along d, in ascending row order.
        Columns line = HexCoord2d::generateRectangle(5, 1, static_cast<Dir>(d), c);
        Columns expected;
        for (int i = -2; i <= 2; ++i) expected.push_back(c + step(d) * i);
        EXPECT_EQ(line, expected) << "direction " << d;
    }
    EXPECT_EQ(HexCoord2d::generateRectangle(3, 1, Dir::DIRECTION_2, c), (Columns{{10, -5}, c, {10, -3}}));
    // Columns zigzag across the rows.
    EXPECT_EQ(HexCoord2d::generateRectangle(1, 3, Dir::DIRECTION_2, c), (Columns{{9, -3}, c, {11, -4}}));
    // Even sizes are rounded down to the odd count below.
    EXPECT_EQ(HexCoord2d::generateRectangle(4, 2, Dir::DIRECTION_0, c),
              HexCoord2d::generateRectangle(5, 3, Dir::DIRECTION_0, c));
    for (int d = 0; d < 6; ++d) {
        Columns rect = HexCoord2d::generateRectangle(7, 4, static_cast<Dir>(d), c);
        // A width of 4 yields 5 columns across, so the rectangle holds 35 columns and the centre
        // sits at index 17.
        EXPECT_EQ(rect.size(), 7u * 5u);
        EXPECT_TRUE(allDistinct(rect));
        EXPECT_EQ(rect[rect.size() / 2], c);
    }
    EXPECT_TRUE(HexCoord2d::generateRectangle(-3, 1, Dir::DIRECTION_2, c).empty());
}

TEST(HexCoordGeneratorsTest, VolumeIsOrderedByOffsetsThenHeight) {
    const HexCoord c(3, 3, 10);
    // The second argument is the reach above and below the centre, so 1 gives the three levels 9
    // to 11.
    EXPECT_EQ(HexCoord::generateVolumeCoords(0, 1, c),
              (std::vector<HexCoord>{{3, 3, 9}, c, {3, 3, 11}}));
    EXPECT_EQ(HexCoord::generateVolumeCoords(1, 0, c),
              (std::vector<HexCoord>{{2, 3, 10}, {2, 4, 10}, {3, 2, 10}, c, {3, 4, 10}, {4, 2, 10}, {4, 3, 10}}));

    std::vector<HexCoord> volume = HexCoord::generateVolumeCoords(3, 2, c);
    std::set<HexCoord> expected;
    for (const HexCoord2d& column : HexCoord2d::generateAreaCoords(3, HexCoord2d(c)))
        for (int k = -2; k <= 2; ++k) expected.insert({column.q, column.r, c.z + k});
    // The set below hides repeats and order, so this size check catches duplicates and is_sorted
    // catches a wrong order. Radius 3 has 37 columns, at 5 levels each: 185 tiles.
    EXPECT_EQ(volume.size(), expected.size());
    EXPECT_EQ(std::set<HexCoord>(volume.begin(), volume.end()), expected);
    EXPECT_TRUE(std::is_sorted(volume.begin(), volume.end()));

    EXPECT_TRUE(HexCoord::generateVolumeCoords(-1, 2, c).empty());
    EXPECT_TRUE(HexCoord::generateVolumeCoords(2, -1, c).empty());
}
