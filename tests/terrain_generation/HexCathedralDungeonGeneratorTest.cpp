// The cathedral region runs the catacombs below the exit area it is given:
// it succeeds exactly when they hand on an exit area, and starts where their
// entrance lies.
#include "../cities/CatacombWorldFixture.h"
#include "random/HexRandom.h"
#include "terrain_generation/HexCathedralDungeonGenerator.h"

#include <gtest/gtest.h>

namespace {

using catacomb_world::StoneWorld;

TEST(HexCathedralDungeonGeneratorTest, TheRegionSucceedsWithTheCatacombsExitRoomAndStartsAtTheirEntrance) {
    StoneWorld site(200);
    HexRegionGenerator::RegionInputDef input;
    input.exitAreas = {site.carveExitArea(HexCoord(100, 100, 20), 4)};
    input.minHeight = 5;
    HexRandom::seed(2);
    testing::internal::CaptureStdout();
    const HexRegionGenerator::RegionOutputDef output = HexCathedralDungeonGenerator(&site.world, &site.tracker).generate(input);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(output.success);
    EXPECT_EQ(output.regionStart, HexCoord(100, 100, 20));
    ASSERT_EQ(output.exitAreas.size(), 1u);
    EXPECT_FALSE(output.exitAreas.front().empty());
}

TEST(HexCathedralDungeonGeneratorTest, CatacombsThatReturnNoExitAreaFailTheRegion) {
    StoneWorld site(20);
    HexRegionGenerator::RegionInputDef input;
    input.exitAreas = {site.carveExitArea(HexCoord(10, 10, 20), 3)};
    input.minHeight = 30; // nothing can be dug: too few rooms
    HexRandom::seed(1);
    testing::internal::CaptureStdout();
    const HexRegionGenerator::RegionOutputDef output = HexCathedralDungeonGenerator(&site.world, &site.tracker).generate(input);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(output.success);
    EXPECT_TRUE(output.exitAreas.empty());
}

} // namespace
