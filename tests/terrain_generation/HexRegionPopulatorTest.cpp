// A region of the flat world populated with a biome of certain densities:
// loot at its dead ends, forced, dead-end and density spawners by relative
// threat, its containers filled and its scenery, none of it on reserved
// cells or outside the region.
#include "../creatures/ShippedCreatureTypes.h"
#include "FlatWorldFixture.h"
#include "ShippedBiomes.h"
#include "TemporaryFolder.h"
#include "creatures/HexCreatureManager.h"
#include "creatures/HexSpawnLibrary.h"
#include "creatures/HexSpawnManager.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemMovementHandler.h"
#include "pathfinding/WaypointGenerator.h"
#include "random/HexRandom.h"
#include "terrain_generation/HexRegionPopulator.h"
#include "terrain_generation/HexRegionTracker.h"
#include "terrain_generation/HexThreatLevelCrawler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using flat_world::tileId;

// A biome whose every density is certain, its dead-end loot, two chest
// loots and two spawn definitions (a weak one, and a strong one for a
// relative threat of 1 and more), loaded once into the process-wide libraries.
uint64_t loadPopulatorBiome() {
    static const uint64_t biome = [] {
        shipped::loadBiomes();
        loadShippedCreatureTypes();
        TemporaryFolder data;
        HexLootLibrary::getInstance()->loadFile(data.write("loot.txt",
                "populator_dead_end\n{\n    LOOT: sharp_stone, 2\n}\n"
                "populator_chest_bread\n{\n    CONTAINER_ITEM: wooden_chest\n    LOOT: bread, 2\n}\n"
                "populator_chest_arrows\n{\n    CONTAINER_ITEM: wooden_chest\n    LOOT: arrow, 2\n}\n"));
        HexBiomeLibrary::getInstance()->loadBiomeFile(data.write("biome.txt",
                "populator_test\n{\n    TOP_TILE: grass, 1\n    INNER_TILE: dirt, 1\n"
                "    SCENERY: boulder, 1\n    SCENERY_DENSITY: 1\n    SPAWNER_DENSITY: 1\n"
                "    DEAD_END_SPAWNER_DENSITY: 1\n    LOOT: populator_dead_end\n"
                "    CONTAINER_LOOT: populator_chest_bread\n    CONTAINER_LOOT: populator_chest_arrows\n}\n"));
        data.write("spawns/test.txt",
                   "weak\n{\n    BIOME: populator_test\n    THREAT_LEVEL: 0\n    CREATURE: goblin, 1\n"
                   "    MAX_CREATURES: 1\n    SPAWN_DELAY: 100\n}\n"
                   "strong\n{\n    BIOME: populator_test\n    THREAT_LEVEL: 10\n    CREATURE: goblin, 1\n"
                   "    MAX_CREATURES: 7\n    SPAWN_DELAY: 100\n}\n");
        HexSpawnLibrary::getInstance()->loadFolder((data.path() / "spawns").string());
        return HexBiomeLibrary::getInstance()->getBiomeId("populator_test");
    }();
    return biome;
}

class HexRegionPopulatorTest : public flat_world::FlatWorldTest {
protected:
    static constexpr uint64_t REGION = 11;
    static constexpr uint64_t OTHER = 12;

    void SetUp() override {
        biome = loadPopulatorBiome();
        ASSERT_NE(biome, 0u);
        FlatWorldTest::SetUp();
        // The region is the ground of the columns q < 8; the rest is another region.
        for (int q = 0; q < 16; ++q)
            for (int r = 0; r < 16; ++r) tracker.addToRegion(HexCoord(q, r, 1), q < 8 ? REGION : OTHER);
    }

    HexItem* placeChest(const HexCoord& pos) {
        EventHandler::getInstance()->initialize();
        auto chest = HexItemLibrary::getInstance()->makeItem(
                &world, HexItemLibrary::getInstance()->getItemId("wooden_chest"), false);
        HexItem* raw = chest.get();
        world.addItem(std::move(chest));
        world.getItemMovementHandler()->addItemToPos(raw->getId(), pos);
        drain();
        return raw;
    }
    std::vector<uint64_t> itemsOfType(const HexCoord& pos, const std::string& name) {
        const uint64_t type = HexItemLibrary::getInstance()->getItemId(name);
        std::vector<uint64_t> found;
        for (uint64_t id : terrain->getTile(pos).getItemsCopy())
            if (static_cast<uint64_t>(world.getItem(id)->getProperty(HexItem::TYPE)) == type) found.push_back(id);
        return found;
    }
    std::map<uint64_t, int> containerTypes(const HexItem* carrier) {
        std::map<uint64_t, int> types;
        const auto containerId = static_cast<uint64_t>(carrier->getProperty(HexItem::CONTAINER_SIZE));
        for (uint64_t id : world.getContainerManager()->getContainer(containerId)->getAllSlots())
            if (id != 0) ++types[static_cast<uint64_t>(world.getItem(id)->getProperty(HexItem::TYPE))];
        return types;
    }

    uint64_t biome = 0;
    HexRegionTracker tracker;
};

TEST_F(HexRegionPopulatorTest, PopulatesTheRegionByBiomeAndThreat) {
    const HexCoord start(3, 8, 1);
    const std::set<HexCoord> reserved = {HexCoord(0, 8, 1), HexCoord(1, 8, 1)};
    const HexCoord forced(1, 8, 1);     // walkable though reserved: used as it is
    const HexCoord stranded(6, 3, 20);  // in the air with no floor around: no spawner
    HexItem* chest = placeChest(HexCoord(5, 12, 1));
    HexItem* otherChest = placeChest(HexCoord(12, 12, 1));

    // The dead ends the populator will find, from the same draws.
    HexRandom::seed(99);
    std::vector<HexCoord> deadEnds;
    for (const HexCoord& end : WaypointGenerator(&world).calculateDeadEnds({start}))
        if (tracker.getRegion(end) == REGION) deadEnds.push_back(end);
    ASSERT_FALSE(deadEnds.empty());
    HexThreatLevelCrawler::Params params;
    params.start = start;
    const std::map<HexCoord, int32_t> levels = HexThreatLevelCrawler::calculateThreatLevels(&world, params).levels;

    HexRandom::seed(99);
    testing::internal::CaptureStdout();
    HexRegionPopulator populator(&world, &tracker);
    populator.populate(start, REGION, biome, reserved, {forced, stranded}, {{forced, 1.0}});
    testing::internal::GetCapturedStdout();
    drain();

    // Dead-end loot: one stone at every dead end of the region; a reserved
    // dead end's stone lies next to it.
    int stones = 0;
    for (int q = 0; q < 16; ++q)
        for (int r = 0; r < 16; ++r) {
            const HexCoord cell(q, r, 1);
            const int here = static_cast<int>(itemsOfType(cell, "sharp_stone").size());
            stones += here;
            if (here > 0) {
                EXPECT_EQ(tracker.getRegion(cell), REGION) << cell;
                EXPECT_EQ(reserved.count(cell), 0u) << cell;
            }
        }
    EXPECT_EQ(stones, static_cast<int>(deadEnds.size()));
    for (const HexCoord& end : deadEnds) {
        if (reserved.count(end) == 0) {
            EXPECT_FALSE(itemsOfType(end, "sharp_stone").empty()) << end;
        }
    }

    // Spawners: the forced one, one per dead end not reserved and not within
    // two of the forced position, and one per crawled cell of the region but
    // the reserved ones.
    int32_t highest = 0;
    for (const auto& [pos, level] : levels)
        if (tracker.getRegion(pos) == REGION) highest = std::max(highest, level);
    const double divisor = highest * 800 / 1000;
    std::size_t eligibleEnds = 0;
    for (const HexCoord& end : deadEnds)
        if (reserved.count(end) == 0 && end.getDistance2d(forced) > 2) ++eligibleEnds;
    const auto& spawners = world.getSpawnManager()->getAllCreatureManagers();
    EXPECT_EQ(spawners.size(), 1 + eligibleEnds + (128 - reserved.size()));
    std::map<HexCoord, int> perCell;
    for (const auto& [id, spawner] : spawners) {
        const HexCoord pos = spawner->getSpawnPos();
        ++perCell[pos];
        EXPECT_EQ(tracker.getRegion(pos), REGION) << pos;
        if (pos == forced) {
            EXPECT_EQ(spawner->getNumCreatures(), 7u) << "the given threat 1.0";
            continue;
        }
        // A relative threat of 1 is 80 % of the region's highest level.
        const bool strong = levels.at(pos) / divisor >= 1.0;
        EXPECT_EQ(spawner->getNumCreatures(), strong ? 7u : 1u) << pos << " level " << levels.at(pos);
    }
    EXPECT_EQ(perCell[forced], 1);
    EXPECT_EQ(perCell[HexCoord(0, 8, 1)], 0) << "reserved";

    // Container loot: the region's chest holds one of the two loots; the
    // other region's chest stays empty.
    const std::map<uint64_t, int> inside = containerTypes(chest);
    ASSERT_EQ(inside.size(), 1u);
    const uint64_t bread = HexItemLibrary::getInstance()->getItemId("bread");
    const uint64_t arrow = HexItemLibrary::getInstance()->getItemId("arrow");
    EXPECT_TRUE(inside.count(bread) == 1 || inside.count(arrow) == 1);
    EXPECT_TRUE(containerTypes(otherChest).empty());

    // Scenery: a boulder over every ground cell of the region but the reserved ones.
    const uint64_t boulder = tileId("boulder");
    for (int q = 0; q < 16; ++q)
        for (int r = 0; r < 16; ++r) {
            const bool expected = q < 8 && reserved.count(HexCoord(q, r, 1)) == 0;
            EXPECT_EQ(terrain->getTile(HexCoord(q, r, 2)).getTypeId() == boulder, expected) << q << "," << r;
        }
}

TEST_F(HexRegionPopulatorTest, AnEmptyThreatMapGivesOnlyForcedSpawnersAtTheirGivenThreat) {
    // Started in the air: the crawl reaches nothing of the region.
    const HexCoord start(3, 8, 30);
    testing::internal::CaptureStdout();
    HexRegionPopulator populator(&world, &tracker);
    populator.populate(start, REGION, biome, {}, {HexCoord(2, 2, 1), HexCoord(4, 4, 1)}, {{HexCoord(4, 4, 1), 1.0}});
    testing::internal::GetCapturedStdout();
    const auto& spawners = world.getSpawnManager()->getAllCreatureManagers();
    ASSERT_EQ(spawners.size(), 2u);
    std::map<HexCoord, uint32_t> sizes;
    for (const auto& [id, spawner] : spawners) sizes[spawner->getSpawnPos()] = spawner->getNumCreatures();
    EXPECT_EQ(sizes, (std::map<HexCoord, uint32_t>{{HexCoord(2, 2, 1), 1u}, {HexCoord(4, 4, 1), 7u}}));
}

TEST_F(HexRegionPopulatorTest, ASpawnerOffTheFloorMovesToAFreeNeighbour) {
    HexRegionPopulator populator(&world, &tracker);
    HexRandom::seed(5);
    // One level above the ground: no cell of the ring at that height is walkable.
    populator.addSpawnerToPos(HexCoord(4, 4, 2), 0, biome, {});
    EXPECT_TRUE(world.getSpawnManager()->getAllCreatureManagers().empty());
    // Into the ground: the ground of the ring is walkable; the avoided cells are skipped.
    std::set<HexCoord> avoid;
    for (const HexCoord& cell : HexCoord::generateAreaCoords(1, HexCoord(4, 4, 1))) avoid.insert(cell);
    avoid.erase(HexCoord(5, 4, 1));
    terrain->setTile(HexCoord(4, 4, 1), tileId("air"));
    populator.addSpawnerToPos(HexCoord(4, 4, 1), 0, biome, avoid);
    ASSERT_EQ(world.getSpawnManager()->getAllCreatureManagers().size(), 1u);
    EXPECT_EQ(world.getSpawnManager()->getAllCreatureManagers().begin()->second->getSpawnPos(), HexCoord(5, 4, 1));
}

} // namespace
