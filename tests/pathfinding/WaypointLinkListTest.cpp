/*
 * Checks a sorted list of linked waypoints and their costs: lookup by exact position, the answers
 * for absent positions, and the iteration order.
 */
#include "pathfinding/WaypointLinkList.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

TEST(WaypointLinkListTest, LooksUpEachLinkedWaypointAndNoOther) {
    const WaypointLinkList links({{HexCoord(1, 5, 2), 40}, {HexCoord(2, 0, 1), 7}, {HexCoord(2, 0, 3), 0}});
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links.at(HexCoord(1, 5, 2)), 40);
    EXPECT_EQ(links.at(HexCoord(2, 0, 1)), 7);
    EXPECT_EQ(links.at(HexCoord(2, 0, 3)), 0);
    // These lie before the first entry, between two entries that differ only in z, after the last,
    // and one level below a present one, so a match on q and r alone would fail.
    for (const HexCoord& absent : {HexCoord(0, 0, 0), HexCoord(2, 0, 2), HexCoord(3, 0, 0), HexCoord(1, 5, 1)}) {
        EXPECT_EQ(links.count(absent), 0u) << absent.toStr();
        EXPECT_EQ(links.find(absent), links.end());
        EXPECT_THROW(links.at(absent), std::out_of_range);
    }
    // Iterated in coordinate order, as a waypoint's search relaxes them.
    std::vector<HexCoord> order;
    for (const auto& [waypoint, cost] : links) order.push_back(waypoint);
    EXPECT_EQ(order, (std::vector<HexCoord>{HexCoord(1, 5, 2), HexCoord(2, 0, 1), HexCoord(2, 0, 3)}));
    EXPECT_TRUE(WaypointLinkList().empty());
}

} // namespace
