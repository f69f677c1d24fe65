// The region bookkeeping of one world generation: cell to region, region to
// cells, reassignments and the extent text.
#include "terrain_generation/HexRegionTracker.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

TEST(HexRegionTrackerTest, AFreshTrackerKnowsNoRegion) {
    HexRegionTracker tracker;
    EXPECT_EQ(tracker.getRegion(HexCoord(1, 2, 3)), 0u);
    EXPECT_TRUE(tracker.getRegionIds().empty());
    // Bound by reference, not copied, so that the address comparison below can show that two
    // unknown ids share one set object. A copy would have an address of its own.
    const std::set<HexCoord>& none = tracker.getRegionCoords(7);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(&none, &tracker.getRegionCoords(8)) << "one shared empty set";
    EXPECT_TRUE(tracker.getAllRegionsContaining(HexCoord(1, 2, 3)).empty());
    EXPECT_EQ(HexRegionTracker::describeExtent({}), "empty");
}

TEST(HexRegionTrackerTest, ReassignedCellsBelongToTheNewerRegionAndStayInBothSets) {
    HexRegionTracker tracker;
    const HexCoord cell(4, 5, 30);
    // The cell goes 5, 5, 9, 5. The repeat counts nothing, then 5 to 9 and 9 to 5 count once each.
    // The last add decides getRegion, so it ends at 5, while region 9 goes on listing the cell.
    tracker.addToRegion(cell, 5);
    tracker.addToRegion(cell, 5);
    EXPECT_TRUE(tracker.getReassignmentCounts().empty()) << "the same region twice counts nothing";
    tracker.addToRegion(cell, 9);
    tracker.addToRegion(cell, 5);
    tracker.addToRegion(HexCoord(6, 5, 30), 9);

    EXPECT_EQ(tracker.getRegion(cell), 5u);
    EXPECT_EQ(tracker.getRegion(HexCoord(6, 5, 30)), 9u);
    EXPECT_EQ(tracker.getRegionIds(), (std::set<uint64_t>{5, 9}));
    EXPECT_EQ(tracker.getRegionCoords(5), (std::set<HexCoord>{cell}));
    EXPECT_EQ(tracker.getRegionCoords(9), (std::set<HexCoord>{cell, HexCoord(6, 5, 30)}));
    EXPECT_EQ(tracker.getAllRegionsContaining(cell), (std::vector<uint64_t>{5, 9}));
    const std::map<std::pair<uint64_t, uint64_t>, int32_t> moves = {{{5, 9}, 1}, {{9, 5}, 1}};
    EXPECT_EQ(tracker.getReassignmentCounts(), moves);

    // The trace goes to standard output, so the capture has to begin before the call. Each line is
    // searched for on its own, which leaves their order and the text inside the parentheses open.
    testing::internal::CaptureStdout();
    tracker.traceReassignments();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("HexRegionTracker:traceReassignments:90 ("), std::string::npos) << out;
    EXPECT_NE(out.find(") Region tiles reassigned from 5 to 9: 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find(") Region tiles reassigned from 9 to 5: 1\n"), std::string::npos) << out;
}

TEST(HexRegionTrackerTest, IntersectionHoldsOnlyCellsOfARealRegion) {
    HexRegionTracker tracker;
    tracker.addToRegion(HexCoord(1, 1, 1), 3);
    tracker.addToRegion(HexCoord(2, 1, 1), 0); // held under 0, which is no region
    // One cell of region 3, one held under 0 and one never added: only the first may survive. Id 0
    // still shows up in getRegionIds, so the intersection has to leave it out by itself.
    const std::set<HexCoord> planned = {HexCoord(1, 1, 1), HexCoord(2, 1, 1), HexCoord(3, 1, 1)};
    EXPECT_EQ(tracker.getRegionsIntersection(planned), (std::set<HexCoord>{HexCoord(1, 1, 1)}));
    EXPECT_EQ(tracker.getRegion(HexCoord(2, 1, 1)), 0u);
    EXPECT_EQ(tracker.getRegionIds(), (std::set<uint64_t>{0, 3}));
    // Moving a cell out of "no region" is no reassignment either.
    tracker.addToRegion(HexCoord(2, 1, 1), 3);
    EXPECT_TRUE(tracker.getReassignmentCounts().empty());
}

TEST(HexRegionTrackerTest, ExtentIsTheBoundingBoxOfTheCells) {
    // Each axis takes its minimum and maximum separately, whichever cell they come from: the
    // lowest q, 2, is the first cell's and the lowest h, 38, the second's.
    EXPECT_EQ(HexRegionTracker::describeExtent({HexCoord(2, -1, 40), HexCoord(5, 3, 38)}), "q[2,5] r[-1,3] h[38,40]");
    EXPECT_EQ(HexRegionTracker::describeExtent({HexCoord(-7, 0, 0)}), "q[-7,-7] r[0,0] h[0,0]");
}
