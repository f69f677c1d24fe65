/*
 * Checks the projectile's travel distance: the root of squared column distance plus squared height
 * difference, cut to a whole number and at least 1.
 */
#include "geometry/HexProjectileTravel.h"

#include <gtest/gtest.h>

TEST(HexProjectileTravelTest, TruncatedRootOfColumnAndHeightDistanceAtLeastOne) {
    struct Case {
        HexCoord from, to;
        int32_t expected;
    };
    // Column distance counts hex steps: (5, -5) to (-5, 5) is 10, not the 14 of a square grid.
    const Case cases[] = {
        {{2, 2, 2}, {2, 2, 2}, 1},                  // the same tile still takes a step
        {{0, 0, 0}, {3, 0, 4}, 5},
        {{0, 0, 4}, {3, 0, 0}, 5},
        {{0, 0, 0}, {1, 0, 1}, 1},                  // sqrt 2
        {{0, 0, 0}, {2, 0, -3}, 3},                 // sqrt 13
        {{0, 0, 0}, {0, 0, 9}, 9},
        {{5, -5, 0}, {-5, 5, 0}, 10},
        {{0, 0, 0}, {100000, 0, 100000}, 141421}, // squares beyond 32 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexProjectileTravel::getTravelDistance(c.from, c.to), c.expected) << c.from << " to " << c.to;
}
