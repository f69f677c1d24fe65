// The start village written into a small generated surface: its layout pinned
// for one seed (tile counts inside the city region, the fountain, the dungeon
// entrance), reproduced by the same seed, the rules its buildings, furniture
// and shaft keep, the failure on a surface with no room for a city, and the
// human city its fountain founds once the server runs.
#include "ShippedCityDefinitions.h"
#include "../terrain_generation/ShippedBiomes.h"
#include "FlatWorldFixture.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "cities/HexCity.h"
#include "cities/HexCityInhabitantTracker.h"
#include "cities/HexCityManager.h"
#include "cities/HexHumanCityGenerator.h"
#include "cities/HexRoom.h"
#include "events/EventHandler.h"
#include "geometry/HexGeometry.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"
#include "terrain/HexTileLibrary.h"
#include "terrain_generation/HexRegionTracker.h"
#include "terrain_generation/HexRoomGenerator.h"
#include "terrain_generation/HexStartVillageGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using flat_world::tileId;

std::string tileName(uint64_t id) { return HexTileLibrary::getInstance()->getTileName(id); }

// A server world whose surface is generated from a seed, with the event bus
// closed as world generation leaves it.
class HexHumanCityGeneratorTest : public ::testing::Test {
protected:
    static constexpr int SIZE = 64;
    static constexpr uint32_t SEED = 5;
    // Where the village of SEED put its fountain and its dungeon entrance.
    static constexpr int32_t FOUNTAIN_Q = 37, FOUNTAIN_R = 34, FOUNTAIN_ORIENTATION = 1;
    static constexpr int32_t SHAFT_Q = 57, SHAFT_R = 27;
    static constexpr HexCoord EXIT_FIRST{53, 58, 26};
    // Its citizens: a cook per cauldron, a craftsman per workbench, a mage per
    // enchanting table and a guard per barracks bed.
    static constexpr std::size_t CITIZENS = 12;
    static constexpr uint32_t START_TICK = 1000;

    void SetUp() override {
        shipped::loadBiomes();
        loadShippedCityLibrary();
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
        TickHandler::getInstance()->setTick(START_TICK);
        world = std::make_unique<HexWorld>(SIZE, true, "village_test_world", 0, nullptr);
        testing::internal::CaptureStdout();
        const bool built = world->initializeWithoutEvents(FLAT_TERRAIN);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(built);
        terrain = world->getTerrain();
        EventHandler::getInstance()->processEvents();
        EventHandler::getInstance()->terminate();
    }
    void TearDown() override {
        world->getCityManager()->terminate();
        EventHandler::getInstance()->reset();
    }

    void generateSurface(uint32_t seed) {
        HexRandom::seed(seed);
        testing::internal::CaptureStdout();
        terrain->generateTerrain();
        testing::internal::GetCapturedStdout();
    }
    // The start village on the surface of the seed; the generator's output
    // goes to out.
    HexRegionGenerator::RegionOutputDef generateVillage(uint32_t seed) {
        generateSurface(seed);
        HexStartVillageGenerator village(world.get(), &tracker);
        testing::internal::CaptureStdout();
        HexRegionGenerator::RegionOutputDef output = village.generate({});
        out = testing::internal::GetCapturedStdout();
        return output;
    }
    // Tile type name -> count over the cells of the region.
    std::map<std::string, int> tileCounts(uint64_t regionId) {
        std::map<std::string, int> counts;
        for (const HexCoord& cell : tracker.getRegionCoords(regionId)) ++counts[tileName(terrain->getTile(cell).getTypeId())];
        return counts;
    }
    // Item type name -> the cells its items lie on, over the whole world.
    std::map<std::string, std::vector<HexCoord>> itemsByType() {
        std::map<std::string, std::vector<HexCoord>> items;
        for (int q = 0; q < SIZE; ++q) {
            for (int r = 0; r < SIZE; ++r) {
                for (int z = 0; z < 64; ++z) {
                    const HexCoord cell(q, r, z);
                    for (uint64_t id : terrain->getTile(cell).getItems()) {
                        const auto type = static_cast<uint64_t>(world->getItem(id)->getProperty(HexItem::TYPE));
                        items[HexItemLibrary::getInstance()->getItemName(type)].push_back(cell);
                    }
                }
            }
        }
        return items;
    }
    static void drain() { EventHandler::getInstance()->processEvents(); }
    static void runTick(uint32_t t) {
        TickHandler::getInstance()->setTick(t);
        EventHandler::addEvent(HexEvent::makeTickEvent(t));
        drain();
    }

    std::unique_ptr<HexWorld> world;
    HexTerrain* terrain = nullptr;
    HexRegionTracker tracker;
    std::string out;
};

// The shaft's column: the one whose cell above the road level is air with
// its six neighbours, inside a brick lid (the ring of radius 2).
std::vector<HexCoord2d> findShaftColumns(HexTerrain* terrain, int32_t lidLevel, int size) {
    std::vector<HexCoord2d> columns;
    const uint64_t air = HexTileLibrary::getInstance()->getAirTileId();
    const uint64_t brick = tileId("brick");
    for (int q = 0; q < size; ++q) {
        for (int r = 0; r < size; ++r) {
            bool hole = true;
            for (const HexCoord2d& c : HexCoord2d::generateAreaCoords(1, HexCoord2d(q, r))) {
                hole = hole && terrain->getTile(HexCoord(c.q, c.r, lidLevel)).getTypeId() == air;
            }
            for (const HexCoord2d& c : HexCoord2d::generateRingCoords(2, HexCoord2d(q, r))) {
                hole = hole && terrain->getTile(HexCoord(c.q, c.r, lidLevel)).getTypeId() == brick;
            }
            if (hole) columns.emplace_back(q, r);
        }
    }
    return columns;
}

TEST_F(HexHumanCityGeneratorTest, TheVillageOfASeedIsPinned) {
    generateSurface(SEED);
    HexHumanCityGenerator city(world.get(), &tracker);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(city.generateCity());
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "");

    const HexCoord location = city.getCityLocation();
    EXPECT_EQ(location, HexCoord(38, 35, 39));
    EXPECT_EQ(city.getBuildingCount(), 14);
    EXPECT_TRUE(city.getPendingBuildingKinds().empty()) << "every kind of the list was built";

    const uint64_t region = tracker.getRegion(location);
    ASSERT_NE(region, 0u);
    EXPECT_EQ(tileCounts(region), (std::map<std::string, int>{
                                      {"air", 6245}, {"boulder", 1}, {"brick", 825}, {"flowers", 1},
                                      {"glass_window", 310}, {"grass", 52}, {"gravel", 603},
                                      {"red_brick_wall", 2539}, {"reinforced_wood_door", 28},
                                      {"roof_red_tile", 696}, {"stone", 36}, {"tree", 2}, {"wood", 1249},
                                      {"wood_door", 39}}));

    const std::map<std::string, std::vector<HexCoord>> items = itemsByType();
    ASSERT_EQ(items.at("water_fountain").size(), 1u);
    const HexCoord fountain = items.at("water_fountain").front();
    EXPECT_EQ(fountain, HexCoord(FOUNTAIN_Q, FOUNTAIN_R, 39));
    EXPECT_EQ(terrain->getTile(fountain).getTypeId(), tileId("gravel"));
    EXPECT_EQ(world->getItem(terrain->getTile(fountain).getItems().front())->getProperty(HexItem::ORIENTATION),
              FOUNTAIN_ORIENTATION);
    std::map<std::string, std::size_t> itemCounts;
    for (const auto& [name, cells] : items) itemCounts[name] = cells.size();
    EXPECT_EQ(itemCounts, (std::map<std::string, std::size_t>{
                              {"bookcase", 8}, {"bread", 2}, {"cauldron", 2}, {"copper_anvil", 1},
                              {"copper_hatchet", 2}, {"copper_pickaxe", 2}, {"copper_scissors", 4},
                              {"enchanting_table", 4}, {"furnace", 1}, {"healing_draught", 1},
                              {"leather_boots", 1}, {"meat_cleaver", 4}, {"sharp_stone", 4}, {"stone_anvil", 1},
                              {"stone_hoe", 4}, {"teleport_base", 8}, {"water_fountain", 1},
                              {"wooden_bed_bot", 20}, {"wooden_bed_top", 20}, {"workbench", 1}}));

    // The dungeon entrance: a hole in the brick lid above the road level, a
    // stair winding down eight levels around it to the shaft's floor, and the
    // connection room below, whose exit room is handed on.
    const std::vector<HexCoord2d> shafts = findShaftColumns(terrain, location.z + 1, SIZE);
    ASSERT_EQ(shafts.size(), 1u);
    EXPECT_EQ(shafts.front(), HexCoord2d(SHAFT_Q, SHAFT_R));
    const HexCoord2d shaft = shafts.front();
    const uint64_t brick = tileId("brick");
    const uint64_t air = HexTileLibrary::getInstance()->getAirTileId();
    EXPECT_EQ(terrain->getTile(HexCoord(shaft.q, shaft.r, location.z - 8)).getTypeId(), brick) << "the shaft's floor";
    for (int32_t level = location.z; level >= location.z - 7; --level) {
        EXPECT_EQ(terrain->getTile(HexCoord(shaft.q, shaft.r, level)).getTypeId(), air) << "open middle at " << level;
        int steps = 0;
        for (const HexCoord2d& c : HexCoord2d::generateRingCoords(1, shaft)) {
            const HexCoord step(c.q, c.r, level);
            if (terrain->getTile(step).getTypeId() == brick && terrain->isTileWalkable(step)) ++steps;
        }
        EXPECT_GE(steps, 1) << "a stair step on level " << level;
    }
    const std::vector<std::set<HexCoord>> exits = city.getExitAreas();
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits.front().size(), 610u);
    EXPECT_EQ(*exits.front().begin(), EXIT_FIRST);
    // The connection room joins the city's region, all but the cells it
    // shares with the exit room, which is left for the next region.
    for (const HexCoord& cell : exits.front()) ASSERT_NE(tracker.getRegion(cell), region) << cell;
    ASSERT_FALSE(city.getDungeonRoomTiles().empty());
    for (const HexCoord& cell : city.getDungeonRoomTiles()) {
        if (!exits.front().contains(cell)) {
            ASSERT_EQ(tracker.getRegion(cell), region) << cell;
        }
    }
    for (uint64_t id : tracker.getRegionIds()) {
        if (id == region) continue;
        for (const HexCoord& cell : tracker.getRegionCoords(id)) {
            if (tracker.getRegion(cell) == id) {
                ASSERT_TRUE(exits.front().contains(cell)) << cell;
            }
        }
    }
}

// Every column's 64 type bytes, column by column.
std::vector<unsigned char> typeBytes(HexTerrain* terrain, int size) {
    std::vector<unsigned char> bytes;
    for (int q = 0; q < size; ++q) {
        for (int r = 0; r < size; ++r) {
            unsigned char column[64];
            terrain->getColumn(HexCoord2d(q, r)).getTileTypeBytes(column);
            bytes.insert(bytes.end(), column, column + 64);
        }
    }
    return bytes;
}

TEST_F(HexHumanCityGeneratorTest, TheStartVillageRegionHandsOnTheCityAndTheSameSeedGivesTheSameVillage) {
    const HexRegionGenerator::RegionOutputDef output = generateVillage(SEED);
    EXPECT_TRUE(output.success);
    EXPECT_EQ(output.regionStart, HexCoord(38, 35, 39));
    ASSERT_EQ(output.exitAreas.size(), 1u);
    EXPECT_EQ(output.exitAreas.front().size(), 610u);
    EXPECT_EQ(*output.exitAreas.front().begin(), EXIT_FIRST);
    const std::vector<unsigned char> first = typeBytes(terrain, SIZE);
    const std::map<std::string, std::vector<HexCoord>> firstItems = itemsByType();

    // A second world of the same seed: the same terrain, the same items in
    // the same places.
    world->getCityManager()->terminate();
    world = std::make_unique<HexWorld>(SIZE, true, "village_test_world", 0, nullptr);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(world->initializeWithoutEvents(FLAT_TERRAIN));
    testing::internal::GetCapturedStdout();
    terrain = world->getTerrain();
    EventHandler::getInstance()->reset();
    tracker = HexRegionTracker();
    const HexRegionGenerator::RegionOutputDef again = generateVillage(SEED);
    EXPECT_TRUE(again.success);
    EXPECT_EQ(again.regionStart, output.regionStart);
    EXPECT_EQ(again.exitAreas, output.exitAreas);
    EXPECT_TRUE(typeBytes(terrain, SIZE) == first) << "the same seed writes the same tiles";
    EXPECT_EQ(itemsByType(), firstItems);
}

TEST_F(HexHumanCityGeneratorTest, BuildingsAndFurnitureKeepTheirRules) {
    generateSurface(SEED);
    HexHumanCityGenerator city(world.get(), &tracker);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(city.generateCity());
    testing::internal::GetCapturedStdout();
    const int32_t road = city.getCityLocation().z;
    const uint64_t door = tileId("wood_door");
    const uint64_t window = tileId("glass_window");
    const uint64_t wood = tileId("wood");
    const HexTileLibrary* tiles = HexTileLibrary::getInstance();
    EXPECT_NE(tiles->getDoorSwitchTarget(door), 0u) << "the village's doors open";

    int doors = 0;
    for (const HexCoord& cell : city.getCityTiles()) {
        const uint64_t type = terrain->getTile(cell).getTypeId();
        if (type == door && terrain->getTile(HexCoord(cell.q, cell.r, cell.z - 1)).getTypeId() == wood) {
            // A door: three leaves over the ground floor.
            ++doors;
            EXPECT_EQ(cell.z, road + 1) << cell;
            EXPECT_EQ(terrain->getTile(HexCoord(cell.q, cell.r, cell.z + 1)).getTypeId(), door) << cell;
            EXPECT_EQ(terrain->getTile(HexCoord(cell.q, cell.r, cell.z + 2)).getTypeId(), door) << cell;
        }
        if (type == window) {
            // Panes on the second and third level of a storey only.
            const int32_t level = ((cell.z - road - 1) % HexHumanCityGenerator::STOREY_HEIGHT) + 1;
            EXPECT_TRUE(level == 2 || level == 3) << cell;
        }
    }
    EXPECT_EQ(doors, city.getBuildingCount() - 1) << "every building but the entrance has one door";

    // No piece of furniture or bed stands next to a door or to a stair and
    // its clear space; the beds lie in pairs, head and foot side by side.
    const std::map<std::string, std::vector<HexCoord>> items = itemsByType();
    const std::set<std::string> placedFreely = {"water_fountain", "cauldron", "teleport_base", "bread",
                                                "healing_draught", "leather_boots"};
    for (const auto& [name, cells] : items) {
        if (placedFreely.contains(name)) continue; // no neighbourhood test for these
        for (const HexCoord& cell : cells) {
            for (const HexCoord2d& c : HexCoord2d::generateAreaCoords(1, HexCoord2d(cell.q, cell.r))) {
                const HexCoord next(c.q, c.r, cell.z);
                EXPECT_EQ(tiles->getDoorSwitchTarget(terrain->getTile(next).getTypeId()), 0u) << name << " at " << cell;
                EXPECT_FALSE(city.getStairTiles().contains(next)) << name << " at " << cell;
            }
        }
    }
    ASSERT_EQ(items.at("wooden_bed_top").size(), items.at("wooden_bed_bot").size());
    for (const HexCoord& head : items.at("wooden_bed_top")) {
        const std::vector<HexCoord>& feet = items.at("wooden_bed_bot");
        const bool paired = std::any_of(feet.begin(), feet.end(), [&head](const HexCoord& foot) {
            return foot.z == head.z && foot.getDistance2d(head) == 1;
        });
        EXPECT_TRUE(paired) << head;
        EXPECT_TRUE(terrain->isTileWalkable(head)) << head;
    }
    for (const HexCoord& cell : city.getBuildingTiles()) ASSERT_TRUE(city.getCityTiles().contains(cell)) << cell;
}

TEST_F(HexHumanCityGeneratorTest, ASurfaceWithoutWalkableGroundBuildsNoCity) {
    // Ocean everywhere: no site, no road, no building, no fountain.
    const uint64_t ocean = tileId("default_ocean");
    for (int q = 0; q < SIZE; ++q) {
        for (int r = 0; r < SIZE; ++r) terrain->setTile(HexCoord(q, r, 1), ocean);
    }
    HexRandom::seed(SEED);
    HexStartVillageGenerator village(world.get(), &tracker);
    testing::internal::CaptureStdout();
    const HexRegionGenerator::RegionOutputDef output = village.generate({});
    out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(output.success);
    EXPECT_EQ(out, "Warning. HexHumanCityGenerator:211 No valid start locations found.\n"
                   "Warning. HexHumanCityGenerator:1601 No road tiles available to place Human City fountain.\n");
    ASSERT_EQ(output.exitAreas.size(), 1u);
    EXPECT_TRUE(output.exitAreas.front().empty()) << "no entrance, one empty exit area";
    EXPECT_TRUE(tracker.getRegionIds().empty()) << "a city without a fountain is not registered";
}

TEST_F(HexHumanCityGeneratorTest, TheFountainFoundsTheVillageAsAHumanCityWithItsCitizensInTheirRooms) {
    ASSERT_TRUE(generateVillage(SEED).success);
    // The world's generation is over: events flow and the server ticks.
    EventHandler::getInstance()->initialize();
    testing::internal::CaptureStdout();
    for (uint32_t tick = START_TICK + 1; tick <= START_TICK + 3; ++tick) runTick(tick);
    testing::internal::GetCapturedStdout();

    HexCityManager* cities = world->getCityManager();
    ASSERT_EQ(cities->getAllCities().size(), 1u);
    const HexCity* city = cities->getAllCities().begin()->second.get();
    EXPECT_EQ(city->getTypeId(), humanCityTypeId());

    // One room for each furnished building, its kind told by its furniture.
    std::map<std::string, int> rooms;
    for (const auto& [id, room] : city->getAllRooms()) {
        ++rooms[room->getType()];
        for (const HexCoord& floor : room->getFloors()) {
            EXPECT_EQ(tileName(terrain->getTile(floor).getTypeId()), "wood") << room->getType() << " floor " << floor;
        }
    }
    EXPECT_EQ(rooms, (std::map<std::string, int>{{"barracks", 1}, {"magic_tower", 4}, {"tavern", 2}, {"workshop", 1}}));

    // Each citizen lives in one of those rooms and stands on its floor.
    EXPECT_EQ(city->getAllInhabitants().size(), CITIZENS);
    for (uint64_t citizen : city->getAllInhabitants()) {
        EXPECT_EQ(world->getCityInhabitantTracker()->getCreatureCity(citizen), city->getId());
        const HexRoom* room = city->getRoom(world->getCityInhabitantTracker()->getCreatureRoom(citizen));
        ASSERT_NE(room, nullptr) << citizen;
        const HexCoord pos = world->getCreature(citizen)->getPos();
        EXPECT_TRUE(room->getFloors().contains(pos)) << "citizen " << citizen << " at " << pos << " in its "
                                                     << room->getType();
    }
}

// The cells of the shape raised by the levels.
std::set<HexCoord> raisedBy(const std::set<HexCoord>& shape, int32_t levels) {
    std::set<HexCoord> cells;
    for (const HexCoord& cell : shape) cells.insert(HexCoord(cell.q, cell.r, cell.z + levels));
    return cells;
}

TEST_F(HexHumanCityGeneratorTest, AShellHasAStoreyOfWallsPerStoreyStairsBetweenThemAndARoofOnTop) {
    // On the flat ground (grass at level 1), away from any city: no door.
    const std::set<HexCoord> shape =
        HexRoomGenerator::generateRoomShape(HexCoord(20, 20, 1), HexCoord2d::HexDirection(1), 3, 2);
    const std::set<HexCoord> border = HexGeometry::getAreaBorder(shape);
    const std::set<HexCoord> inner = HexGeometry::subtractArea(shape, border);
    for (int storeys = 1; storeys <= 3; ++storeys) {
        SCOPED_TRACE(storeys);
        HexRandom::seed(SEED);
        HexHumanCityGenerator city(world.get(), &tracker);
        city.buildBasicBuilding(shape, storeys);
        const int32_t top = 1 + 4 * storeys;
        for (const HexCoord& cell : shape) EXPECT_EQ(tileName(terrain->getTile(cell).getTypeId()), "wood") << cell;
        for (const HexCoord& cell : border) {
            for (int32_t z = 2; z <= top; ++z) {
                const std::string type = tileName(terrain->getTile(HexCoord(cell.q, cell.r, z)).getTypeId());
                EXPECT_TRUE(type == "red_brick_wall" || type == "glass_window") << cell << " level " << z << type;
            }
            EXPECT_EQ(tileName(terrain->getTile(HexCoord(cell.q, cell.r, top + 1)).getTypeId()), "roof_red_tile");
        }
        // Upper floors over the inner cells, but where the stairs open them.
        for (int k = 1; k < storeys; ++k) {
            for (const HexCoord& cell : raisedBy(inner, 4 * k)) {
                if (city.getStairTiles().contains(cell)) continue;
                EXPECT_EQ(tileName(terrain->getTile(cell).getTypeId()), "wood") << cell;
            }
        }
        // Three steps per flight, each with the three clear cells above it.
        EXPECT_EQ(city.getStairTiles().size(), static_cast<std::size_t>(12 * (storeys - 1)));
        for (const HexCoord& cell : city.getStairTiles()) {
            const std::string type = tileName(terrain->getTile(cell).getTypeId());
            EXPECT_TRUE(type == "wood" || type == "air") << cell << " " << type;
        }
        // A ring that meets no city cell makes no door and draws none.
        for (const HexCoord& cell : border) {
            EXPECT_NE(tileName(terrain->getTile(HexCoord(cell.q, cell.r, 2)).getTypeId()), "wood_door");
        }
        for (const HexCoord& cell : shape) {
            for (int32_t z = top + 1; z < 64; ++z) {
                // Nothing but the roof above the walls.
                const std::string type = tileName(terrain->getTile(HexCoord(cell.q, cell.r, z)).getTypeId());
                EXPECT_TRUE(type == "roof_red_tile" || type == "air") << cell << " level " << z << type;
            }
        }
    }
}

TEST_F(HexHumanCityGeneratorTest, TheFurnishingOfATowerAndBedsForSmallRooms) {
    const std::set<HexCoord> tower =
        HexRoomGenerator::generateRoomShape(HexCoord(20, 20, 1), HexCoord2d::HexDirection(0), 4, 1);
    HexRandom::seed(SEED);
    HexHumanCityGenerator city(world.get(), &tracker);
    city.buildBasicBuilding(tower, 4);
    city.furnishMagicTower(tower, 4);
    std::map<std::string, std::vector<int32_t>> levels; // item name -> the levels of its items
    for (const auto& [name, cells] : itemsByType()) {
        for (const HexCoord& cell : cells) levels[name].push_back(cell.z);
    }
    EXPECT_EQ(levels["enchanting_table"], (std::vector<int32_t>{13})) << "the table on the top storey";
    std::multiset<int32_t> bedLevels(levels["wooden_bed_top"].begin(), levels["wooden_bed_top"].end());
    EXPECT_EQ(bedLevels, (std::multiset<int32_t>{5, 9})) << "one bed on each storey between ground and top";
    EXPECT_GE(levels["bookcase"].size(), 1u);
    EXPECT_LE(levels["bookcase"].size(), 5u);

    // A room of fewer than 12 cells gets no bed and makes no draw for one.
    const std::set<HexCoord> small =
        HexRoomGenerator::generateRoomShape(HexCoord(40, 40, 1), HexCoord2d::HexDirection(0), 1, 1);
    HexRandom::seed(SEED);
    city.addBedsToRoomFloor(small, 0, 0);
    const int32_t next = HexRandom::getUniformInt(0, 1000000);
    HexRandom::seed(SEED);
    EXPECT_EQ(HexRandom::getUniformInt(0, 1000000), next);
}

TEST_F(HexHumanCityGeneratorTest, ARoadEndTooShortForAKindWritesNothingButSpendsItsDraws) {
    struct Case {
        const char* kind;
        bool (HexHumanCityGenerator::*build)(const HexCoord&, HexCoord2d::HexDirection, int);
        int draws; // the shape and storey draws made before the length test
    };
    const std::vector<Case> cases = {
        {"tavern", &HexHumanCityGenerator::buildTavern, 5},
        {"workshop", &HexHumanCityGenerator::buildWorkshop, 5},
        {"barracks", &HexHumanCityGenerator::buildBarracks, 5},
        {"placeholder", &HexHumanCityGenerator::buildPlaceholderBuilding, 5},
        {"magic tower", &HexHumanCityGenerator::buildMagicTower, 2},
    };
    const std::vector<unsigned char> before = typeBytes(terrain, SIZE);
    for (const Case& c : cases) {
        HexHumanCityGenerator city(world.get(), &tracker);
        HexRandom::seed(SEED);
        EXPECT_FALSE((city.*c.build)(HexCoord(20, 20, 1), HexCoord2d::HexDirection(2), 4)) << c.kind;
        const int32_t next = HexRandom::getUniformInt(0, 1000000);
        HexRandom::seed(SEED);
        for (int i = 0; i < c.draws; ++i) HexRandom::getUniformInt(0, 1);
        EXPECT_EQ(HexRandom::getUniformInt(0, 1000000), next) << c.kind;
        EXPECT_TRUE(city.getCityTiles().empty()) << c.kind;
    }
    EXPECT_TRUE(typeBytes(terrain, SIZE) == before);
}

} // namespace
