// The orc village hollowed into a block of stone: the corridor and the flat
// room with its buildings, the planner's groups and sites, and the refusals
// that leave the world untouched.
#include "StoneBlockFixture.h"
#include "TemporaryFolder.h"
#include "TestPaths.h"
#include "geometry/HexGeometry.h"
#include "terrain_generation/special_region_generators/OrcVillageGenerator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

using namespace stone_block;
using Group = OrcVillageGenerator::BlueprintGroup;
using SiteCheck = OrcVillageGenerator::SiteCheck;

// Tests a generator that hollows a corridor and a room with buildings out of solid stone, both
// step by step (shapes, group sorting, headroom, site checks, plan) and through generate as a
// whole. Expected shapes come from seeding HexRandom and calling the shape methods directly, then
// seeding again before generate, so the room's draws have to stay the first ones taken. argv
// decides which blueprint folder is read: tests that need a missing or damaged blueprint switch it
// to a temporary copy and build a new world. Refusals are judged by comparing snapshots taken
// before and after.
class OrcVillageGeneratorTest : public StoneBlockTest {
protected:
    // Members are initialised before the constructor body runs, so program already points at the
    // text of executable when argv is set.
    OrcVillageGeneratorTest() { argv = program; }

    // The blueprints are read from a copy of the shipped ones, less the named file.
    void withoutBlueprint(const std::string& name) {
        // The target folder must not hold the blueprints yet, because copy_file throws when its
        // destination exists. A test that calls this twice has to remove the data folder in
        // between.
        const std::filesystem::path folder = copy.path() / "data" / "blueprints";
        // No executable is placed in bin, but the folder must exist: the blueprint path runs
        // through bin/.. and a POSIX system resolves that only when bin is there.
        std::filesystem::create_directories(copy.path() / "bin");
        std::filesystem::create_directories(folder);
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::path(QUILLMARSH_SOURCE_DIR) / "data" / "blueprints"))
            if (entry.path().stem() != name) std::filesystem::copy_file(entry.path(), folder / entry.path().filename());
        // The string is assigned before data() is taken, since an assignment may move the buffer
        // and leave an earlier pointer dangling.
        copiedExecutable = (copy.path() / "bin" / "quillmarsh").string();
        copiedProgram[0] = copiedExecutable.data();
        argv = copiedProgram;
        // The world is rebuilt after argv has been switched, so that it works from the copy. argv
        // stays on the copy for the rest of the test.
        makeWorld();
    }

    // The group of each shipped blueprint name.
    static std::map<std::string, std::size_t> groupOfBlueprint() {
        // A name listed in two groups would keep the later index. The tests look names up with
        // at(), which throws for a blueprint that no group lists.
        std::map<std::string, std::size_t> groups;
        for (std::size_t i = 0; i < OrcVillageGenerator::VILLAGE_BLUEPRINT_GROUPS.size(); ++i)
            for (const std::string& name : OrcVillageGenerator::VILLAGE_BLUEPRINT_GROUPS[i].blueprints)
                groups[name] = i;
        return groups;
    }

    // Starts at (8, 32, 40) and extends along direction 1 (+q): the room
    // stays inside the block whatever its discs draw.
    const HexCoord position{8, 32, 40};
    const HexCoord2d::HexDirection direction = HexCoord2d::HexDirection(1);
    // This is (10, 32, 40), where the room begins. The centre of its main disc lies ten steps
    // further on, at (20, 32, 40).
    const HexCoord entry = position + stepOf(1) * 2;

    // Must be declared before program: members are initialised in declaration order, and program
    // takes a pointer into this string.
    std::string executable = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
    char* program[1] = {executable.data()};
    TemporaryFolder copy;
    std::string copiedExecutable;
    char* copiedProgram[1] = {nullptr};
};

TEST_F(OrcVillageGeneratorTest, ACorridorLeadsIntoAFlatRoomOfBuildingsRegisteredAsOneRegion) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // generate carves into the world, so each seed needs a fresh block.
        makeWorld();
        OrcVillageGenerator village(world.get(), &tracker);
        // The room's draws come first, so the same seed gives the same room.
        HexRandom::seed(seed);
        const std::set<HexCoord> room = village.createRoomShape(entry, direction);
        const std::set<HexCoord> corridor = village.createCorridorShape(position, direction);
        EXPECT_EQ(corridor.size(), 50u) << "two discs of seven columns sharing two, five levels high";
        // A disc of radius 10 has 1 + 3 * 10 * 11 = 331 columns, and five levels make 1655 cells.
        // The room's further discs can only add to that, hence a lower bound.
        EXPECT_GE(room.size(), 331u * 5) << "the main disc alone";
        EXPECT_EQ(HexGeometry::getAreaMinHeight(room), 40);
        EXPECT_EQ(HexGeometry::getAreaMaxHeight(room), 44);
        EXPECT_TRUE(room.contains(entry));

        // Seeding again replays the draws used above, so generate carves exactly the room held in
        // the local variable.
        HexRandom::seed(seed);
        testing::internal::CaptureStdout();
        const auto result = village.generate({position, direction, 30}, {});
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(result.success) << out;
        EXPECT_TRUE(result.exitArea.empty());
        EXPECT_EQ(out.find("Warning"), std::string::npos) << out;

        const std::set<HexCoord> region = tracker.getRegionCoords(village.getRegionId());
        const std::set<HexCoord> shape = HexGeometry::getUnion(corridor, room);
        // Subtracting the region from the shape leaves nothing only if every shape cell is
        // registered. The reverse difference below is what the buildings add outside the shape.
        EXPECT_TRUE(HexGeometry::subtractArea(shape, region).empty()) << "the corridor and the room";
        const std::set<HexCoord> buildings = HexGeometry::subtractArea(region, shape);
        EXPECT_FALSE(buildings.empty()) << "buildings reach beyond the room";
        EXPECT_EQ(tracker.getRegionIds().size(), 1u);

        // Nothing stands above the top of the room or below its floor in the region.
        EXPECT_EQ(HexGeometry::getAreaMinHeight(region), 40);
        EXPECT_EQ(HexGeometry::getAreaMaxHeight(region), 44);
        // The corridor keeps its floor and is open above it; the roof stays.
        for (const HexCoord& cell : HexGeometry::subtractArea(corridor, room)) {
            if (cell.z == 40) {
                EXPECT_EQ(tile(cell), stone) << cell;
            } else {
                EXPECT_EQ(tile(cell), air) << cell;
            }
        }
        EXPECT_EQ(tile(up(position, 5)), stone) << "the roof";

        // A good part of the floor is dirt; no building rises to the room's top
        // level, which is air throughout (buildings' headroom included) but
        // for the scenery the populator stands on their walls.
        const std::set<HexCoord> floor = SpecialRoomGenerator::layerAt(room, 40);
        std::size_t dirtFloor = 0;
        for (const HexCoord& cell : floor)
            if (tile(cell) == tileId("dirt")) ++dirtFloor;
        // Multiplying instead of dividing keeps the test exact: more than a third must be dirt.
        // For 331 floor cells that means at least 111, since 111 * 3 = 333.
        EXPECT_GT(dirtFloor * 3, floor.size());
        // Runs over the region rather than the room, so the parts of buildings that reach into the
        // rock are tested too. A cell that isn't air passes only if something stands directly
        // under it, at level 43.
        for (const HexCoord& cell : SpecialRoomGenerator::layerAt(region, 44))
            EXPECT_TRUE(tile(cell) == air || tile(up(cell, -1)) != air) << cell;
        std::map<std::string, int> furniture;
        for (const auto& placed : itemsNamed({"orc_forge", "cauldron", "enchanting_table", "copper_anvil"})) {
            ++furniture[placed.name];
            EXPECT_TRUE(region.contains(placed.cell)) << placed.name << " " << placed.cell;
        }
        // Comparing whole maps catches a missing piece as well as a duplicate, because a name that
        // was never placed has no entry.
        EXPECT_EQ(furniture, (std::map<std::string, int>{
                                     {"cauldron", 1}, {"copper_anvil", 1}, {"enchanting_table", 1}, {"orc_forge", 1}}));
    }
}

TEST_F(OrcVillageGeneratorTest, ThePlanHoldsTheRequiredBuildingsFirstInSizeOrderThenOptionalOnesWithinTheirCounts) {
    // The sorted order is worked out once and serves as the reference for every seed, as it
    // depends on the blueprints and not on the draws.
    const std::vector<Group> sorted = OrcVillageGenerator(world.get(), &tracker).sortGroupsBySize(
            OrcVillageGenerator::VILLAGE_BLUEPRINT_GROUPS);
    ASSERT_EQ(sorted.size(), 10u);
    const std::map<std::string, std::size_t> groupOf = groupOfBlueprint();
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        OrcVillageGenerator village(world.get(), &tracker);
        HexRandom::seed(seed);
        const std::set<HexCoord> room = village.createRoomShape(entry, direction);
        const std::set<HexCoord> corridor = village.createCorridorShape(position, direction);
        // Only a plan is asked for here, so the seeds share one world, unlike in the test of
        // generate. The empty set means that no cave cells are forbidden.
        const auto plan = village.planBuildings(room, 40, corridor, {}, OrcVillageGenerator::NO_DEPTH_LIMIT);
        ASSERT_TRUE(plan.has_value());
        ASSERT_GE(plan->size(), 10u);
        ASSERT_LE(plan->size(), 30u);

        // The required ten in the sorted group order: two huts, no totem.
        std::vector<std::string> required;
        for (const Group& group : sorted)
            for (int32_t i = 0; i < group.minCount; ++i) required.push_back(OrcVillageGenerator::describeGroup(group));
        ASSERT_EQ(required.size(), 10u);
        for (std::size_t i = 0; i < required.size(); ++i) {
            const Group& group = OrcVillageGenerator::VILLAGE_BLUEPRINT_GROUPS[groupOf.at((*plan)[i].blueprintName)];
            // Labels of groups are compared, not blueprint names, because any blueprint of the
            // group may fill the place.
            EXPECT_EQ(OrcVillageGenerator::describeGroup(group), required[i]) << i;
        }

        std::map<std::size_t, int32_t> counts;
        std::set<HexCoord> planned;
        for (const auto& building : *plan) {
            ++counts[groupOf.at(building.blueprintName)];
            EXPECT_TRUE(room.contains(building.anchor)) << building.anchor;
            EXPECT_EQ(building.anchor.z, 40);
            // Each footprint is tested before it joins planned; the other way round, every
            // building would overlap itself.
            EXPECT_TRUE(HexGeometry::getIntersection(planned, building.footprint).empty()) << "buildings never overlap";
            // The footprint is widened by its border first, so a building that merely touches the
            // corridor fails too.
            EXPECT_TRUE(HexGeometry::getIntersection(HexGeometry::expandAreaBorder(building.footprint), corridor)
                                .empty());
            planned.insert(building.footprint.begin(), building.footprint.end());
            // The footprint reaches the room's top in every column.
            for (const HexCoord2d& column : HexGeometry::flattenArea(building.footprint))
                EXPECT_TRUE(building.footprint.contains(HexCoord(column.q, column.r, 44))) << building.blueprintName;
        }
        for (std::size_t i = 0; i < OrcVillageGenerator::VILLAGE_BLUEPRINT_GROUPS.size(); ++i) {
            const Group& group = OrcVillageGenerator::VILLAGE_BLUEPRINT_GROUPS[i];
            // Indexing counts gives zero for a group with no building in the plan, which is
            // allowed where the minimum is zero.
            EXPECT_GE(counts[i], group.minCount) << OrcVillageGenerator::describeGroup(group);
            EXPECT_LE(counts[i], group.maxCount) << OrcVillageGenerator::describeGroup(group);
        }
    }
}

TEST_F(OrcVillageGeneratorTest, GroupsAreSortedByTheirLargestBlueprintKeepingTheOrderOfEqualSizes) {
    OrcVillageGenerator village(world.get(), &tracker);
    // The two groups holding only orc_totem are equal in size and differ in minCount, which is how
    // the result shows that their order was kept. The group that also lists the throne room is
    // ranked by that larger blueprint, and the one whose blueprint can't be found comes last.
    const std::vector<Group> groups = {{{"orc_totem"}, 0, 1},
                                       {{"no_such_building"}, 0, 1},
                                       {{"orc_totem"}, 2, 2},
                                       {{"orc_totem", "orc_throne_room"}, 0, 1},
                                       {{"orc_hut_1"}, 0, 1}};
    testing::internal::CaptureStdout();
    const std::vector<Group> sorted = village.sortGroupsBySize(groups);
    const std::string out = testing::internal::GetCapturedStdout();
    std::vector<std::pair<std::string, int32_t>> order;
    for (const Group& group : sorted) order.emplace_back(OrcVillageGenerator::describeGroup(group), group.minCount);
    EXPECT_EQ(order, (std::vector<std::pair<std::string, int32_t>>{{"orc_totem|orc_throne_room", 0},
                                                                   {"orc_hut_1", 0},
                                                                   {"orc_totem", 0},
                                                                   {"orc_totem", 2},
                                                                   {"no_such_building", 0}}));
    EXPECT_NE(out.find("Blueprint no_such_building does not exist"), std::string::npos) << out;
    EXPECT_EQ(OrcVillageGenerator::describeGroup({{}, 0, 0}), "");
}

TEST_F(OrcVillageGeneratorTest, HeadroomFillsEachColumnFromTheBuildingUpToTheRoomsTop) {
    OrcVillageGenerator village(world.get(), &tracker);
    const std::set<HexCoord> shape = {HexCoord(1, 1, 10),                                         // floor only
                                      HexCoord(2, 1, 10), HexCoord(2, 1, 12),                     // up to floor + 2
                                      HexCoord(3, 1, 10), HexCoord(3, 1, 14), HexCoord(3, 1, 15)}; // past the top
    // With the floor at 10 the room's top is 14. Only the highest cell of a column counts: the
    // first column is filled from 11 to 14, the second from 13 to 14 with its gap at 11 left
    // alone, and the third gets nothing because it already reaches the top.
    EXPECT_EQ(village.createHeadroom(shape, 10),
              (std::set<HexCoord>{HexCoord(1, 1, 11), HexCoord(1, 1, 12), HexCoord(1, 1, 13), HexCoord(1, 1, 14),
                                  HexCoord(2, 1, 13), HexCoord(2, 1, 14)}));
}

TEST_F(OrcVillageGeneratorTest, EachSiteTestRejectsItsOwnFault) {
    OrcVillageGenerator village(world.get(), &tracker);
    // The obstacles stand far apart, so each case meets just the one it names.
    const HexCoord site(30, 30, 40);
    const std::set<HexCoord> corridor = {HexCoord(20, 20, 40)};
    const std::set<HexCoord> forbidden = {HexCoord(20, 40, 40)};
    const std::set<HexCoord> planned = {HexCoord(40, 20, 40)};
    tracker.addToRegion(HexCoord(40, 40, 40), 77);
    openToSky(HexCoord(45, 30, 40));
    const HexCoord east = stepOf(1);
    struct Case {
        const char* what;
        HexCoord cell;
        int32_t minHeight;
        SiteCheck expected;
    };
    // Corridor, cave and foreign regions are refused even when they only touch the cell from the
    // side, whereas a planned building blocks only the cells it occupies. The region case one
    // level higher passes because the border is taken within the cell's own level. At q = 0 the
    // cell itself is on the terrain, but its neighbour at q = -1 is not.
    const Case cases[] = {
            {"inside the rock", site, OrcVillageGenerator::NO_DEPTH_LIMIT, SiteCheck::placed},
            {"below the depth limit", site, 41, SiteCheck::depth_limit},
            {"open to the sky", HexCoord(45, 30, 40), 0, SiteCheck::surface_breach},
            {"at the top level", HexCoord(30, 30, 63), 0, SiteCheck::surface_breach},
            {"rim off the terrain", HexCoord(0, 30, 40), 0, SiteCheck::out_of_bounds},
            {"beside the corridor", HexCoord(20, 20, 40) + east, 0, SiteCheck::blocked_corridor},
            {"beside the calling cave", HexCoord(20, 40, 40) + east, 0, SiteCheck::blocked_parent_cave},
            {"touching a planned building", HexCoord(40, 20, 40) + east, 0, SiteCheck::placed},
            {"on a planned building", HexCoord(40, 20, 40), 0, SiteCheck::blocked_other_building},
            {"beside another region", HexCoord(40, 40, 40) + east, 0, SiteCheck::other_region},
            {"a level above another region", HexCoord(40, 40, 41) + east, 0, SiteCheck::placed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(village.checkBlueprintShape({c.cell}, corridor, forbidden, planned, c.minHeight), c.expected)
                << c.what;
}

TEST_F(OrcVillageGeneratorTest, ARefusedVillageLeavesTheWorldUntouched) {
    const HexCoord mainCentre = entry + stepOf(1) * 10;
    std::set<HexCoord> everyStartCell;
    // Ten cells in a row from position, q = 8 to 17. With all of them forbidden the village is
    // refused before the room takes any draw.
    for (int i = 0; i < 10; ++i) everyStartCell.insert(position + stepOf(1) * i);
    struct Case {
        const char* what;
        std::string missingBlueprint;
        std::set<HexCoord> forbidden;
        bool roomOpenToSky;
        bool roomDrawn;     // the room's six draws are spent
        bool planningDrew;  // and some of the planner's
        std::string printed;
    };
    // The missing blueprint comes last: withoutBlueprint leaves argv on the copy, so a case placed
    // after it would lack orc_forge too.
    const Case cases[] = {
            {"every start cell carved", "", everyStartCell, false, false, false, ""},
            {"the room meets one carved cell", "", {up(mainCentre, 2)}, false, true, false, ""},
            {"the room opens to the sky", "", {}, true, true, false, ""},
            {"a required blueprint is missing", "orc_forge", {}, false, true, true,
             "Village blueprint orc_forge is empty or missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.missingBlueprint.empty()) {
            makeWorld();
        } else {
            withoutBlueprint(c.missingBlueprint);
        }
        // The opening has to be made after the world is built and before the first snapshot, or it
        // would count as a change made by generate.
        if (c.roomOpenToSky) openToSky(mainCentre);
        OrcVillageGenerator village(world.get(), &tracker);
        HexRandom::seed(5);
        // Called only for its draws, which bring the random engine to the state a refusal after
        // the room's shape should leave.
        if (c.roomDrawn) village.createRoomShape(entry, direction);
        const Snapshot before = snapshot();

        // Back to the same seed, so that generate starts from the state that the draws above
        // started from.
        HexRandom::seed(5);
        testing::internal::CaptureStdout();
        const auto result = village.generate({position, direction, 30}, c.forbidden);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(result.success);
        EXPECT_TRUE(result.exitArea.empty());
        EXPECT_EQ(village.getRegionId(), 0u);
        Snapshot after = snapshot();
        // How many draws the planner spends isn't fixed here, so it is enough that the next draw
        // differs. It is then made equal so that the comparison below still covers everything
        // else.
        if (c.planningDrew) {
            EXPECT_NE(after.nextDraw, before.nextDraw) << "the planner drew";
            after.nextDraw = before.nextDraw;
        }
        EXPECT_TRUE(after == before) << "tiles, items, regions and random draws";
        // Searching for an empty text succeeds in any output, so a silent refusal needs an exact
        // comparison.
        if (c.printed.empty()) {
            EXPECT_EQ(out, "");
        } else {
            EXPECT_NE(out.find(c.printed), std::string::npos) << out;
        }
    }
}

TEST_F(OrcVillageGeneratorTest, AMissingOptionalBlueprintOnlyKeepsItsBuildingsOut) {
    withoutBlueprint("orc_totem");
    OrcVillageGenerator village(world.get(), &tracker);
    HexRandom::seed(2);
    testing::internal::CaptureStdout();
    const auto result = village.generate({position, direction, 30}, {});
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(result.success) << out;
    // The first message comes from sorting the groups by size, the second from planning. Neither
    // stops the village, because the totem group has a minimum of zero, while a missing orc_forge
    // does.
    EXPECT_NE(out.find("Blueprint orc_totem does not exist"), std::string::npos) << out;
    EXPECT_NE(out.find("Village blueprint orc_totem is empty or missing"), std::string::npos) << out;
    // Only the throne room's two totems.
    EXPECT_EQ(itemsNamed({"orc_totem"}).size(), 2u);
}

// A damaged blueprint ends the village with an error naming its file, at
// once: a cell two million columns off used to clear headroom for minutes.
TEST_F(OrcVillageGeneratorTest, ADamagedBlueprintIsAnErrorNamingItsFile) {
    const std::vector<std::pair<std::string, std::string>> damages = {
        {"    -2000000,0,99999: stone_wall\n", "the tiles cell -2000000,0,99999 lies outside the blueprint's world"},
        {"    0,0: stone_wall\n", "Error: invalid coord: 0,0."},
    };
    for (const auto& [line, reason] : damages) {
        SCOPED_TRACE(line);
        // Leaving the blueprint out makes room for the damaged one written below, and the shipped
        // file is never touched.
        withoutBlueprint("orc_totem");
        // As the game names it: beside the executable's folder.
        const std::filesystem::path file = copy.path() / "bin" / ".." / "data" / "blueprints" / "orc_totem.txt";
        {
            // The stream lives in its own block so that it is closed, and its text written out,
            // before generate reads the file.
            std::ofstream out(file);
            out << "blueprint\n{\n    world_size: 32\n    origin: 16,16,32\n}\ntiles\n{\n    0,0,0: stone_wall\n"
                << line << "}\n";
        }
        OrcVillageGenerator village(world.get(), &tracker);
        HexRandom::seed(2);
        // Stays empty if nothing is thrown, and then the prefix test below fails.
        std::string error;
        testing::internal::CaptureStdout();
        try {
            village.generate({position, direction, 30}, {});
        } catch (const std::exception& raised) {
            error = raised.what();
        }
        // Placed after the catch so that it runs on both paths. GoogleTest allows one capture of
        // stdout at a time, and one left open would break the next pass.
        testing::internal::GetCapturedStdout();
        // rfind with position 0 looks only at the start, so the result is 0 exactly when the error
        // begins with this text. Whatever follows the reason is left open.
        EXPECT_EQ(error.rfind("Error. The blueprint " + file.string() + " could not be loaded: " + reason, 0), 0u)
            << error;
        // Clears the copied blueprints, since the next pass copies them again and copy_file would
        // throw on files that are still there.
        std::filesystem::remove_all(copy.path() / "data");
    }
}

} // namespace
