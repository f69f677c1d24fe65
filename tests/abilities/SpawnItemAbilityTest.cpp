/*
 * Checks the ability that lays items on cells around a target, either at once or when a projectile
 * lands. Definitions are read from text for the key tests, while the other tests build the ability
 * in code through the fixture and use it from one caster. A use clears the last use tick, executes
 * and drains the events, after which the items on a cell can be counted. With a projectile the
 * items come later, so that test moves the clock tick by tick and looks just before and at each
 * arrival.
 */
#include "abilities/SpawnItemAbility.h"

#include "AbilityWorldFixture.h"
#include "DefinitionText.h"
#include "graphics/HexVisualEffectLibrary.h"
#include "items/HexItemCreatorManager.h"

#include <gtest/gtest.h>

namespace {

using namespace ability_world;
using definition_text::Definition;
using C = HexCreature;

constexpr uint64_t THROWER = 2811;

class SpawnItemAbilityTest : public AbilityWorldTest {
protected:
    void SetUp() override {
        AbilityWorldTest::SetUp();
        thrower = addCaster(THROWER, HexCoord(4, 4, 1));
        runTick(START_TICK + 500);
    }
    // A projectile of 0 means no flight, so the items appear during the use itself. The cast down
    // is unchecked and relies on addAbility handing back the object it was given.
    SpawnItemAbility* make(int32_t range, uint64_t projectile, std::vector<HexCoord2d> offsets) {
        return static_cast<SpawnItemAbility*>(addAbility(std::make_unique<SpawnItemAbility>(
            &world, 1, HexAbility::TARGET_GROUND, HexAbility::ALL_GROUPS, 0, 0, item_world::itemType("sharp_stone"),
            range, projectile, std::move(offsets))));
    }
    // Clearing the last use tick lets a test use the ability twice in the same tick. execute is
    // called without canExecute, so reach and target are not tested on this path.
    void use(HexAbility* ability, const HexCoord& target) {
        ability->setLastUseTick(0);
        ability->execute(THROWER, target, HexFace::Face(6), 0);
        drain();
    }
    std::size_t itemsOn(const HexCoord& cell) { return itemsAt(cell).size(); }

    HexCreature* thrower = nullptr;
};

// The spaces around sharp_stone check that the value is trimmed before the item is looked up.
TEST_F(SpawnItemAbilityTest, DefinitionKeysAndDefaults) {
    const Definition bare("    TYPE: SPAWN_ITEM\n    ITEM:  sharp_stone \n");
    ASSERT_EQ(bare.error, "");
    auto ability = bare.make<SpawnItemAbility>(&world);
    EXPECT_EQ(ability->getItemType(), item_world::itemType("sharp_stone"));
    EXPECT_EQ(ability->getMaxRange(), 1);
    EXPECT_EQ(ability->getOffsets(), (std::vector<HexCoord2d>{{0, 0}}));
    EXPECT_EQ(ability->getTargetType(), HexAbility::TARGET_GROUND);
    EXPECT_EQ(ability->getDelayGroup(), HexAbility::ALL_GROUPS);
    EXPECT_EQ(ability->getCooldown(), 0u);
    EXPECT_TRUE(ability->isUsableFromInventory());
    // Listed tiles replace the default offset (0, 0) instead of adding to it. A comma at the end
    // is accepted, while the empty part in "1,,2" is an error.
    const Definition tiles("    TYPE: SPAWN_ITEM\n    TILE: 1, 2\n    TILE: -1, 0,\n");
    ASSERT_EQ(tiles.error, "");
    EXPECT_EQ(tiles.make<SpawnItemAbility>(&world)->getOffsets(), (std::vector<HexCoord2d>{{1, 2}, {-1, 0}}));
    for (const char* bad : {"1", "1, 2, 3", "1,,2"}) {
        EXPECT_NE(Definition(std::string("    TYPE: SPAWN_ITEM\n    TILE: ") + bad + "\n")
                      .error.find("Error. Wrong number of parameters for TILE."),
                  std::string::npos)
            << bad;
    }
    EXPECT_NE(Definition("    TYPE: SPAWN_ITEM\n    TARGET_TYPE: TARGET_GROUND\n").error.find("unknown property"),
              std::string::npos);
}

TEST_F(SpawnItemAbilityTest, SpawnCellsFollowTheGroundOneLevelUpOrDown) {
    SpawnItemAbility* ability = make(3, 0, {{0, 0}, {1, 0}, {0, 1}, {-1, 0}});
    const HexCoord target(6, 6, 1);
    // (7, 6) one level up, (6, 7) two levels down, (5, 6) flat.
    terrain->setTile(HexCoord(7, 6, 2), flat_world::tileId("grass"));
    terrain->setTile(HexCoord(6, 7, 1), flat_world::tileId("air"));
    terrain->setTile(HexCoord(6, 7, 0), flat_world::tileId("air"));
    // The result keeps the order of the offsets: (0, 1) falls out because its ground is two levels
    // lower, and (1, 0) is moved up to level 2 to lie on the raised grass.
    EXPECT_EQ(ability->getSpawnPositions(target),
              (std::vector<HexCoord>{target, HexCoord(7, 6, 2), HexCoord(5, 6, 1)}));
    // The target cell itself is used without any terrain test.
    EXPECT_EQ(make(3, 0, {{0, 0}})->getSpawnPositions(HexCoord(6, 7, 1)), (std::vector<HexCoord>{{6, 7, 1}}));
}

TEST_F(SpawnItemAbilityTest, ReachAndFreeCellsAreChecked) {
    SpawnItemAbility* ability = make(3, 0, {{0, 0}});
    // The caster stands at (4, 4, 1), so this target is three columns away, exactly the range. The
    // next one is only two columns away but four levels lower, which shows that height counts
    // towards reach.
    EXPECT_EQ(ability->canExecute(THROWER, HexCoord(4, 7, 1), HexFace::Face(6), 0), HexAbility::CAN_EXECUTE);
    EXPECT_EQ(ability->canExecute(THROWER, HexCoord(4, 6, -3), HexFace::Face(6), 0), HexAbility::CANNOT_REACH);
    use(ability, HexCoord(4, 7, 1));
    ASSERT_EQ(itemsOn(HexCoord(4, 7, 1)), 1u);
    const uint64_t item = itemsAt(HexCoord(4, 7, 1))[0];
    EXPECT_EQ(world.getItemCreatorManager()->getCreator(item), THROWER);
    // A cell of air in mid-air takes no item.
    ability->setLastUseTick(0);
    // The last use is cleared first, so the answer comes from the target cell and not from the use
    // above.
    EXPECT_EQ(ability->canExecute(THROWER, HexCoord(4, 6, 3), HexFace::Face(6), 0), HexAbility::INVALID_TARGET_TILE);
}

TEST_F(SpawnItemAbilityTest, ProjectileDelaysTheItemsAndEachThrowArrives) {
    const uint64_t stone = HexVisualEffectLibrary::getInstance()->getVisualEffectId("flying_stone");
    SpawnItemAbility* ability = make(4, stone, {{0, 0}});
    const HexCoord first(4, 6, 1), second(5, 6, 1);
    // The stone flies 8 ticks a tile. The first target is 2 tiles away and lands after 16 ticks;
    // the second is 3 tiles away and lands after 24, which is arrival + 8.
    const uint32_t arrival = now() + 2 * 8;
    use(ability, first);
    use(ability, second);
    // Throws in flight are kept side by side; a second use does not replace the first.
    EXPECT_EQ(ability->getPendingArrivalCount(), 2u);
    runUntil(arrival - 1);
    EXPECT_EQ(itemsOn(first), 0u);
    runTick(arrival);
    EXPECT_EQ(itemsOn(first), 1u);
    EXPECT_EQ(itemsOn(second), 0u); // a column farther: one tile more of flight
    runUntil(arrival + 8);
    EXPECT_EQ(itemsOn(second), 1u);
}

} // namespace
