// The catacombs dug into worlds of solid stone (levels 0 to 44) fed with a
// hand-made exit area: the corridor checks and digging, the connecting
// corridor scan, rooms, ladders and spirals, the purposes and furniture given
// to the rooms by threat, the dead-end loot, and whole runs of the generator
// on fixed seeds.
#include "CatacombWorldFixture.h"
#include "TemporaryFolder.h"
#include "cities/HexCathedralGenerator.h"
#include "geometry/HexGeometry.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexLootLibrary.h"
#include "random/HexRandom.h"
#include "terrain_generation/HexRegionTracker.h"
#include "terrain_generation/HexRoomGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using flat_world::tileId;
using Generator = HexCathedralGenerator;

// The offset of one column in the given direction, without a change of level, so start + step(1) *
// 8 is the cell eight columns further along q. The numbers 0 to 5 are the ones dir takes, and the
// cast does not check them.
HexCoord step(int direction) {
    return HexCoord(HexCoord2d::HexCoord2dFromDirection(static_cast<HexCoord2d::HexDirection>(direction)));
}

HexCoord2d::HexDirection dir(int direction) { return static_cast<HexCoord2d::HexDirection>(direction); }

using catacomb_world::ROCK_TOP;
using catacomb_world::StoneWorld;
using catacomb_world::up;

// ---------------------------------------------------------------------------
// Corridors

TEST(HexCathedralGeneratorCorridorTest, ACorridorIsThreeColumnsOfClearSpaceOnAWoodenFloorInsideBrickWalls) {
    // The last two arguments are the clear width and the clear height. Width 3 leaves the axis and
    // one column on each side open, and the walls stand on a further column each side, which makes
    // the floor 3 + 2 = 5 columns wide.
    StoneWorld site(32);
    Generator generator(&site.world, &site.tracker);
    const HexCoord start(8, 16, 20);
    ASSERT_TRUE(generator.tryBuildCorridor(start, start + step(1) * 8, 3, 4));

    // A column on the corridor's axis, one beside it and one two columns off.
    const HexCoord axis(12, 16, 20);
    // The corridor runs in direction 1, so a step in direction 2 leaves the axis sideways: one
    // step is still clear space, two steps reach the wall column.
    const HexCoord beside = axis + step(2);
    const HexCoord wall = axis + step(2) * 2;
    for (const HexCoord& cell : {axis, beside}) {
        EXPECT_EQ(site.tileName(cell), "wood") << cell;
        for (int level = 1; level <= 4; ++level) {
            EXPECT_EQ(site.tileName(up(cell, level)), "air") << up(cell, level);
        }
        // The floor is at 20 and the clear height is 4, so levels 21 to 24 are dug and level 25
        // must be left as it was.
        EXPECT_EQ(site.tileName(up(cell, 5)), "stone") << "the ceiling stays rock";
    }
    EXPECT_EQ(site.tileName(wall), "wood") << "the floor is five columns wide";
    for (int level = 1; level <= 4; ++level) {
        EXPECT_EQ(site.tileName(up(wall, level)), "dark_brick_wall");
        // The wall must also be in the generator's own record of wall cells, not only in the
        // terrain, since a caller may ask either.
        EXPECT_EQ(generator.getWallTiles().count(up(wall, level)), 1u);
    }
    EXPECT_EQ(generator.getStructureTiles().count(up(axis, 2)), 1u);
    // The structure record ends with the clear height: level 22 on the axis belongs to it, the
    // untouched rock at level 25 over the wall does not.
    EXPECT_EQ(generator.getStructureTiles().count(up(wall, 5)), 0u);
}

TEST(HexCathedralGeneratorCorridorTest, ACorridorWithinOneColumnHasNoSamplesAndDigsNothing) {
    StoneWorld site(32);
    Generator generator(&site.world, &site.tracker);
    const HexCoord start(16, 16, 20);
    // The end lies straight above the start, so there is no horizontal distance to sample. The
    // call still returns true, which means that true alone does not tell a caller that anything
    // was dug.
    EXPECT_TRUE(generator.tryBuildCorridor(start, up(start, 3), 3, 4));
    EXPECT_TRUE(generator.getStructureTiles().empty());
    EXPECT_EQ(site.tileName(up(start, 1)), "stone");
}

TEST(HexCathedralGeneratorCorridorTest, TheChecksRefuseTheSkyTheEdgeTheLowestLevelAndOtherRegions) {
    StoneWorld site(32);
    Generator generator(&site.world, &site.tracker);
    // With the lowest level at 10, the attempt at level 9 below has to fail by a single level.
    generator.setMinHeight(10);
    const auto tryAt = [&](const HexCoord& start) {
        // The same six columns along q, width and height are used for each attempt, so only the
        // place decides whether it is refused.
        return generator.tryBuildCorridor(start, start + step(1) * 6, 3, 4);
    };
    // The scan for rock starts one level above the ceiling: at 44 it finds
    // stone, at 45 only air up to the top.
    EXPECT_TRUE(generator.checkCorridorSurfaceBreach(HexCoord(8, 8, 40), HexCoord(14, 8, 40), 3, 4));
    // True stands for a breach here. With the floor at 39 the scan starts at 39 + 4 + 1 = 44, the
    // last stone level; with the floor at 40 it starts at 45 and meets no rock.
    EXPECT_FALSE(generator.checkCorridorSurfaceBreach(HexCoord(8, 8, 39), HexCoord(14, 8, 39), 3, 4));
    EXPECT_FALSE(tryAt(HexCoord(8, 8, 40)));
    EXPECT_FALSE(tryAt(HexCoord(1, 8, 20))) << "within two columns of the edge";
    EXPECT_FALSE(tryAt(HexCoord(8, 8, 9))) << "below the lowest level";
    // The floor and walls reach two columns from the axis at r 16, while this cell lies at r 19.
    // The region check therefore has to look one column beyond what the corridor would occupy.
    site.tracker.addToRegion(HexCoord(11, 19, 23), 77); // three columns off the axis, top level
    EXPECT_FALSE(tryAt(HexCoord(8, 16, 20)));
    EXPECT_TRUE(generator.getStructureTiles().empty()) << "a refused corridor digs nothing";
    // The row at r 24 is five columns from the foreign region's cell and clear of the edge, so the
    // same generator digs again after its refusals.
    EXPECT_TRUE(tryAt(HexCoord(8, 24, 20)));
}

TEST(HexCathedralGeneratorCorridorTest, ACorridorMayRunIntoOneStructureButNeverJoinTwo) {
    StoneWorld site(32);
    Generator generator(&site.world, &site.tracker);
    const HexCoord start(6, 16, 20);
    const HexCoord end = start + step(1) * 12;
    // Two cells stacked on one column count as one piece, so the corridor from q 6 to q 18 may run
    // into them.
    generator.addStructureTiles({HexCoord(9, 16, 21), HexCoord(9, 16, 22)});
    EXPECT_TRUE(generator.checkCorridorSpacedFromStructures(start, end, 3, 4));
    // This cell is five columns from the first piece with nothing between them. The corridor would
    // now touch two separate pieces and join them, which the check refuses.
    generator.addStructureTiles({HexCoord(14, 16, 21)});
    EXPECT_FALSE(generator.checkCorridorSpacedFromStructures(start, end, 3, 4));
}

TEST(HexCathedralGeneratorCorridorTest, TheThinFootprintMaySharenineteenStructureCellsButNotTwenty) {
    StoneWorld site(32);
    Generator generator(&site.world, &site.tracker);
    const HexCoord start(6, 16, 20);
    const HexCoord end = start + step(1) * 4;
    // The floor cells of one connected strip along the axis and beside it.
    std::vector<HexCoord> strip;
    // Four values of q times five of r give 20 cells, listed in order of q and then r, so that
    // taking them from the front yields a compact patch.
    for (int q = 6; q <= 9; ++q)
        for (int r = 14; r <= 18; ++r) strip.push_back(HexCoord(q, r, 20));
    // The thin footprint: radius 2 around the samples, half a column apart.
    std::set<HexCoord> thin;
    double q = 6.0;
    // Eight samples at q 6.0, 6.5 and so on up to 9.5; the corridor's end at q 10 is not sampled.
    // Neighbouring areas overlap, and the set keeps each cell once.
    for (int i = 0; i < 8; ++i, q += 0.5) {
        for (const HexCoord& cell : HexCoord::generateAreaCoords(2, HexCoord::fromFractionalCoord(q, 16.0, 20.0))) {
            thin.insert(cell);
        }
    }
    std::set<HexCoord> shared;
    for (const HexCoord& cell : strip) {
        // The cap stops at 19 cells, the largest overlap the check still accepts, and only cells
        // inside the thin footprint are taken because others would not count towards it.
        if (thin.count(cell) != 0 && shared.size() < 19) shared.insert(cell);
    }
    ASSERT_EQ(shared.size(), 19u);
    // Eroding from one cell takes away what is connected to it, so an empty rest proves that the
    // 19 cells are a single piece. Otherwise the check could refuse them for being two pieces
    // rather than for their number.
    ASSERT_TRUE(HexGeometry::erodeFromPoint(shared, *shared.begin()).empty());
    generator.addStructureTiles(shared);
    EXPECT_TRUE(generator.checkCorridorSpacedFromStructures(start, end, 3, 4));
    for (const HexCoord& cell : thin) {
        // The twentieth cell has to lie in the footprint, be new and be connected to the other 19.
        // Then the refusal that follows can only come from the count.
        if (shared.count(cell) == 0 && HexGeometry::erodeFromPoint(HexGeometry::getUnion(shared, {cell}), cell).empty()) {
            generator.addStructureTiles({cell});
            // One cell is enough: 19 + 1 = 20 is the first refused number.
            break;
        }
    }
    EXPECT_FALSE(generator.checkCorridorSpacedFromStructures(start, end, 3, 4));
}

TEST(HexCathedralGeneratorCorridorTest, TheConnectingScanFindsTheFirstFullyBuiltRowAfterRock) {
    StoneWorld site(40);
    Generator generator(&site.world, &site.tracker);
    // Catacombs behind the dead end (q up to 15) and again from q 21 on.
    std::set<HexCoord> built;
    // The gap of rock runs from q 16 to q 20. The built parts span r 8 to 24, wide enough around r
    // 16 that the rows of probes do not run off their sides.
    for (int q = 5; q <= 35; ++q)
        for (int r = 8; r <= 24; ++r)
            if (q <= 15 || q >= 21) built.insert(HexCoord(q, r, 20));
    generator.addStructureTiles(built);
    // Direction 1 runs along q; the probes of row i lie at q 15+i to 17+i.
    const auto [found, rows] = generator.checkConnectingCorridor(HexCoord(16, 16, 20), dir(1), 5);
    EXPECT_TRUE(found);
    // Row 5 covers q 20 to 22 and still touches rock at 20. Row 6 covers q 21 to 23, the first row
    // after the gap whose probes are all on built cells.
    EXPECT_EQ(rows, 6);
    // Nothing ahead within ten rows.
    const auto [none, zero] = generator.checkConnectingCorridor(HexCoord(16, 16, 20), dir(4), 5);
    EXPECT_FALSE(none);
    // A scan without a find returns a row count of zero, so the flag has to be read before the
    // count is used.
    EXPECT_EQ(zero, 0);
}

TEST(HexCathedralGeneratorCorridorTest, ALeftoverDeadEndIsJoinedToTheCatacombsAheadOfIt) {
    StoneWorld site(40);
    Generator generator(&site.world, &site.tracker);
    // The first corridor ends at q 14 and the second one crosses its line at q 22, which leaves a
    // dead end facing the side of another corridor.
    ASSERT_TRUE(generator.tryBuildCorridor(HexCoord(6, 16, 20), HexCoord(14, 16, 20), 3, 4));
    ASSERT_TRUE(generator.tryBuildCorridor(HexCoord(22, 10, 20), HexCoord(22, 22, 20), 3, 4));
    // Column 18 lies in the gap between the two corridors. Checking that it is rock first shows
    // that the air found later comes from the joining corridor.
    EXPECT_EQ(site.tileName(HexCoord(18, 16, 21)), "stone");
    generator.buildConnectingCorridor(HexCoord(14, 16, 20), dir(1), 8);
    EXPECT_EQ(site.tileName(HexCoord(18, 16, 21)), "air");
    EXPECT_EQ(site.tileName(HexCoord(18, 16, 20)), "wood");
}

// ---------------------------------------------------------------------------
// Rooms, ladders and spirals

TEST(HexCathedralGeneratorRoomTest, ARoomMeetingNoCatacombsIsWalledAllRoundWithoutADoor) {
    StoneWorld site(32);
    Generator generator(&site.world, &site.tracker);
    const std::set<HexCoord> shape = generator.findRoomShape(HexCoord(16, 16, 20), 3, 1, dir(0), false, 19);
    // A hexagon of radius 3 has 1 + 6 + 12 + 18 = 37 cells, and a length of 1 does not stretch it.
    // The shape holds the floor cells only; the levels above are added when the room is built.
    ASSERT_EQ(shape.size(), 37u);
    // A door tile is passed although none is expected: a door needs a place where the room meets
    // the catacombs, and here there is none.
    generator.buildBasicRoom(shape, tileId("wood"), tileId("dark_brick_wall"), tileId("wood_door"));
    const std::set<HexCoord> border = HexGeometry::getAreaBorder(shape);
    for (const HexCoord& cell : shape) {
        EXPECT_EQ(site.tileName(cell), "wood");
        for (int level = 1; level <= 4; ++level) {
            // The outer ring of 18 columns carries the wall on levels 1 to 4, and the 19 columns
            // inside are cleared to air.
            EXPECT_EQ(site.tileName(up(cell, level)), border.count(cell) ? "dark_brick_wall" : "air") << up(cell, level);
        }
    }
    // Each of the 37 columns is recorded with its floor and four levels above, 37 * 5 = 185 cells.
    EXPECT_EQ(generator.getRoomTiles().size(), 37u * 5);
}

TEST(HexCathedralGeneratorRoomTest, ARoomAtTheEndOfACorridorGetsItsDoorWhereTheyMeet) {
    StoneWorld site(40);
    Generator generator(&site.world, &site.tracker);
    HexRandom::seed(5);
    ASSERT_TRUE(generator.tryBuildCorridor(HexCoord(6, 16, 20), HexCoord(14, 16, 20), 3, 4));
    // This is a copy taken before the room is built, so it holds the corridor's cells alone and
    // can show later that the door opens onto the corridor.
    const std::set<HexCoord> corridor = generator.getStructureTiles();
    // The room is centred on the corridor's end, so it overlaps catacomb cells on purpose; the
    // last argument allows up to 60 of them.
    const std::set<HexCoord> shape = generator.findRoomShape(HexCoord(14, 16, 20), 3, 2, dir(1), false, 60);
    ASSERT_FALSE(shape.empty());
    generator.buildBasicRoom(shape, tileId("wood"), tileId("dark_brick_wall"), tileId("wood_door"));
    int doors = 0;
    for (const HexCoord& cell : HexGeometry::getAreaBorder(shape)) {
        if (site.tileName(up(cell, 1)) == "wood_door") {
            ++doors;
            EXPECT_EQ(site.tileName(up(cell, 3)), "wood_door");
            // The door fills the lower part of its wall column up to level 3, and level 4 above it
            // stays wall.
            EXPECT_EQ(site.tileName(up(cell, 4)), "dark_brick_wall");
            EXPECT_EQ(corridor.count(up(cell, 1)), 1u) << "the door opens onto the corridor";
        }
    }
    // Several wall columns can touch the corridor, yet only one of them may become a door.
    EXPECT_EQ(doors, 1);
}

TEST(HexCathedralGeneratorRoomTest, AShapeOverAnotherRoomOrTooMuchCatacombIsRefused) {
    StoneWorld site(40);
    Generator generator(&site.world, &site.tracker);
    const std::set<HexCoord> first = generator.findRoomShape(HexCoord(10, 16, 20), 2, 1, dir(0), false, 5);
    generator.buildBasicRoom(first, tileId("wood"), tileId("dark_brick_wall"), 0);
    // The centres are two columns apart and both radii are 2, so the shapes overlap. A shape of
    // this size has 19 cells, fewer than the limit of 30, so it is the existing room that causes
    // the refusal.
    EXPECT_TRUE(generator.findRoomShape(HexCoord(12, 16, 20), 2, 1, dir(0), false, 30).empty());
    // Five structure cells of one piece pass a limit of five, not of four.
    Generator other(&site.world, &site.tracker);
    // A second generator with its own records starts without the first room. All five cells lie
    // within two columns of the centre used below and touch one another.
    other.addStructureTiles({HexCoord(25, 16, 20), HexCoord(25, 17, 20), HexCoord(25, 18, 20), HexCoord(26, 16, 20),
                             HexCoord(26, 17, 20)});
    EXPECT_FALSE(other.findRoomShape(HexCoord(26, 16, 20), 2, 1, dir(0), false, 5).empty());
    EXPECT_TRUE(other.findRoomShape(HexCoord(26, 16, 20), 2, 1, dir(0), false, 4).empty());
    other.addStructureTiles({HexCoord(28, 14, 20)});
    // Now six cells are shared, well under the limit of 10. The added cell touches none of the
    // other five, so the shape is refused for meeting two pieces.
    EXPECT_TRUE(other.findRoomShape(HexCoord(26, 16, 20), 2, 1, dir(0), false, 10).empty()) << "two pieces";
}

TEST(HexCathedralGeneratorRoomTest, ALadderIsFiveTilesFromTheFloorAboveItsBaseToTheFloorAbove) {
    StoneWorld site(32);
    Generator generator(&site.world, &site.tracker);
    generator.buildLadder(HexCoord(16, 16, 20));
    EXPECT_EQ(site.tileName(HexCoord(16, 16, 21)), "ladder_bot");
    for (int z = 22; z <= 24; ++z) EXPECT_EQ(site.tileName(HexCoord(16, 16, z)), "ladder_mid");
    // The storeys are five levels apart, so the top piece at 20 + 5 = 25 lies on the level of the
    // upper storey's floor.
    EXPECT_EQ(site.tileName(HexCoord(16, 16, 25)), "ladder_top");
    // All five ladder cells are recorded as protected.
    EXPECT_EQ(generator.getProtectedTiles().size(), 5u);
}

TEST(HexCathedralGeneratorRoomTest, AGreatSpiralHasFourInnerAndEightOuterStepsInANineLevelShaft) {
    StoneWorld site(32);
    Generator generator(&site.world, &site.tracker);
    const HexCoord centre(16, 16, 20);
    generator.buildGreatSpiral(centre);
    const std::vector<HexCoord2d> inner = HexCoord2d::generateRingCoords(1, HexCoord2d(centre));
    const std::vector<HexCoord2d> outer = HexCoord2d::generateRingCoords(2, HexCoord2d(centre));
    const auto top = [&](const HexCoord2d& column) {
        // The search starts at the top of the shaft, level 29, and goes down to the first cell
        // that is not air. The result is the height of that step above the floor at 20; 0 means
        // the column is open down to the floor.
        int z = 29;
        while (z > 20 && site.tileName(HexCoord(column.q, column.r, z)) == "air") --z;
        return z - 20;
    };
    EXPECT_EQ(top(HexCoord2d(centre)), 0) << "the centre column is open through the shaft";
    // Both lists follow the order in which generateRingCoords walks the ring. The outer ring has
    // twelve columns to the inner ring's six, so each height appears twice there, and the last
    // third of both rings stays open.
    const std::vector<int> innerTops = {1, 2, 3, 4, 0, 0};
    const std::vector<int> outerTops = {1, 1, 2, 2, 3, 3, 4, 4, 0, 0, 0, 0};
    for (std::size_t k = 0; k < inner.size(); ++k) EXPECT_EQ(top(inner[k]), innerTops[k]) << k;
    for (std::size_t j = 0; j < outer.size(); ++j) EXPECT_EQ(top(outer[j]), outerTops[j]) << j;
    EXPECT_EQ(site.tileName(HexCoord(outer[0].q, outer[0].r, 20)), "wood");
    // Level 30 is the first level above the shaft's nine, 21 to 29, and must remain rock.
    EXPECT_EQ(site.tileName(HexCoord(centre.q, centre.r, 30)), "stone");
    EXPECT_EQ(generator.getProtectedTiles().count(HexCoord(centre.q, centre.r, 29)), 1u);
}

TEST(HexCathedralGeneratorRoomTest, CorridorStartsFromARoomLieOnItsRimInThreeDirections) {
    StoneWorld site(32);
    Generator generator(&site.world, &site.tracker);
    const HexCoord centre(16, 16, 20);
    generator.addStructureTiles(HexRoomGenerator::generateRoomShape(centre, dir(0), 4, 1));
    // The test draws the base direction itself and then seeds again, so the generator's first draw
    // gives the same number. This ties the test to that draw being the first one and having the
    // range 0 to 5.
    HexRandom::seed(11);
    const int b = HexRandom::getUniformInt(0, 5);
    HexRandom::seed(11);
    generator.addCorridorStartsFromRoom(centre, 2);
    const std::deque<HexCoord>& starts = generator.getCorridorStarts();
    ASSERT_EQ(starts.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // The three directions are two apart, so they spread evenly round the room. With b = 4
        // they are 0, 2 and 4. Four steps from the centre reach the rim of a room of radius 4.
        EXPECT_EQ(starts[static_cast<std::size_t>(i)], centre + step((b + 2 * (i + 1)) % 6) * 4) << i;
    }
}

// ---------------------------------------------------------------------------
// Purposes and furniture

// Ten unbuilt rooms of radius 3 spread over the stone, with the threat levels given.
std::vector<Generator::RoomDef> spreadRooms(const std::vector<int>& threats) {
    std::vector<Generator::RoomDef> rooms;
    for (std::size_t i = 0; i < threats.size(); ++i) {
        Generator::RoomDef room;
        // Five rooms to a row, 12 columns apart, with the second row 14 further along r. Room 7,
        // for example, lies at q 8 + 12 * 2 = 32 and r 10 + 14 = 24. The spacing keeps the
        // furniture of one room out of the next.
        room.pos = HexCoord(8 + 12 * static_cast<int>(i % 5), 10 + 14 * static_cast<int>(i / 5), 20);
        room.dir = dir(1);
        room.radius = 3;
        room.length = 2;
        room.threatLevel = threats[i];
        rooms.push_back(room);
    }
    return rooms;
}

TEST(HexCathedralGeneratorFurnishingTest, TenRoomsGetTheFixedPurposesAtTheirPlacesByThreat) {
    StoneWorld site(64);
    Generator generator(&site.world, &site.tracker);
    // getRooms hands out the generator's own list, so the rooms can be put in without digging. The
    // threats run downwards, which makes the sorting visible.
    generator.getRooms() = spreadRooms({9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
    HexRandom::seed(3);
    generator.buildRooms();
    const std::vector<Generator::RoomDef>& rooms = generator.getRooms();
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        // The threats are the numbers 0 to 9, so after sorting a room's index equals its threat.
        // The room indices used below rely on this.
        EXPECT_EQ(rooms[i].threatLevel, static_cast<int>(i)) << "sorted by threat";
    }
    const std::vector<Generator::RoomType> fixed = {
            Generator::CRYPT,      Generator::LIBRARY,          Generator::APARTMENT,
            Generator::KITCHEN,    Generator::CRAFT_ROOM,       Generator::INNER_ALTAR_ROOM,
            Generator::VAMPIRE_LAIR, Generator::TAVERN,         Generator::SUMMONING_ROOM};
    // The list starts at the second room: rooms[1] is the crypt and rooms[9] the summoning room.
    // The least dangerous room has no fixed purpose and may be one of three kinds.
    for (std::size_t i = 1; i < rooms.size(); ++i) EXPECT_EQ(rooms[i].type, fixed[i - 1]) << i;
    EXPECT_TRUE(rooms[0].type == Generator::APARTMENT || rooms[0].type == Generator::MUSHROOM_FARM ||
                rooms[0].type == Generator::CRYPT);
    EXPECT_TRUE(generator.isCathedralAltarPlaced());
    EXPECT_TRUE(generator.isSummoningAltarPlaced());
    EXPECT_TRUE(generator.isTantalumAnvilPlaced());

    const Generator::RoomDef& altar = rooms[6];
    // The altar stands ahead of the room's centre by half the length, rounded up: (2 + 1) / 2 = 1
    // column in direction 1.
    const HexCoord altarCell = altar.pos + step(1) * ((altar.length + 1) / 2);
    EXPECT_EQ(site.itemsOn(altarCell), std::vector<std::string>{"cathedral_altar"});
    EXPECT_EQ(site.world.getItem(site.terrain->getTile(altarCell).getItemsCopy().front())
                      ->getProperty(HexItem::ORIENTATION),
              4);

    const auto shape = [](const Generator::RoomDef& room) {
        return HexRoomGenerator::generateRoomShape(room.pos, room.dir, room.radius, room.length);
    };
    const std::vector<HexCoord> store = site.cellsWith(shape(rooms[4]), "white_mushroom");
    // The whole store of 400 mushrooms is one stack, so the search for cells returns one cell and
    // the items have to be counted on it.
    ASSERT_EQ(store.size(), 1u) << "the kitchen's mushrooms lie on one cell";
    const std::vector<std::string> stored = site.itemsOn(store.front());
    EXPECT_EQ(std::count(stored.begin(), stored.end(), "white_mushroom"), 400);
    EXPECT_EQ(site.cellsWith(shape(rooms[5]), "tantalum_anvil").size(), 1u);
    EXPECT_EQ(site.cellsWith(shape(rooms[9]), "summoning_altar").size(), 1u);
    EXPECT_EQ(site.cellsWith(shape(rooms[8]), "crate").size(), 2u);
    EXPECT_FALSE(site.cellsWith(shape(rooms[2]), "bookcase").empty());
    for (const HexCoord& cell : shape(rooms[1])) EXPECT_EQ(site.tileName(cell), "dirt") << "a crypt's floor";
    EXPECT_FALSE(EventHandler::getInstance()->isInitialized()) << "the bus is closed after the furnishing";
}

TEST(HexCathedralGeneratorFurnishingTest, TwoRoomsBecomeAVampireLairAndASummoningRoom) {
    StoneWorld site(64);
    Generator generator(&site.world, &site.tracker);
    generator.getRooms() = spreadRooms({4, 2});
    HexRandom::seed(3);
    generator.buildRooms();
    // The order is by threat again, so the room given with threat 2 comes first and the one with
    // threat 4 becomes the summoning room.
    EXPECT_EQ(generator.getRooms()[0].type, Generator::VAMPIRE_LAIR);
    EXPECT_EQ(generator.getRooms()[1].type, Generator::SUMMONING_ROOM);
    EXPECT_TRUE(generator.isSummoningAltarPlaced());
    // With just two rooms no altar room and no craft room is assigned, so their pieces stay
    // unplaced and buildRooms does not treat that as an error.
    EXPECT_FALSE(generator.isCathedralAltarPlaced());
    EXPECT_FALSE(generator.isTantalumAnvilPlaced());
}

TEST(HexCathedralGeneratorFurnishingTest, FewerThanTwoRoomsIsABadSeed) {
    StoneWorld site(32);
    Generator generator(&site.world, &site.tracker);
    generator.getRooms() = spreadRooms({1});
    try {
        generator.buildRooms();
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Failed to generate Cathedral rooms. Bad seed.");
    }
    // The error is thrown before a purpose is assigned, so the room keeps its initial type.
    EXPECT_EQ(generator.getRooms()[0].type, Generator::PLACEHOLDER);
}

TEST(HexCathedralGeneratorFurnishingTest, ASmallApartmentHasOneBedAlongItsFirstSide) {
    StoneWorld site(32);
    Generator generator(&site.world, &site.tracker);
    Generator::RoomDef room;
    room.pos = HexCoord(16, 16, 20);
    room.dir = dir(1);
    room.radius = 2;
    room.length = 1;
    // The furnishing is called directly on a room that was never dug; it needs only the room's
    // position, direction and size.
    generator.furnishApartment(room);
    EXPECT_EQ(site.itemsOn(room.pos), std::vector<std::string>{"wooden_bed_bot"});
    // The bed consists of two items on neighbouring cells. The top half lies one step in direction
    // 2 from the bottom half, and the orientation checked below is that same direction.
    EXPECT_EQ(site.itemsOn(room.pos + step(2)), std::vector<std::string>{"wooden_bed_top"});
    EXPECT_EQ(site.world.getItem(site.terrain->getTile(room.pos).getItemsCopy().front())
                      ->getProperty(HexItem::ORIENTATION),
              2);
}

TEST(HexCathedralGeneratorFurnishingTest, FurnitureForAnEmptyAreaFindsNoPlaceAndDrawsNothing) {
    StoneWorld site(32);
    Generator generator(&site.world, &site.tracker);
    HexRandom::seed(9);
    // This copies the random generator's state. If the state is equal after the call, no number
    // was drawn, which matters because an extra draw would change everything generated later from
    // the same seed.
    const HexRandom::Generator before = HexRandom::getGenerator();
    EXPECT_FALSE(generator.addFurnitureToArea({"table"}, {}));
    EXPECT_EQ(HexRandom::getGenerator(), before);
    EXPECT_TRUE(generator.addFurnitureToArea({"table"}, {HexCoord(16, 16, 20)}));
    // The table from the call before occupies the only cell, so the crate finds no place and the
    // call reports false.
    EXPECT_FALSE(generator.addFurnitureToArea({"crate"}, {HexCoord(16, 16, 20)})) << "the one cell is taken";
}

TEST(HexCathedralGeneratorFurnishingTest, DeadEndsGetTheBiomesLootWithTheBusOpenAroundIt) {
    StoneWorld site(32);
    // The libraries are shared by the whole process, so the files are loaded just once. The loot
    // table comes first because the biome refers to it by name, and the temporary folder is needed
    // only while loading.
    static const uint64_t biome = [] {
        TemporaryFolder data;
        HexLootLibrary::getInstance()->loadFile(
                data.write("loot.txt", "catacomb_test_dead_end\n{\n    LOOT: sharp_stone, 1\n}\n"));
        HexBiomeLibrary::getInstance()->loadBiomeFile(data.write(
                "biome.txt", "catacomb_test\n{\n    TOP_TILE: stone, 1\n    INNER_TILE: stone, 1\n"
                             "    LOOT: catacomb_test_dead_end\n}\n"));
        return HexBiomeLibrary::getInstance()->getBiomeId("catacomb_test");
    }();
    Generator generator(&site.world, &site.tracker);
    const HexCoord a(10, 10, ROCK_TOP);
    const HexCoord b(20, 12, ROCK_TOP);
    generator.addDeadEndLoot({a, b}, biome);
    EXPECT_EQ(site.itemsOn(a), std::vector<std::string>{"sharp_stone"});
    EXPECT_EQ(site.itemsOn(b), std::vector<std::string>{"sharp_stone"});
    // Placing loot needs the event bus open, and the generator has to leave it closed again as it
    // was before the call.
    EXPECT_FALSE(EventHandler::getInstance()->isInitialized());
    EventHandler::getInstance()->processEvents();
}

// ---------------------------------------------------------------------------
// Whole runs

TEST(HexCathedralGeneratorRunTest, AnExitAreaWithoutAWalkableCoreBuildsNothingAndFails) {
    StoneWorld site(32);
    Generator generator(&site.world, &site.tracker);
    // Air cells only: nothing to stand on.
    std::set<HexCoord> air;
    // Level 50 is above the rock, which ends at 44, so these cells are air with more air beneath
    // them.
    for (const HexCoord& cell : HexCoord::generateAreaCoords(3, HexCoord(16, 16, 50))) air.insert(cell);
    testing::internal::CaptureStdout();
    const std::vector<std::set<HexCoord>> exits = generator.generateDungeon({air}, 0);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(exits.empty());
    // No entrance was chosen, so the reference entrance still has its default value.
    EXPECT_EQ(generator.getRefEntrance(), HexCoord());
    EXPECT_TRUE(generator.getRooms().empty());
    // This failure comes after the exit cells were registered, unlike a failure for too few rooms,
    // which leaves the tracker empty.
    EXPECT_EQ(site.tracker.getRegionCoords(generator.getRegionId()), air) << "the exit cells are still registered";
}

TEST(HexCathedralGeneratorRunTest, CatacombsWithTooFewRoomsFailTheAttemptInsteadOfThrowing) {
    StoneWorld site(20);
    Generator generator(&site.world, &site.tracker);
    // The chamber gives a proper entrance at level 20, so this run gets past the point where the
    // one without a walkable core stops.
    const std::set<HexCoord> exitArea = site.carveExitArea(HexCoord(10, 10, 20), 3);
    HexRandom::seed(1);
    testing::internal::CaptureStdout();
    // Nothing may be dug below level 30: no corridor and no room fits.
    const std::vector<std::set<HexCoord>> exits = generator.generateDungeon({exitArea}, 30);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(exits.empty());
    // This is the text of the error buildRooms throws. generateDungeon catches it, prints it and
    // returns no exits, so the caller sees a failed attempt and not an exception.
    EXPECT_NE(out.find("Failed to generate Cathedral rooms. Bad seed."), std::string::npos) << out;
    // The entrance is chosen before the rooms are attempted, so it stays set after the failure and
    // does not show that the run succeeded.
    EXPECT_EQ(generator.getRefEntrance(), HexCoord(10, 10, 20));
    EXPECT_TRUE(site.tracker.getRegionIds().empty()) << "a failed attempt registers nothing";
}

// One run of the generator on a stone world with an exit chamber of radius 4
// in the middle at level 20, nothing dug below level 5, and the size limits
// lowered to fit the world.
struct Catacombs {
    Catacombs(unsigned size, uint64_t barnSize, uint32_t seed) : site(size), generator(&site.world, &site.tracker) {
        // The limits steer the run, so they have to be set before generateDungeon is called.
        generator.setSizeLimits(100000, barnSize);
        const int middle = static_cast<int>(size) / 2;
        exitArea = site.carveExitArea(HexCoord(middle, middle, 20), 4);
        // Seeding comes directly before the run, so the layout depends on the seed and the world
        // and not on draws made earlier in the process.
        HexRandom::seed(seed);
        testing::internal::CaptureStdout();
        exits = generator.generateDungeon({exitArea}, 5);
        testing::internal::GetCapturedStdout();
    }
    // The site must stay declared before the generator: members are built in this order and
    // destroyed in reverse, and the generator is given pointers to the site's world and tracker.
    StoneWorld site;
    Generator generator;
    std::set<HexCoord> exitArea;
    std::vector<std::set<HexCoord>> exits;
};

TEST(HexCathedralGeneratorRunTest, CatacombsGrowOverSeveralStoreysAndLeadOnThroughTheirConnection) {
    Catacombs run(96, 15000, 1);
    const Generator& generator = run.generator;
    StoneWorld& site = run.site;

    // The entrance: the first walkable cell of the exit area's core.
    HexCoord entrance;
    // This repeats the choice of the entrance independently: the centroid's cells are taken in
    // their stored order and the first walkable one wins.
    for (const HexCoord& cell : HexGeometry::getAreaCentroid(run.exitArea)) {
        if (site.terrain->isTileWalkable(cell)) {
            entrance = cell;
            break;
        }
    }
    EXPECT_EQ(generator.getRefEntrance(), entrance);
    EXPECT_EQ(entrance, HexCoord(48, 48, 20));

    ASSERT_EQ(run.exits.size(), 1u);
    EXPECT_EQ(run.exits.front(), generator.getExitTiles());
    EXPECT_FALSE(run.exits.front().empty());
    EXPECT_TRUE(generator.isDungeonConnectionBuilt());
    EXPECT_TRUE(generator.isBarnBuilt());
    EXPECT_GE(generator.getStructureTiles().size(), 15000u);
    // Pinned for the seed: any change to a draw or its order moves them.
    EXPECT_EQ(generator.getStructureTiles().size(), 42711u);
    EXPECT_EQ(generator.getRooms().size(), 35u);
    EXPECT_EQ(generator.getMaxThreatLevel(), 243);

    // Several storeys, joined by ladders, stairs and spirals.
    std::set<int> storeys;
    for (const Generator::RoomDef& room : generator.getRooms()) storeys.insert(room.pos.z);
    EXPECT_GE(storeys.size(), 3u);
    // Storeys below the entrance give negative differences, for example 10 - 20 = -10, whose
    // remainder by 5 is still 0, so the check holds in both directions.
    for (int z : storeys) EXPECT_EQ((z - 20) % 5, 0) << "a storey is five levels";
    // The set is ordered, so its first element is the lowest storey, which may not lie under the
    // minimum level of 5 given to the run.
    EXPECT_GE(*storeys.begin(), 5);
    EXPECT_FALSE(generator.getProtectedTiles().empty());

    // Purposes by threat, with the three required pieces.
    std::map<Generator::RoomType, int> kinds;
    int previous = 0;
    for (const Generator::RoomDef& room : generator.getRooms()) {
        ++kinds[room.type];
        EXPECT_GE(room.threatLevel, previous) << "sorted by threat";
        EXPECT_LE(room.threatLevel, generator.getMaxThreatLevel());
        previous = room.threatLevel;
    }
    // After the loop this is the threat of the last and most dangerous room. A value above 0 rules
    // out that the rooms only look sorted because all threats are 0.
    EXPECT_GT(previous, 0);
    // Looking up a kind that was not counted adds it with 0, so a missing placeholder passes here
    // and a missing required kind fails below.
    EXPECT_EQ(kinds[Generator::PLACEHOLDER], 0);
    for (Generator::RoomType once : {Generator::INNER_ALTAR_ROOM, Generator::CRAFT_ROOM, Generator::KITCHEN,
                                     Generator::TAVERN, Generator::LIBRARY}) {
        EXPECT_EQ(kinds[once], 1) << once;
    }
    // Summoning rooms may occur more than once; what is fixed is that the last room in order of
    // threat is one.
    EXPECT_GE(kinds[Generator::SUMMONING_ROOM], 1);
    EXPECT_EQ(generator.getRooms().back().type, Generator::SUMMONING_ROOM) << "the most dangerous room";
    EXPECT_TRUE(generator.isCathedralAltarPlaced());
    EXPECT_TRUE(generator.isSummoningAltarPlaced());
    EXPECT_TRUE(generator.isTantalumAnvilPlaced());
    for (const Generator::RoomDef& room : generator.getRooms()) {
        if (room.type == Generator::INNER_ALTAR_ROOM) {
            // The same half length, rounded up, as for the hand-placed rooms, but in the room's
            // own direction. The altar is counted and not compared with the whole list, since
            // other items may share its cell.
            const std::vector<std::string> items =
                    site.itemsOn(room.pos + HexCoord(HexCoord2d::HexCoord2dFromDirection(room.dir)) *
                                                    ((room.length + 1) / 2));
            EXPECT_EQ(std::count(items.begin(), items.end(), "cathedral_altar"), 1);
        }
    }

    // The region: every catacomb cell but the exit room under one id; the
    // connection hall under an id of its own; the exit room left to the next region.
    const uint64_t region = generator.getRegionId();
    // The checks that follow look the region up by this id, so the test stops here if none was
    // assigned.
    ASSERT_NE(region, 0u);
    std::set<HexCoord> expected;
    for (const HexCoord& cell : generator.getStructureTiles())
        if (generator.getExitTiles().count(cell) == 0) expected.insert(cell);
    EXPECT_EQ(site.tracker.getRegionCoords(region), expected);
    // (The hall's far end shares a column with the exit room: those cells are the hall's.)
    for (const HexCoord& cell : generator.getExitTiles()) EXPECT_NE(site.tracker.getRegion(cell), region) << cell;
    // The two ids are the catacombs' and the connection hall's. The exit room adds none, because
    // the next region will claim it.
    EXPECT_EQ(site.tracker.getRegionIds().size(), 2u);

    // Loot lies at the dead ends of the catacombs.
    int loot = 0;
    for (const HexCoord& cell : expected) {
        for (const std::string& name : site.itemsOn(cell)) loot += name == "arrow" || name == "bread" ? 1 : 0;
    }
    EXPECT_GT(loot, 0);
    EXPECT_FALSE(EventHandler::getInstance()->isInitialized());
}

TEST(HexCathedralGeneratorRunTest, OneSeedGivesTheSameCatacombsAndTooSmallCatacombsFail) {
    Catacombs first(64, 8000, 2);
    // The second run has its own world, tracker and generator and seeds again, so it shares no
    // layout state with the first and equal results come from the seed.
    Catacombs second(64, 8000, 2);
    EXPECT_EQ(first.generator.getStructureTiles(), second.generator.getStructureTiles());
    EXPECT_EQ(first.generator.getRooms().size(), second.generator.getRooms().size());
    // The small world holds no room for the connection hall: the region fails.
    EXPECT_FALSE(first.generator.isDungeonConnectionBuilt());
    // Without the connection hall the run returns no exits, although the generator still keeps the
    // structure cells and rooms that were compared above.
    EXPECT_TRUE(first.exits.empty());
}

} // namespace
