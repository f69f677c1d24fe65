// The abandoned kitchen, workshop and barracks carved into a block of
// stone: the start-cell search, the shape test, the walls, floors, door and
// ladder, the furniture and beds, the region, and the refusals that leave
// the world as it was.
#include "StoneBlockFixture.h"
#include "geometry/HexGeometry.h"
#include "terrain/HexTileLibrary.h"
#include "terrain_generation/special_region_generators/AbandonedBarracksGenerator.h"
#include "terrain_generation/special_region_generators/AbandonedKitchenGenerator.h"
#include "terrain_generation/special_region_generators/AbandonedWorkshopGenerator.h"
#include "terrain_generation/special_region_generators/CollapsedAltarGenerator.h"
#include "HexIdMaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace {

using namespace stone_block;

// The names by which itemsNamed picks out the pieces a generator placed. A bed is two items, so
// both halves are listed; a new kind of furniture has to be added here before the placement checks
// below will look at it.
const std::set<std::string> ROOM_FURNITURE = {"cauldron", "crate",    "furnace",        "table",          "workbench",
                                              "copper_anvil", "stone_anvil", "wooden_bed_bot", "wooden_bed_top"};

// Holds one shared request for all tests: the search position, its direction and a builder for the
// generator input. The tests derive the expected shapes from the same position and direction, so
// changing either moves the request and the expectation together.
class AbandonedRoomGeneratorTest : public StoneBlockTest {
protected:
    // The input of a room whose search starts at (20, 20, 40) running in direction 0.
    const HexCoord position{20, 20, 40};
    const HexCoord2d::HexDirection direction = HexCoord2d::HexDirection(0);
    // The default minimum of 20 lies well below the lowest level of a one-storey room (40) and of
    // the barracks (35), so depth refuses a room only where a test raises the value.
    SpecialRegionGenerator::GenerationInput input(int32_t minHeight = 20) const {
        return {position, direction, minHeight};
    }
    // generateAreaCoords returns a vector, while the membership tests and subtractArea work on
    // sets.
    static std::set<HexCoord> toSet(const std::vector<HexCoord>& cells) { return {cells.begin(), cells.end()}; }
};

// Blocks the search line cell by cell. With nine cells forbidden, i = 0 to 8, the answer is the
// tenth at nine steps; forbidding that one too leaves no candidate and gives nullopt.
TEST_F(AbandonedRoomGeneratorTest, TheStartIsTheFirstUncarvedCellOfTenAlongTheDirection) {
    AbandonedKitchenGenerator kitchen(world.get(), &tracker);
    const HexCoord unit = stepOf(0);
    EXPECT_EQ(kitchen.findStartPos(position, direction, {}), position);
    EXPECT_EQ(kitchen.findStartPos(position, direction, {position}), position + unit);
    std::set<HexCoord> forbidden;
    for (int i = 0; i < 9; ++i) forbidden.insert(position + unit * i);
    EXPECT_EQ(kitchen.findStartPos(position, direction, forbidden), position + unit * 9);
    forbidden.insert(position + unit * 9);
    EXPECT_EQ(kitchen.findStartPos(position, direction, forbidden), std::nullopt);
    // Cells are compared with their level: forbidding (20, 20, 41) does not block the start at
    // (20, 20, 40).
    EXPECT_EQ(kitchen.findStartPos(position, direction, {up(position, 1)}), position) << "another level";
}

// A hex disc of radius 3 has 1 + 6 + 12 + 18 = 37 columns, and five levels, 40 to 44, make 185
// cells. The centre lies three steps from the start, which puts the start on the rim, where the
// door goes.
TEST_F(AbandonedRoomGeneratorTest, TheShapeIsADiscWithTheStartOnItsOuterRing) {
    AbandonedKitchenGenerator kitchen(world.get(), &tracker);
    for (int d = 0; d < 6; ++d) {
        const std::set<HexCoord> shape = kitchen.createRoomShape(position, HexCoord2d::HexDirection(d));
        ASSERT_EQ(shape.size(), 185u) << d;
        const HexCoord centre = position + stepOf(d) * 3;
        for (const HexCoord& cell : shape) {
            EXPECT_LE(cell.getDistance2d(centre), 3) << cell;
            EXPECT_GE(cell.z, 40);
            EXPECT_LE(cell.z, 44);
        }
        EXPECT_TRUE(shape.contains(position));
    }
}

// Each refusal is tried alone, with the other conditions met, so a failure points at one rule. The
// forbidden cells stand for space the caller has already carved: the shape may touch it in one
// connected patch of at most five columns.
TEST_F(AbandonedRoomGeneratorTest, TheShapeTestRefusesDepthCoverTouchBoundsAndRegions) {
    AbandonedKitchenGenerator kitchen(world.get(), &tracker);
    const std::set<HexCoord> shape = kitchen.createRoomShape(position, direction);
    const HexCoord centre = position + stepOf(0) * 3;
    // A patch of the caller's cells at the shape's floor: the start column and its neighbours.
    const auto patch = [&](int columns, const HexCoord& from) {
        // Takes the first cells of the seven in a disc of radius 1 around the given cell; the
        // bound of 7 keeps the index inside that vector.
        std::set<HexCoord> cells;
        const std::vector<HexCoord> around = HexCoord::generateAreaCoords(1, from);
        for (int i = 0; i < columns && i < 7; ++i) cells.insert(around[static_cast<std::size_t>(i)]);
        return cells;
    };
    // The start and the cell six steps on are opposite ends of the disc, each three steps from the
    // centre. Two columns are well under the limit of five, so it is their being apart that
    // refuses the shape.
    std::set<HexCoord> twoPatches = {position, position + stepOf(0) * 6};
    std::set<HexCoord> fiveConnected = patch(5, centre);
    std::set<HexCoord> sixConnected = patch(6, centre);
    // One call of the shape test: the cells already carved, the lowest level allowed and the
    // expected answer. The name is printed when the answer differs.
    struct Case {
        const char* name;
        std::set<HexCoord> forbidden;
        int32_t minHeight;
        bool expected;
    };
    const std::vector<Case> cases = {
            {"nothing in the way", {}, 20, true},
            {"lowest level at the minimum", {}, 40, true},
            {"lowest level one below the minimum", {}, 41, false},
            {"a patch of five columns", fiveConnected, 20, true},
            {"the same columns on every level", [&] {
                 // Repeats the five columns on all five levels, 25 cells in all, and is still
                 // accepted: the limit counts columns, not cells.
                 std::set<HexCoord> cells;
                 for (const HexCoord& c : fiveConnected)
                     for (int k = 0; k <= 4; ++k) cells.insert(up(c, k));
                 return cells;
             }(), 20, true},
            {"a patch of six columns", sixConnected, 20, false},
            {"two separate patches", twoPatches, 20, false},
    };
    for (const Case& c : cases) EXPECT_EQ(kitchen.checkShapeIntersections(shape, c.forbidden, c.minHeight), c.expected) << c.name;

    // Cover: one column open to the sky; the top of the world.
    openToSky(up(centre, 4));
    EXPECT_FALSE(kitchen.checkShapeIntersections(shape, {}, 20));
    // Starts again from an unopened block, since the column opened to the sky would refuse every
    // later shape above it. The new generator is built afterwards because it is handed the pointer
    // from world.get().
    makeWorld();
    AbandonedKitchenGenerator again(world.get(), &tracker);
    EXPECT_TRUE(again.checkShapeIntersections(shape, {}, 20));
    EXPECT_FALSE(again.checkShapeIntersections(again.createRoomShape(HexCoord(20, 20, 59), direction), {}, 20))
            << "rises to level 63, with nothing above";
    // Bounds: a disc over the edge of the terrain.
    EXPECT_FALSE(again.checkShapeIntersections(again.createRoomShape(HexCoord(1, 20, 40), HexCoord2d::HexDirection(3)),
                                               {}, 20));
    // Regions: a single cell already taken.
    tracker.addToRegion(up(centre, 2), 77);
    // One cell inside the shape that belongs to another region is enough to refuse it, although no
    // tile was changed and no cell is forbidden.
    EXPECT_FALSE(again.checkShapeIntersections(shape, {}, 20));
}

// Builds both one-storey rooms under six seeds and compares every cell of the shape with the tile
// expected there. The seed varies the furniture, so those checks use ranges and allowed cells,
// while walls, floor and door are the same each time.
TEST_F(AbandonedRoomGeneratorTest, KitchenAndWorkshopAreOneWalledStoreyBehindADoorWithTheirFurniture) {
    const uint64_t brick = tileId("brick"), wall = tileId("wall_white"), door = tileId("wood_door");
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        for (bool isKitchen : {true, false}) {
            SCOPED_TRACE(std::string(isKitchen ? "kitchen" : "workshop") + " seed " + std::to_string(seed));
            makeWorld();
            std::unique_ptr<SpecialRoomGenerator> room;
            if (isKitchen) room = std::make_unique<AbandonedKitchenGenerator>(world.get(), &tracker);
            else room = std::make_unique<AbandonedWorkshopGenerator>(world.get(), &tracker);
            // The caller's corridor ends on the position: the room starts one column further.
            HexRandom::seed(seed);
            // Forbidding the position moves the start to the next cell. The disc then reaches away
            // from the corridor and the position lies four steps from its centre, just outside the
            // radius of 3, so the shape does not touch it.
            const auto result = room->generate(input(), {position});
            ASSERT_TRUE(result.success);
            EXPECT_TRUE(result.exitArea.empty());
            const HexCoord start = position + stepOf(0);
            const std::set<HexCoord> shape = room->createRoomShape(start, direction);
            const std::set<HexCoord> walls = HexGeometry::getAreaBorder(shape);
            for (const HexCoord& cell : shape) {
                // The order of the cases matters. The floor level comes first because its rim
                // would otherwise count as wall, and the door cells, levels 41 to 43 of the start
                // column, come before the walls because that column is on the rim.
                const uint64_t expected = cell.z == 40 ? brick
                                          : cell.q == start.q && cell.r == start.r && cell.z >= 41 && cell.z <= 43 ? door
                                          : walls.contains(cell) ? wall
                                                                 : air;
                // Scenery of the biome may stand on the floor.
                if (expected == air && tile(cell) != air) {
                    EXPECT_EQ(cell.z, 41) << cell;
                    continue;
                }
                ASSERT_EQ(tile(cell), expected) << cell;
            }
            EXPECT_EQ(tile(up(start, 4)), wall) << "the wall above the door";
            EXPECT_EQ(tile(up(start, 5)), stone) << "the rock above the room";
            // The region is the whole shape, with walls, floor and door, not just the hollow
            // inside.
            EXPECT_EQ(tracker.getRegionCoords(room->getRegionId()), shape);

            // The pieces stand on the furniture ring away from the door, never twice on one cell.
            const std::set<HexCoord> floor = SpecialRoomGenerator::layerAt(shape, start.z);
            std::set<HexCoord> allowed = HexGeometry::subtractArea(SpecialRoomGenerator::furnitureRing(floor),
                                                                   toSet(HexCoord::generateAreaCoords(1, start)));
            // The ring one step inside the walls has 12 cells. The start sits at a corner of the
            // outer ring and touches one of them, which leaves 11.
            ASSERT_EQ(allowed.size(), 11u);
            std::map<std::string, int> counts;
            std::set<HexCoord> used;
            for (const auto& piece : itemsNamed(ROOM_FURNITURE)) {
                ++counts[piece.name];
                EXPECT_TRUE(allowed.contains(piece.cell)) << piece.name << " at " << piece.cell;
                EXPECT_TRUE(used.insert(piece.cell).second) << piece.cell;
            }
            int total = 0;
            // This loop has to run before the lookups by name below: operator[] adds a zero entry
            // for a missing name, and such an entry would fail the check that each count is 1.
            for (const auto& [name, count] : counts) {
                EXPECT_EQ(count, 1) << name;
                total += count;
            }
            EXPECT_GE(total, 3);
            EXPECT_LE(total, 5);
            if (isKitchen) {
                EXPECT_EQ(counts["cauldron"], 1);
                EXPECT_EQ(counts["copper_anvil"] + counts["stone_anvil"], 0);
            } else {
                EXPECT_EQ(counts["cauldron"], 0);
            }
            EXPECT_FALSE(EventHandler::getInstance()->isInitialized()) << "the bus is closed again";
        }
    }
}

// The start is on the upper storey: with z0 = 35 the lower storey covers levels 35 to 39 and the
// upper one 40 to 44. Two storeys of 185 cells make the 370 expected.
TEST_F(AbandonedRoomGeneratorTest, TheBarracksHasTwoStoreysJoinedByALadderAndBedsOnFreeCells) {
    const uint64_t brick = tileId("brick"), wall = tileId("wall_white"), door = tileId("wood_door");
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        makeWorld();
        AbandonedBarracksGenerator barracks(world.get(), &tracker);
        HexRandom::seed(seed);
        ASSERT_TRUE(barracks.generate(input(), {}).success);
        const HexCoord start = position;
        const int z0 = start.z - 5;
        const std::set<HexCoord> shape = barracks.createRoomShape(start, direction);
        ASSERT_EQ(shape.size(), 370u);
        EXPECT_EQ(HexGeometry::getAreaMinHeight(shape), z0);
        EXPECT_EQ(tracker.getRegionCoords(barracks.getRegionId()), shape);

        // The ladder: one column of the lower storey's inside, not beside the start column.
        std::vector<HexCoord> ladderColumn;
        // Level z0 + 1 is the first above the lower floor, where the ladder stands. Looking at
        // this one level finds each ladder column once, and the size is asserted before the first
        // element is read.
        for (const HexCoord& c : SpecialRoomGenerator::layerAt(shape, z0 + 1))
            if (HexTileLibrary::getInstance()->isTileLadder(tile(c))) ladderColumn.push_back(c);
        ASSERT_EQ(ladderColumn.size(), 1u);
        const HexCoord ladder = ladderColumn[0];
        // Distances ignore the level, so the ladder on level 36 can be compared with the start on
        // level 40. At most 2 from the centre keeps it off the walls, and at least 2 from the
        // start keeps it clear of the door.
        EXPECT_GE(ladder.getDistance2d(start), 2);
        EXPECT_LE(ladder.getDistance2d(start + stepOf(0) * 3), 2);
        EXPECT_EQ(tile(up(ladder, 0)), tileId("ladder_bot"));
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(tile(up(ladder, k)), tileId("ladder_mid"));
        EXPECT_EQ(tile(up(ladder, 4)), tileId("ladder_top")) << "in the upper floor";

        const std::set<HexCoord> walls = HexGeometry::getAreaBorder(shape);
        for (const HexCoord& cell : shape) {
            // The ladder's levels 36 to 40 were checked above and are left out, including the one
            // that replaces a brick of the upper floor. Its column on level 35 is still checked as
            // floor.
            if (cell.q == ladder.q && cell.r == ladder.r && cell.z > z0 && cell.z <= z0 + 5) continue;
            const bool floor = cell.z == z0 || cell.z == z0 + 5;
            const bool doorCell = cell.q == start.q && cell.r == start.r && cell.z >= start.z + 1 && cell.z <= start.z + 3;
            const uint64_t expected = floor ? brick : doorCell ? door : walls.contains(cell) ? wall : air;
            if (expected == air && tile(cell) != air) {
                EXPECT_TRUE(cell.z == z0 + 1 || cell.z == z0 + 6) << "scenery stands on a floor: " << cell;
                continue;
            }
            ASSERT_EQ(tile(cell), expected) << cell;
        }

        // Beds and furniture on each storey's ring, away from the ladder and,
        // upstairs, from the door.
        const std::set<HexCoord> ladderZone = toSet(HexCoord::generateAreaCoords(1, ladder));
        // The door zone lies on the start's level and so applies to upper-storey pieces directly.
        // The ladder zone lies on level 36, which is why each piece is moved to the ladder's level
        // before it is looked up there.
        const std::set<HexCoord> doorZone = toSet(HexCoord::generateAreaCoords(1, start));
        std::map<int, int> beds, pieces;
        std::map<HexCoord, std::pair<std::string, int32_t>> byCell;
        for (const auto& piece : itemsNamed(ROOM_FURNITURE)) {
            ASSERT_TRUE(piece.cell.z == z0 || piece.cell.z == z0 + 5) << piece.cell;
            const std::set<HexCoord> ring = SpecialRoomGenerator::furnitureRing(SpecialRoomGenerator::layerAt(shape, piece.cell.z));
            EXPECT_TRUE(ring.contains(piece.cell)) << piece.name << piece.cell;
            EXPECT_FALSE(ladderZone.contains(HexCoord(piece.cell.q, piece.cell.r, ladder.z))) << piece.name << piece.cell;
            if (piece.cell.z == start.z) {
                EXPECT_FALSE(doorZone.contains(piece.cell)) << piece.name << piece.cell;
            }
            // emplace reports false when the cell is already taken, so this also proves that no
            // two pieces, bed halves included, share a cell.
            EXPECT_TRUE(byCell.emplace(piece.cell, std::make_pair(piece.name, piece.orientation)).second) << piece.cell;
            // A bed is counted by its bottom half. The top half is left out of both counts, or
            // each bed would also pass for a piece of furniture.
            if (piece.name == "wooden_bed_bot") ++beds[piece.cell.z];
            else if (piece.name != "wooden_bed_top") ++pieces[piece.cell.z];
        }
        for (int storey : {z0, z0 + 5}) {
            EXPECT_LE(beds[storey], 2) << storey;
            EXPECT_GE(pieces[storey], 1) << storey;
            EXPECT_LE(pieces[storey], 2) << storey;
        }
        // A bed's orientation is the direction from its bottom half to its top half, and both
        // halves carry the same one. The check for the head comes first, so the operator[] after
        // it does not insert into the map being walked.
        for (const auto& [cell, what] : byCell) {
            if (what.first != "wooden_bed_bot") continue;
            const HexCoord head = cell + stepOf(what.second);
            ASSERT_TRUE(byCell.contains(head)) << cell;
            EXPECT_EQ(byCell[head], std::make_pair(std::string("wooden_bed_top"), what.second));
        }
    }
}

TEST_F(AbandonedRoomGeneratorTest, ARefusedRoomLeavesTheWorldAndTheRandomSequenceAsTheyWere) {
    using Make = std::function<std::unique_ptr<SpecialRegionGenerator>()>;
    // The lambdas capture by reference and read world.get() when called, so each generator is
    // built on the world that makeWorld set up for that round, not on the one present when this
    // list was made.
    const std::vector<std::pair<const char*, Make>> kinds = {
            {"kitchen", [&] { return std::make_unique<AbandonedKitchenGenerator>(world.get(), &tracker); }},
            {"workshop", [&] { return std::make_unique<AbandonedWorkshopGenerator>(world.get(), &tracker); }},
            {"barracks", [&] { return std::make_unique<AbandonedBarracksGenerator>(world.get(), &tracker); }},
            {"collapsed altar", [&] { return std::make_unique<CollapsedAltarGenerator>(world.get(), &tracker); }},
    };
    std::set<HexCoord> tenCarved;
    for (int i = 0; i < 10; ++i) tenCarved.insert(position + stepOf(0) * i);
    struct Refusal {
        const char* why;
        std::set<HexCoord> forbidden;
        int32_t minHeight;
    };
    // Ten carved cells use up the whole start search. A minimum of 45 lies above the start level
    // of 40, so with no cell forbidden the request fails on depth instead.
    const std::vector<Refusal> refusals = {{"no start cell", tenCarved, 20}, {"too deep", {}, 45}};
    for (const auto& [name, make] : kinds) {
        for (const Refusal& refusal : refusals) {
            SCOPED_TRACE(std::string(name) + ": " + refusal.why);
            makeWorld();
            HexRandom::seed(9);
            const Snapshot before = snapshot();
            // Seeding again puts the random sequence back where it stood for the first snapshot. A
            // draw made by the refused generate would then show up as a difference in the second
            // one.
            HexRandom::seed(9);
            const auto result = make()->generate({position, direction, refusal.minHeight}, refusal.forbidden);
            EXPECT_FALSE(result.success);
            EXPECT_TRUE(result.exitArea.empty());
            EXPECT_TRUE(snapshot() == before) << "no tile, item, region or draw";
        }
    }
}

// One generator object builds two rooms: getRegionId gives the id of the latest success, so the
// first id is saved before the second call. The second start is 20 cells away, which keeps the two
// discs of radius 3 apart.
TEST_F(AbandonedRoomGeneratorTest, EverySuccessTakesAFreshRegionIdAndClosesTheBus) {
    AbandonedWorkshopGenerator workshop(world.get(), &tracker);
    HexRandom::seed(3);
    const uint64_t before = HexIdMaker::getInstance()->getLastId();
    ASSERT_TRUE(workshop.generate(input(), {}).success);
    const uint64_t first = workshop.getRegionId();
    EXPECT_GT(first, before);
    ASSERT_TRUE(workshop.generate({HexCoord(20, 40, 40), direction, 20}, {}).success);
    EXPECT_GT(workshop.getRegionId(), first);
    EXPECT_EQ(tracker.getRegionIds(), (std::set<uint64_t>{first, workshop.getRegionId()}));

    // addItemToPos does not restore the state it found: a caller that had the event bus open finds
    // it closed afterwards.
    EventHandler::getInstance()->initialize();
    workshop.addItemToPos("crate", HexCoord(30, 30, 40), HexCoord2d::HexDirection(4));
    EXPECT_FALSE(EventHandler::getInstance()->isInitialized()) << "closed even though it was open";
    EXPECT_EQ(itemNamesOn(HexCoord(30, 30, 40)), std::vector<std::string>{"crate"});
}

} // namespace
