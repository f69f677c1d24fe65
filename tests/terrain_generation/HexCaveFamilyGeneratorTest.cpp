// The cave family dug into a block of stone 72 columns wide whose surface is
// level 58: corridors that keep clear of the surface, the edge, the lowest
// height, other regions and the dug cave; cave rooms, rope rooms and spiral
// stairs; set pieces and end regions through their slots; what tells the
// caves, the deep caves and the dragon caves apart; and whole caves that lead
// on, one region into the next, on fixed seeds.
#include "../creatures/ShippedCreatureTypes.h"
#include "FlatWorldFixture.h"
#include "ShippedBiomes.h"
#include "geometry/HexGeometry.h"
#include "random/HexRandom.h"
#include "terrain/HexColumn.h"
#include "terrain_generation/HexCaveDungeonGenerator.h"
#include "terrain_generation/HexDeepCaveDungeonGenerator.h"
#include "terrain_generation/HexDragonCaveDungeonGenerator.h"
#include "terrain_generation/HexRegionTracker.h"
#include "terrain_generation/HexRegionsGenerator.h"
#include "terrain_generation/HexRoomGenerator.h"
#include "terrain_generation/HexThreatLevelCrawler.h"
#include "terrain_generation/special_region_generators/AbandonedBarracksGenerator.h"
#include "terrain_generation/special_region_generators/AbandonedKitchenGenerator.h"
#include "terrain_generation/special_region_generators/AbandonedWorkshopGenerator.h"
#include "terrain_generation/special_region_generators/CollapsedAltarGenerator.h"
#include "terrain_generation/special_region_generators/LadderConnectionGenerator.h"
#include "terrain_generation/special_region_generators/OrcVillageGenerator.h"
#include "terrain_generation/special_region_generators/SmallDragonCaveGenerator.h"
#include "terrain_generation/special_region_generators/SnakeLairGenerator.h"
#include "terrain_generation/special_region_generators/SpiderLairGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

using flat_world::tileId;

constexpr int WORLD_SIZE = 128;
constexpr int SURFACE = 58; // the highest stone level

HexCoord up(const HexCoord& cell, int levels) { return HexCoord(cell.q, cell.r, cell.z + levels); }

// A set piece that answers as told and records what it was asked.
class PlannedSetPiece : public SpecialRegionGenerator {
public:
    struct Call {
        GenerationInput input;
        std::size_t forbiddenSize;
    };
    PlannedSetPiece(GenerationResult answer, std::vector<Call>& calls)
        : SpecialRegionGenerator(nullptr, nullptr), answer(std::move(answer)), calls(calls) {}
    GenerationResult generate(GenerationInput input, const std::set<HexCoord>& forbidden) override {
        calls.push_back({input, forbidden.size()});
        return answer;
    }

private:
    GenerationResult answer;
    std::vector<Call>& calls;
};

// The deep caves without their orc village, which leaves no room for the
// connection in a block this small; the village is tested on its own and in
// the generated worlds.
class DeepCavesWithoutVillage : public HexDeepCaveDungeonGenerator {
public:
    using HexDeepCaveDungeonGenerator::HexDeepCaveDungeonGenerator;
    void initializeEndRegionGenerators() override { HexCaveFamilyGenerator::initializeEndRegionGenerators(); }
};

class HexCaveFamilyGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        shipped::loadBiomes();
        loadShippedCreatureTypes();
        EventHandler::getInstance()->reset();
        TickHandler::getInstance()->setTick(1000);
        makeWorld();
    }
    // A fresh block of stone; the cases of a table each dig their own.
    void makeWorld() {
        world = std::make_unique<HexWorld>(WORLD_SIZE, true, "cave_world", 0, nullptr);
        testing::internal::CaptureStdout();
        const bool built = world->initializeWithoutEvents(FLAT_TERRAIN);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(built);
        terrain = world->getTerrain();
        stone = tileId("stone");
        air = tileId("air");
        for (int q = 0; q < WORLD_SIZE; ++q)
            for (int r = 0; r < WORLD_SIZE; ++r)
                terrain->getColumn(HexCoord2d(q, r)).setTileTypes(0, SURFACE + 1, static_cast<unsigned char>(stone));
    }
    void TearDown() override { EventHandler::getInstance()->reset(); }

    uint64_t tile(const HexCoord& cell) { return terrain->getTile(cell).getTypeId(); }
    // A room of the region above: the disc's floor at the level and four
    // levels of air over it.
    std::set<HexCoord> digExitRoom(const HexCoord& centre, int radius) {
        std::set<HexCoord> room;
        for (const HexCoord& floor : HexCoord::generateAreaCoords(radius, centre)) {
            room.insert(floor);
            for (int k = 1; k <= 4; ++k) {
                terrain->setTile(up(floor, k), air);
                room.insert(up(floor, k));
            }
        }
        return room;
    }
    // Every level of the columns within the radius of the column.
    std::set<HexCoord> columns(const HexCoord2d& centre, int radius) {
        std::set<HexCoord> cells;
        for (const HexCoord2d& column : HexCoord2d::generateAreaCoords(radius, centre))
            for (int z = 0; z < 64; ++z) cells.insert(HexCoord(column.q, column.r, z));
        return cells;
    }
    // The cave's region cells that are open and have no rock above them.
    std::vector<HexCoord> openToTheSky(const std::set<HexCoord>& cells) {
        std::vector<HexCoord> open;
        for (const HexCoord& cell : cells) {
            bool covered = false;
            for (int z = cell.z + 1; z < 64 && !covered; ++z) covered = tile(HexCoord(cell.q, cell.r, z)) != air;
            if (!covered) open.push_back(cell);
        }
        return open;
    }

    std::unique_ptr<HexWorld> world;
    HexTerrain* terrain = nullptr;
    HexRegionTracker tracker;
    uint64_t stone = 0;
    uint64_t air = 0;
};

// ---- Corridors.

TEST_F(HexCaveFamilyGeneratorTest, ACorridorIsDugLevelUnderRockWithItsClearance) {
    HexCaveDungeonGenerator cave(world.get(), &tracker);
    cave.setMinimumHeight(40);
    const HexCoord a(36, 36, 50), b(46, 36, 50);
    ASSERT_TRUE(cave.tryBuildCorridor(a, b, 2, 4));
    // Width 2 digs the disc of radius 1 around every sample, four levels high.
    for (const HexCoord& floor : {HexCoord(36, 36, 50), HexCoord(41, 36, 50), HexCoord(45, 37, 50),
                                  HexCoord(41, 35, 50)}) {
        EXPECT_EQ(tile(floor), stone) << floor;
        EXPECT_TRUE(cave.getDugTiles().contains(floor)) << floor;
        for (int k = 1; k <= 4; ++k) EXPECT_EQ(tile(up(floor, k)), air) << up(floor, k);
        EXPECT_EQ(tile(up(floor, 5)), stone) << "the roof";
    }
    EXPECT_FALSE(cave.getDugTiles().contains(HexCoord(48, 36, 50))) << "one column beyond the last sample's disc";
    EXPECT_FALSE(cave.getDugTiles().contains(HexCoord(41, 38, 50)));
    EXPECT_TRUE(terrain->isTileWalkable(HexCoord(41, 36, 50)));
}

TEST_F(HexCaveFamilyGeneratorTest, ACorridorKeepsClearOfTheSurfaceTheEdgeTheDepthAndOtherRegions) {
    struct Case {
        const char* name;
        HexCoord a, b;
        int minimumHeight;
        std::set<HexCoord> otherRegion; // cells of another region
        bool dug;
    };
    const std::vector<Case> cases = {
            {"five levels of rock above the clearance", {36, 36, 53}, {46, 36, 53}, 40, {}, true},
            {"open to the sky above the clearance", {36, 36, 54}, {46, 36, 54}, 40, {}, false},
            {"two columns from the edge", {2, 36, 50}, {12, 36, 50}, 40, {}, true},
            {"its bounds disc leaves the terrain", {1, 36, 50}, {11, 36, 50}, 40, {}, false},
            {"at the lowest height", {36, 36, 50}, {46, 36, 50}, 50, {}, true},
            {"below the lowest height", {36, 36, 50}, {46, 36, 50}, 51, {}, false},
            {"another region three columns aside", {36, 36, 50}, {46, 36, 50}, 40, {{41, 39, 52}}, true},
            {"another region two columns aside", {36, 36, 50}, {46, 36, 50}, 40, {{41, 38, 52}}, false},
            {"another region above the clearance", {36, 36, 50}, {46, 36, 50}, 40, {{41, 36, 54}}, true},
            {"another region within the clearance", {36, 36, 50}, {46, 36, 50}, 40, {{41, 36, 53}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeWorld();
        HexRegionTracker regions;
        for (const HexCoord& cell : c.otherRegion) regions.addToRegion(cell, 7);
        HexCaveDungeonGenerator cave(world.get(), &regions);
        cave.setMinimumHeight(c.minimumHeight);
        EXPECT_EQ(cave.tryBuildCorridor(c.a, c.b, 2, 4), c.dug);
        EXPECT_EQ(cave.getDugTiles().empty(), !c.dug);
        EXPECT_EQ(tile(up(c.a, 1)), c.dug ? air : stone);
    }
}

TEST_F(HexCaveFamilyGeneratorTest, ACorridorMayLeaveTheCaveOnlyInOnePiece) {
    HexCaveDungeonGenerator cave(world.get(), &tracker);
    cave.setMinimumHeight(40);
    // A corridor running from the east into a dug room may start at its edge.
    ASSERT_TRUE(cave.tryBuildCorridor(HexCoord(30, 36, 50), HexCoord(36, 36, 50), 2, 4));
    EXPECT_TRUE(cave.tryBuildCorridor(HexCoord(36, 36, 50), HexCoord(44, 36, 50), 2, 4))
            << "it leaves the first corridor where it starts";
    // A corridor that meets the cave a second time further on is refused.
    ASSERT_TRUE(cave.tryBuildCorridor(HexCoord(50, 30, 50), HexCoord(50, 42, 50), 2, 4));
    const std::set<HexCoord> before = cave.getDugTiles();
    EXPECT_FALSE(cave.tryBuildCorridor(HexCoord(44, 36, 50), HexCoord(56, 36, 50), 2, 4));
    EXPECT_EQ(cave.getDugTiles(), before);
    // ... and so is one that would run beside the cave over its whole length.
    EXPECT_FALSE(cave.tryBuildCorridor(HexCoord(36, 37, 50), HexCoord(44, 37, 50), 2, 4));
}

TEST_F(HexCaveFamilyGeneratorTest, ACorridorTreeRecordsItsDeadEndsAndDrawsAsItGrows) {
    HexRandom::seed(42);
    HexCaveDungeonGenerator cave(world.get(), &tracker);
    cave.setMinimumHeight(40);
    const int built = cave.buildCorridorsRec(HexCoord(36, 36, 50), 0.0, 2, 4, 0, 0);
    ASSERT_GT(built, 3);
    EXPECT_FALSE(cave.getDeadEnds().empty());
    for (const auto& deadEnd : cave.getDeadEnds()) {
        EXPECT_GE(deadEnd.length, 4);
        EXPECT_LE(deadEnd.length, 24);
        EXPECT_TRUE(cave.getDugTiles().contains(deadEnd.position)) << "the corridor before it reached it";
    }
    for (const HexCoord& cell : cave.getDugTiles()) {
        EXPECT_GE(cell.z, 50);
        EXPECT_LE(cell.z, 54);
        EXPECT_TRUE(terrain->checkInBounds(cell));
    }
    EXPECT_TRUE(openToTheSky(cave.getDugTiles()).empty());

    // A node of depth 7 never branches: it draws once and, reached by a
    // corridor, becomes a dead end.
    HexCaveDungeonGenerator deep(world.get(), &tracker);
    HexRandom::seed(7);
    EXPECT_EQ(deep.buildCorridorsRec(HexCoord(20, 20, 50), 0.0, 2, 4, 9, 7), 0);
    const int32_t next = HexRandom::getUniformInt(0, 1000000);
    HexRandom::seed(7);
    HexRandom::getUniformInt(0, 0);
    EXPECT_EQ(HexRandom::getUniformInt(0, 1000000), next);
    ASSERT_EQ(deep.getDeadEnds().size(), 1u);
    EXPECT_EQ(deep.getDeadEnds().front().position, HexCoord(20, 20, 50));
    EXPECT_EQ(deep.getDeadEnds().front().length, 9);
    // A queued start (length 0) leaves no dead end even when nothing grows.
    EXPECT_EQ(deep.buildCorridorsRec(HexCoord(20, 20, 57), 0.0, 2, 4, 0, 0), 0);
    EXPECT_EQ(deep.getDeadEnds().size(), 1u);
}

TEST_F(HexCaveFamilyGeneratorTest, AConnectingCorridorClosesALoopBetweenTwoPartsOfTheCave) {
    HexCaveDungeonGenerator cave(world.get(), &tracker);
    cave.setMinimumHeight(40);
    // Two corridors side by side, six columns apart.
    ASSERT_TRUE(cave.tryBuildCorridor(HexCoord(30, 30, 50), HexCoord(30, 44, 50), 2, 4));
    ASSERT_TRUE(cave.tryBuildCorridor(HexCoord(36, 27, 50), HexCoord(36, 41, 50), 2, 4));
    // The ray from the first towards the second re-enters the cave there.
    const auto east = cave.checkConnectingCorridor(HexCoord(30, 37, 50), 0.0);
    ASSERT_TRUE(east.success);
    EXPECT_TRUE(cave.getDugTiles().contains(east.end));
    EXPECT_GE(east.end.q, 35);
    // Westwards it never comes back.
    EXPECT_FALSE(cave.checkConnectingCorridor(HexCoord(30, 37, 50), std::numbers::pi).success);
    // A ray starting outside the cave succeeds on its first dug sample.
    const auto outside = cave.checkConnectingCorridor(HexCoord(33, 37, 50), 0.0);
    ASSERT_TRUE(outside.success);
    EXPECT_TRUE(cave.getDugTiles().contains(outside.end));

    // Some of the eight angles drawn reach the other corridor.
    HexRandom::seed(3);
    const std::size_t before = cave.getDugTiles().size();
    for (int i = 0; i < 20 && cave.getDugTiles().size() == before; ++i) cave.buildConnectingCorridor(HexCoord(30, 37, 50), 4);
    EXPECT_GT(cave.getDugTiles().size(), before);
    int opened = 0;
    for (const HexCoord& cell : cave.getDugTiles()) opened += cell.z == 50 && cell.q >= 32 && cell.q <= 34;
    EXPECT_GT(opened, 0) << "the rock between the two is opened";
}

// ---- Rooms and stairs.

TEST_F(HexCaveFamilyGeneratorTest, ACaveRoomIsDugInsideItsBorderAndRefusedUnderTheSurfaceOrAcrossTheCave) {
    HexCaveDungeonGenerator cave(world.get(), &tracker);
    cave.setMinimumHeight(40);
    const HexCoord centre(36, 36, 50);
    HexRandom::seed(11);
    int32_t radius = 2 + HexRandom::getUniformInt(0, 2);
    radius += HexRandom::getUniformInt(0, 2);
    int32_t length = HexRandom::getUniformInt(1, 3);
    length = std::max(1, length + HexRandom::getUniformInt(-3, 3));
    const std::set<HexCoord> shape = HexRoomGenerator::generateRoomShape(centre, 0.0, radius, length);
    const std::set<HexCoord> inside = HexGeometry::subtractArea(shape, HexGeometry::getAreaBorder(shape));
    HexRandom::seed(11);
    ASSERT_TRUE(cave.buildCaveRoom(centre));
    std::set<HexCoord> expected = inside;
    for (const HexCoord& floor : inside)
        for (int k = 1; k <= 4; ++k) expected.insert(up(floor, k));
    EXPECT_EQ(cave.getDugTiles(), expected);
    for (const HexCoord& wall : HexGeometry::getAreaBorder(shape)) EXPECT_EQ(tile(up(wall, 1)), stone) << wall;
    EXPECT_TRUE(cave.getCorridorStarts().empty()) << "a cave room grows no corridor";

    // Five levels of rock must stand over every shape cell and its neighbours.
    EXPECT_TRUE(cave.findRoomShape(HexCoord(20, 20, 53), 3, 1, 0.0).size() > 0);
    EXPECT_TRUE(cave.findRoomShape(HexCoord(20, 20, 54), 3, 1, 0.0).empty());
    // Cells of other regions within its height refuse it.
    tracker.addToRegion(HexCoord(20, 22, 53), 9);
    EXPECT_TRUE(cave.findRoomShape(HexCoord(20, 20, 50), 3, 1, 0.0).empty());
    EXPECT_FALSE(cave.findRoomShape(HexCoord(20, 20, 49), 3, 1, 0.0).empty());
    // A room touching the cave in two separate pieces is refused; in one it is allowed.
    ASSERT_TRUE(cave.tryBuildCorridor(HexCoord(10, 50, 50), HexCoord(20, 50, 50), 2, 4));
    ASSERT_TRUE(cave.tryBuildCorridor(HexCoord(10, 44, 50), HexCoord(20, 44, 50), 2, 4));
    EXPECT_FALSE(cave.findRoomShape(HexCoord(12, 50, 50), 3, 1, 0.0).empty());
    EXPECT_TRUE(cave.findRoomShape(HexCoord(14, 47, 50), 3, 1, 0.0).empty());
}

TEST_F(HexCaveFamilyGeneratorTest, RopeRoomsJoinTwoRoomsFiveLevelsApartThroughAHole) {
    struct Case {
        bool ropeUp;
        HexCoord deadEnd, lower, upper;
    };
    for (const Case& c : {Case{true, {36, 36, 46}, {36, 36, 46}, {36, 36, 51}},
                          Case{false, {36, 36, 51}, {36, 36, 46}, {36, 36, 51}}}) {
        SCOPED_TRACE(c.ropeUp ? "up" : "down");
        makeWorld();
        HexRegionTracker regions;
        HexCaveDungeonGenerator cave(world.get(), &regions);
        cave.setMinimumHeight(40);
        HexRandom::seed(5);
        const int32_t size = HexRandom::getUniformInt(0, 2) + 3;
        HexRandom::seed(5);
        ASSERT_TRUE(c.ropeUp ? cave.buildRopeUpRoom(c.deadEnd) : cave.buildRopeDownRoom(c.deadEnd));
        EXPECT_EQ(tile(c.lower), tileId("hole_dirt"));
        EXPECT_EQ(tile(c.upper), air) << "the upper floor is opened over the hole";
        EXPECT_EQ(cave.getRopeTiles(), std::set<HexCoord>{c.lower});
        for (int k = 1; k <= 4; ++k) {
            EXPECT_EQ(tile(up(c.lower, k)), air);
            EXPECT_EQ(tile(up(c.upper, k)), air);
        }
        // Both rooms are shapes of the drawn size; their borders stay rock.
        for (const HexCoord& centre : {c.lower, c.upper}) {
            const std::set<HexCoord> shape = HexRoomGenerator::generateRoomShape(centre, 0.0, size, 1);
            const std::set<HexCoord> border = HexGeometry::getAreaBorder(shape);
            for (const HexCoord& cell : shape) EXPECT_EQ(tile(up(cell, 1)), border.contains(cell) ? stone : air) << cell;
        }
        // Three corridors grow from the new room's edge, a third of a turn apart.
        const HexCoord grown = c.ropeUp ? c.upper : c.lower;
        ASSERT_EQ(cave.getCorridorStarts().size(), 3u);
        std::set<int> directions;
        for (const auto& start : cave.getCorridorStarts()) {
            const int d = static_cast<int>(std::lround(start.angle / (std::numbers::pi / 3)));
            directions.insert(d % 2);
            const HexCoord outward(HexCoord2d::HexCoord2dFromDirection(HexCoord2d::HexDirection(d)));
            EXPECT_EQ(start.position.z, grown.z);
            EXPECT_TRUE(cave.getDugTiles().contains(start.position)) << start.position;
            EXPECT_FALSE(cave.getDugTiles().contains(start.position + outward)) << start.position;
        }
        EXPECT_EQ(directions.size(), 1u) << "every other direction";
    }
    // Without room for the space test above, nothing is dug.
    makeWorld();
    HexRegionTracker regions;
    HexCaveDungeonGenerator cave(world.get(), &regions);
    cave.setMinimumHeight(40);
    EXPECT_FALSE(cave.buildRopeUpRoom(HexCoord(36, 36, 49)));
    EXPECT_TRUE(cave.getDugTiles().empty());
    EXPECT_EQ(tile(HexCoord(36, 36, 49)), stone);
    EXPECT_FALSE(cave.buildRopeDownRoom(HexCoord(36, 36, 44))) << "the lower room would lie below the lowest height";
    EXPECT_TRUE(cave.getDugTiles().empty());
}

TEST_F(HexCaveFamilyGeneratorTest, SpiralStairsWindAroundAShaftFromTheLowerRoomToTheUpper) {
    for (bool spiralUp : {true, false}) {
        SCOPED_TRACE(spiralUp ? "up" : "down");
        makeWorld();
        HexRegionTracker regions;
        HexCaveDungeonGenerator cave(world.get(), &regions);
        cave.setMinimumHeight(40);
        const HexCoord lower(36, 36, 46);
        HexRandom::seed(8);
        ASSERT_TRUE(spiralUp ? cave.buildSpiralUp(lower) : cave.buildSpiralDown(up(lower, 5)));
        // The centre column is a shaft of air from the lower floor up through the upper room.
        EXPECT_EQ(tile(lower), stone);
        for (int z = 47; z <= 55; ++z) EXPECT_EQ(tile(HexCoord(36, 36, z)), air) << z;
        EXPECT_EQ(tile(HexCoord(36, 36, 56)), stone);
        // Steps on the first four ring columns, 2 to 5 levels high, protected.
        const std::vector<HexCoord2d> ring = HexCoord2d::generateRingCoords(1, HexCoord2d(36, 36));
        std::set<HexCoord> steps;
        for (int i = 1; i <= 4; ++i) {
            const HexCoord2d& column = ring[static_cast<std::size_t>(i - 1)];
            for (int z = 46; z <= 46 + i; ++z) {
                EXPECT_EQ(tile(HexCoord(column.q, column.r, z)), stone) << column << ' ' << z;
                steps.insert(HexCoord(column.q, column.r, z));
            }
            EXPECT_EQ(tile(HexCoord(column.q, column.r, 47 + i)), air) << "above step " << i;
        }
        EXPECT_EQ(cave.getProtectedTiles(), steps);
        EXPECT_EQ(tile(HexCoord(ring[4].q, ring[4].r, 47)), air) << "the ring's last two columns stay open";
        EXPECT_TRUE(cave.getRopeTiles().empty());
        ASSERT_EQ(cave.getCorridorStarts().size(), 3u);
        for (const auto& start : cave.getCorridorStarts()) EXPECT_EQ(start.position.z, spiralUp ? 51 : 46);
        // A step can be climbed from the lower floor to the upper one.
        EXPECT_TRUE(terrain->isTileWalkable(HexCoord(ring[0].q, ring[0].r, 47)));
        EXPECT_TRUE(terrain->isTileWalkable(HexCoord(ring[3].q, ring[3].r, 50)));
        EXPECT_TRUE(terrain->isTileWalkable(HexCoord(38, 36, 51))) << "the upper floor";
    }
}

TEST_F(HexCaveFamilyGeneratorTest, ADeadEndWhereNothingFitsWaitsOnceForAConnectingCorridor) {
    HexCaveDungeonGenerator cave(world.get(), &tracker);
    cave.setMinimumHeight(40);
    HexRandom::seed(2);
    // Just under the surface no room has its five levels of rock.
    cave.buildRoom(HexCoord(36, 36, 55));
    ASSERT_EQ(cave.getUnplacedDeadEnds().size(), 1u);
    EXPECT_EQ(cave.getUnplacedDeadEnds().front().position, HexCoord(36, 36, 55));
    EXPECT_TRUE(cave.getDugTiles().empty());
}

// ---- Set pieces and end regions.

TEST_F(HexCaveFamilyGeneratorTest, SetPiecesAreChosenByWeightAmongTheSlotsBelowTheirMaximum) {
    HexCaveDungeonGenerator cave(world.get(), &tracker);
    cave.setMinimumHeight(40);
    std::vector<PlannedSetPiece::Call> first, second, third;
    // The first set piece hands back two separate pieces of cells.
    SpecialRegionGenerator::GenerationResult cells{true, {HexCoord(5, 5, 50), HexCoord(5, 6, 50), HexCoord(9, 9, 50)}};
    cave.addSpecialRegionGenerator(std::make_unique<PlannedSetPiece>(cells, first), 100, 1);
    cave.addSpecialRegionGenerator(std::make_unique<PlannedSetPiece>(SpecialRegionGenerator::GenerationResult{}, second),
                                   50, 2);
    cave.addSpecialRegionGenerator(std::make_unique<PlannedSetPiece>(
                                           SpecialRegionGenerator::GenerationResult{true, {}}, third),
                                   100, -1);
    // Find seeds whose draw from 0..249 falls in each slot's band.
    const auto seedFor = [](int32_t low, int32_t high, int32_t total) {
        for (uint32_t seed = 1;; ++seed) {
            HexRandom::seed(seed);
            const int32_t x = HexRandom::getUniformInt(0, total - 1);
            if (x >= low && x <= high) return seed;
        }
    };
    const HexCoord room(20, 20, 50);
    HexRandom::seed(seedFor(0, 99, 250));
    ASSERT_TRUE(cave.buildSpecialRegionConnectionRoom(room, HexCoord2d::HexDirection(2)));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].input.position, room + HexCoord(HexCoord2d::HexCoord2dFromDirection(HexCoord2d::HexDirection(2))));
    EXPECT_EQ(first[0].input.direction, HexCoord2d::HexDirection(2));
    EXPECT_EQ(first[0].input.minHeight, 40);
    EXPECT_EQ(cave.getSpecialRegionSlots()[0].placedCount, 1);
    EXPECT_EQ(cave.getDugTiles(), cells.exitArea);
    EXPECT_EQ(cave.getCorridorStarts().size(), 6u) << "three corridors from each connected piece";

    // The first slot is full: the draw runs over the 150 of the other two.
    HexRandom::seed(seedFor(0, 49, 150));
    EXPECT_FALSE(cave.buildSpecialRegionConnectionRoom(room, HexCoord2d::HexDirection(0)));
    EXPECT_EQ(second.size(), 1u);
    EXPECT_EQ(cave.getSpecialRegionSlots()[1].placedCount, 0) << "a failed set piece is not counted";
    EXPECT_EQ(cave.getDugTiles().size(), 3u);
    HexRandom::seed(seedFor(50, 149, 150));
    EXPECT_TRUE(cave.buildSpecialRegionConnectionRoom(room, HexCoord2d::HexDirection(0)));
    EXPECT_EQ(third.size(), 1u);
    EXPECT_EQ(cave.getSpecialRegionSlots()[2].placedCount, 1);
    EXPECT_EQ(cave.getCorridorStarts().size(), 6u) << "an empty answer grows no corridor";
}

TEST_F(HexCaveFamilyGeneratorTest, ASlotWithoutGeneratorAndAFullListFindNoRoom) {
    HexDragonCaveDungeonGenerator empty(world.get(), &tracker);
    empty.addSpecialRegionGenerator(nullptr, 100, 2);
    HexRandom::seed(4);
    EXPECT_FALSE(empty.buildSpecialRegionConnectionRoom(HexCoord(20, 20, 50), HexCoord2d::HexDirection(0)));
    EXPECT_TRUE(empty.getDugTiles().empty());
    // No slot below its maximum: nothing is drawn.
    HexDragonCaveDungeonGenerator dragon(world.get(), &tracker);
    std::vector<PlannedSetPiece::Call> calls;
    dragon.addSpecialRegionGenerator(std::make_unique<PlannedSetPiece>(
                                             SpecialRegionGenerator::GenerationResult{true, {}}, calls),
                                     100, 0);
    HexRandom::seed(4);
    EXPECT_FALSE(dragon.buildSpecialRegionConnectionRoom(HexCoord(20, 20, 50), HexCoord2d::HexDirection(0)));
    const int32_t next = HexRandom::getUniformInt(0, 1000000);
    HexRandom::seed(4);
    EXPECT_EQ(HexRandom::getUniformInt(0, 1000000), next);
    EXPECT_TRUE(calls.empty());
}

TEST_F(HexCaveFamilyGeneratorTest, EndRegionsArePlacedAtHighThreatCellsUpToTheirMaximum) {
    for (bool fits : {true, false}) {
        SCOPED_TRACE(fits ? "the village fits" : "the village fits nowhere");
        makeWorld();
        HexRegionTracker regions;
        HexDeepCaveDungeonGenerator deep(world.get(), &regions);
        deep.setMinimumHeight(40);
        ASSERT_TRUE(deep.tryBuildCorridor(HexCoord(20, 36, 50), HexCoord(40, 36, 50), 2, 4));
        std::vector<PlannedSetPiece::Call> calls;
        const SpecialRegionGenerator::GenerationResult answer{fits, fits ? std::set<HexCoord>{HexCoord(60, 60, 50)}
                                                                          : std::set<HexCoord>{}};
        deep.addEndRegionGenerator(std::make_unique<PlannedSetPiece>(answer, calls), 90.0, 1, 1);
        EXPECT_FALSE(deep.checkEndRegionMinimumsMet());
        const std::vector<HexCoord> candidates = HexThreatLevelCrawler::getHighThreatPositions(
                world.get(), HexCoord(20, 36, 50), deep.getDugTiles(), 90.0);
        ASSERT_GT(candidates.size(), 1u);
        HexRandom::seed(12);
        deep.buildEndRegions(HexCoord(20, 36, 50));
        ASSERT_EQ(calls.size(), fits ? 1u : candidates.size()) << "a candidate is tried once";
        for (const auto& call : calls) {
            const HexCoord back = call.input.position -
                                  HexCoord(HexCoord2d::HexCoord2dFromDirection(call.input.direction));
            EXPECT_NE(std::find(candidates.begin(), candidates.end(), back), candidates.end()) << back;
            EXPECT_EQ(call.input.minHeight, 40);
        }
        EXPECT_EQ(deep.checkEndRegionMinimumsMet(), fits);
        EXPECT_EQ(deep.getDugTiles().contains(HexCoord(60, 60, 50)), fits);
    }
}

// ---- The members of the family.

TEST_F(HexCaveFamilyGeneratorTest, TheThreeCavesDifferInSetPiecesWidthsRoomsBiomeAndLoot) {
    HexCaveDungeonGenerator cave(world.get(), &tracker);
    HexDeepCaveDungeonGenerator deep(world.get(), &tracker);
    HexDragonCaveDungeonGenerator dragon(world.get(), &tracker);
    for (HexCaveFamilyGenerator* generator : {static_cast<HexCaveFamilyGenerator*>(&cave),
                                              static_cast<HexCaveFamilyGenerator*>(&deep),
                                              static_cast<HexCaveFamilyGenerator*>(&dragon)}) {
        generator->initializeSpecialRegionGenerators();
        generator->initializeEndRegionGenerators();
    }
    const auto slots = [](const HexCaveFamilyGenerator& generator) {
        std::vector<std::pair<int32_t, int32_t>> result;
        for (const auto& slot : generator.getSpecialRegionSlots()) result.emplace_back(slot.weight, slot.maximum);
        return result;
    };
    using Slots = std::vector<std::pair<int32_t, int32_t>>;
    EXPECT_EQ(slots(cave), (Slots{{100, 2}, {100, 2}, {100, 2}, {100, 2}, {100, 1}, {100, -1}}));
    EXPECT_EQ(slots(deep), (Slots{{100, 2}, {100, 2}, {100, 1}, {100, 1}, {100, -1}}));
    EXPECT_TRUE(slots(dragon).empty());
    // The set pieces in their registration order.
    const auto& caveSlots = cave.getSpecialRegionSlots();
    EXPECT_NE(dynamic_cast<AbandonedWorkshopGenerator*>(caveSlots[0].generator.get()), nullptr);
    EXPECT_NE(dynamic_cast<AbandonedKitchenGenerator*>(caveSlots[1].generator.get()), nullptr);
    EXPECT_NE(dynamic_cast<AbandonedBarracksGenerator*>(caveSlots[2].generator.get()), nullptr);
    EXPECT_NE(dynamic_cast<SnakeLairGenerator*>(caveSlots[3].generator.get()), nullptr);
    EXPECT_NE(dynamic_cast<SpiderLairGenerator*>(caveSlots[4].generator.get()), nullptr);
    EXPECT_NE(dynamic_cast<LadderConnectionGenerator*>(caveSlots[5].generator.get()), nullptr);
    const auto& deepSlots = deep.getSpecialRegionSlots();
    EXPECT_NE(dynamic_cast<AbandonedWorkshopGenerator*>(deepSlots[0].generator.get()), nullptr);
    EXPECT_NE(dynamic_cast<AbandonedKitchenGenerator*>(deepSlots[1].generator.get()), nullptr);
    EXPECT_NE(dynamic_cast<CollapsedAltarGenerator*>(deepSlots[2].generator.get()), nullptr);
    EXPECT_NE(dynamic_cast<SmallDragonCaveGenerator*>(deepSlots[3].generator.get()), nullptr);
    EXPECT_NE(dynamic_cast<LadderConnectionGenerator*>(deepSlots[4].generator.get()), nullptr);
    // The deep caves end in exactly one orc village, by a cell of 90 % of the highest threat.
    ASSERT_EQ(deep.getEndRegionSlots().size(), 1u);
    const auto& villageSlot = deep.getEndRegionSlots()[0];
    EXPECT_NE(dynamic_cast<OrcVillageGenerator*>(villageSlot.generator.get()), nullptr);
    EXPECT_EQ(villageSlot.threatPercentage, 90.0);
    EXPECT_EQ(villageSlot.minimum, 1);
    EXPECT_EQ(villageSlot.maximum, 1);
    EXPECT_TRUE(cave.getEndRegionSlots().empty());
    EXPECT_TRUE(dragon.getEndRegionSlots().empty());
    EXPECT_EQ(cave.getTraits().biomeName, "caves");
    EXPECT_EQ(deep.getTraits().biomeName, "deep_caves");
    EXPECT_EQ(dragon.getTraits().biomeName, "dragon_caves");
    for (const HexCaveFamilyGenerator* generator : {static_cast<HexCaveFamilyGenerator*>(&cave),
                                                    static_cast<HexCaveFamilyGenerator*>(&deep),
                                                    static_cast<HexCaveFamilyGenerator*>(&dragon)}) {
        EXPECT_NE(HexBiomeLibrary::getInstance()->getBiomeId(generator->getTraits().biomeName), 0u);
        EXPECT_NE(HexLootLibrary::getInstance()->getLootId(generator->getTraits().connectionLootName), 0u)
                << generator->getTraits().connectionLootName;
    }

    // Widths at a corridor start: two draws (2 to 4) in the caves, four (2 to 6) in the dragon caves.
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        HexRandom::seed(seed);
        int32_t four = 2;
        for (int i = 0; i < 4; ++i) four += std::max(0, HexRandom::getUniformInt(-1, 1));
        HexRandom::seed(seed);
        int32_t two = 2;
        for (int i = 0; i < 2; ++i) two += std::max(0, HexRandom::getUniformInt(-1, 1));
        HexRandom::seed(seed);
        EXPECT_EQ(dragon.drawCorridorStartWidth(), four);
        HexRandom::seed(seed);
        EXPECT_EQ(cave.drawCorridorStartWidth(), two);
    }
}

TEST_F(HexCaveFamilyGeneratorTest, DragonCaveRoomsAreLargerAndTheirSetPieceBandBuildsACaveRoom) {
    // The dragon's cave room takes six draws: radius 2 + three of 0..2,
    // length 1..3 + two of -3..3, at least 1.
    const HexCoord centre(36, 36, 50);
    const auto radiusOf = [](uint32_t seed) {
        HexRandom::seed(seed);
        int32_t radius = 2;
        for (int i = 0; i < 3; ++i) radius += HexRandom::getUniformInt(0, 2);
        return radius;
    };
    uint32_t large = 1;
    while (radiusOf(large) < 7) ++large;
    int32_t largest = 0;
    for (uint32_t seed : {1u, 2u, large}) {
        SCOPED_TRACE(seed);
        makeWorld();
        HexRegionTracker regions;
        HexDragonCaveDungeonGenerator dragon(world.get(), &regions);
        dragon.setMinimumHeight(40);
        HexRandom::seed(seed);
        int32_t radius = 2;
        for (int i = 0; i < 3; ++i) radius += HexRandom::getUniformInt(0, 2);
        int32_t length = HexRandom::getUniformInt(1, 3);
        for (int i = 0; i < 2; ++i) length += HexRandom::getUniformInt(-3, 3);
        length = std::max(1, length);
        const int32_t after = HexRandom::getUniformInt(0, 1000000);
        const std::set<HexCoord> shape = HexRoomGenerator::generateRoomShape(centre, 0.0, radius, length);
        HexRandom::seed(seed);
        ASSERT_TRUE(dragon.buildCaveRoom(centre));
        EXPECT_EQ(HexRandom::getUniformInt(0, 1000000), after) << "six draws";
        EXPECT_EQ(HexGeometry::getMinHeightArea(dragon.getDugTiles()),
                  HexGeometry::subtractArea(shape, HexGeometry::getAreaBorder(shape)));
        largest = std::max(largest, radius);
    }
    EXPECT_GT(largest, 6) << "beyond the caves' largest radius";

    // A room draw of 600 to 699 is a plain cave room in the dragon caves.
    uint32_t seed = 1;
    for (;; ++seed) {
        HexRandom::seed(seed);
        const int32_t kind = HexRandom::getUniformInt(0, 1000);
        if (kind >= 600 && kind < 700) break;
    }
    makeWorld();
    HexRegionTracker regions;
    HexDragonCaveDungeonGenerator dragon(world.get(), &regions);
    dragon.setMinimumHeight(40);
    HexRandom::seed(seed);
    dragon.buildRoom(centre);
    EXPECT_TRUE(dragon.getUnplacedDeadEnds().empty());
    EXPECT_TRUE(dragon.getDugTiles().contains(up(centre, 1)));
    EXPECT_TRUE(dragon.getCorridorStarts().empty());
}

// ---- Whole caves.

TEST_F(HexCaveFamilyGeneratorTest, AnInputWithoutExitsDigsNothingAndFails) {
    HexCaveDungeonGenerator cave(world.get(), &tracker);
    testing::internal::CaptureStdout();
    const HexRegionGenerator::RegionOutputDef output = cave.generate({{}, 40});
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(output.success);
    EXPECT_EQ(output.regionStart, HexCoord(0, 0, 0));
    ASSERT_EQ(output.exitAreas.size(), 1u);
    EXPECT_TRUE(output.exitAreas[0].empty());
    EXPECT_TRUE(cave.getDugTiles().empty());
}

TEST_F(HexCaveFamilyGeneratorTest, TheCaveFamilyDigsRegionAfterRegionEachLeadingOnToTheNext) {
    // The region above: a room whose floor is the caves' exit area, and a
    // block of another region the caves must keep clear of.
    const std::set<HexCoord> villageExit = digExitRoom(HexCoord(36, 36, 52), 3);
    const uint64_t village = 1u << 30;
    for (const HexCoord& cell : columns(HexCoord2d(20, 52), 3)) tracker.addToRegion(cell, village);

    struct Step {
        std::unique_ptr<HexCaveFamilyGenerator> generator;
        int32_t minHeight;
    };
    std::vector<Step> steps;
    steps.push_back({std::make_unique<HexCaveDungeonGenerator>(world.get(), &tracker), 47});
    steps.push_back({std::make_unique<DeepCavesWithoutVillage>(world.get(), &tracker), 37});
    steps.push_back({std::make_unique<HexDragonCaveDungeonGenerator>(world.get(), &tracker), 27});
    std::vector<std::set<HexCoord>> exits = {villageExit};
    std::set<uint64_t> earlierRegions = {village};
    HexRegionsGenerator labels(world.get());
    labels.labelNewRegions(tracker, "village");
    std::set<HexCoord> halls; // the far door columns of the connection halls
    int32_t setPieces = 0;
    HexRandom::seed(1234);
    for (Step& step : steps) {
        SCOPED_TRACE(step.generator->getTraits().biomeName);
        HexCaveFamilyGenerator& cave = *step.generator;
        cave.setTileLimits(1500, 100000);
        for (const std::set<HexCoord>& area : exits) labels.addHandedOverExits(area);
        testing::internal::CaptureStdout();
        const HexRegionGenerator::RegionOutputDef output = cave.generate({exits, step.minHeight});
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(output.success) << cave.getDugTiles().size() << " cells dug, connection "
                                    << cave.isConnectionBuilt() << ", start " << output.regionStart;
        // It starts on the walkable core of the exit area it was given.
        EXPECT_TRUE(exits[0].contains(output.regionStart));
        EXPECT_TRUE(terrain->isTileWalkable(output.regionStart));
        EXPECT_GE(cave.getDugTiles().size(), 1500u);
        ASSERT_EQ(output.exitAreas.size(), 1u);
        const std::set<HexCoord>& next = output.exitAreas[0];
        ASSERT_FALSE(next.empty());
        EXPECT_EQ(next, cave.getNextRegionExits());

        // Its cells are its region's, the exit room excepted; they lie in the
        // terrain, not below the lowest height, not in earlier regions, and
        // stay under rock.
        const std::set<HexCoord>& own = tracker.getRegionCoords(cave.getRegionId());
        EXPECT_EQ(own, HexGeometry::subtractArea(cave.getDugTiles(), next));
        for (const HexCoord& cell : next) EXPECT_NE(tracker.getRegion(cell), cave.getRegionId());
        for (const HexCoord& cell : HexGeometry::subtractArea(own, HexGeometry::getUnion(exits[0], cave.getProtectedTiles()))) {
            ASSERT_TRUE(terrain->checkInBounds(cell)) << cell;
            ASSERT_GE(cell.z, step.minHeight) << cell;
            for (uint64_t region : tracker.getAllRegionsContaining(cell))
                ASSERT_TRUE(region == cave.getRegionId() || !earlierRegions.contains(region)) << cell;
        }
        EXPECT_TRUE(openToTheSky(own).empty());
        for (const auto& slot : cave.getSpecialRegionSlots()) setPieces += slot.placedCount;
        for (uint64_t region : tracker.getRegionIds()) earlierRegions.insert(region);
        labels.labelNewRegions(tracker, cave.getTraits().biomeName);
        for (const HexCoord& cell : next)
            if (tile(cell) == tileId("reinforced_wood_door")) halls.insert(cell);
        exits = output.exitAreas;
    }

    // No walkable cell of one region reaches a cell of another by a step,
    // jump, ladder or door, but through the far door of each connection
    // hall into the exit room that the next region took: that door is the
    // way on, and the exit areas handed on are exempt from the check.
    EXPECT_GT(setPieces, 0) << "the caves open set pieces at their dead ends";
    EXPECT_EQ(halls.size(), 3u * 4u) << "a door four levels high in each exit room";
    testing::internal::CaptureStdout();
    const bool breached = labels.checkRegionsBreached(tracker);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(breached) << out;
}

TEST_F(HexCaveFamilyGeneratorTest, OneSeedDigsOneCave) {
    const std::set<HexCoord> exit = digExitRoom(HexCoord(36, 36, 52), 3);
    const auto dig = [&exit](HexWorld* into, HexRegionTracker& regions) {
        HexCaveDungeonGenerator cave(into, &regions);
        cave.setTileLimits(800, 100000);
        HexRandom::seed(99);
        testing::internal::CaptureStdout();
        const bool success = cave.generate({{exit}, 47}).success;
        testing::internal::GetCapturedStdout();
        return std::make_pair(success, cave.getDugTiles());
    };
    const auto first = dig(world.get(), tracker);
    makeWorld();
    HexRegionTracker again;
    digExitRoom(HexCoord(36, 36, 52), 3);
    const auto second = dig(world.get(), again);
    EXPECT_EQ(first.first, second.first);
    EXPECT_EQ(first.second, second.second);
    EXPECT_GT(first.second.size(), 800u);
}

} // namespace
