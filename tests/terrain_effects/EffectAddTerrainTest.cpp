/*
 * Checks an effect that swaps a tile for a while and then puts the earlier type back. start()
 * hands a new effect to the manager, which owns it from then on, and drains the events so that the
 * tile has changed before the first check. The tests then move the clock on from tick 1000 and
 * look at both the tile and the manager's effects, because the tile returns at the end tick while
 * the effect stays listed until the next one.
 */
#include "terrain_effects/EffectAddTerrain.h"

#include "FlatWorldFixture.h"
#include "terrain_effects/HexEffectManager.h"

#include <gtest/gtest.h>

using namespace flat_world;

namespace {

class EffectAddTerrainTest : public FlatWorldTest {
protected:
    void SetUp() override {
        FlatWorldTest::SetUp();
        effects = world.getEffectManager();
        stone = tileId("stone");
        grass = tileId("grass");
    }
    uint64_t start(const HexCoord& pos, uint32_t duration) {
        auto effect = std::make_unique<EffectAddTerrain>(&world, pos, stone, duration);
        // The id is read before the move, which leaves the pointer null.
        const uint64_t id = effect->getId();
        effects->addEffect(std::move(effect));
        drain();
        return id;
    }
    uint64_t typeAt(const HexCoord& pos) { return terrain->getTile(pos).getTypeId(); }

    HexEffectManager* effects = nullptr;
    uint64_t stone = 0;
    uint64_t grass = 0;
    const HexCoord cell{8, 8, 1};
};

TEST_F(EffectAddTerrainTest, TileReturnsAfterTheDurationAndTheEffectGoesATickLater) {
    start(cell, 5);
    EXPECT_EQ(typeAt(cell), stone);
    runUntil(1004);
    EXPECT_EQ(typeAt(cell), stone);
    runTick(1005);
    EXPECT_EQ(typeAt(cell), grass);
    EXPECT_EQ(effects->getAllEffects().size(), 1u);
    runTick(1006);
    EXPECT_TRUE(effects->getAllEffects().empty());
}

TEST_F(EffectAddTerrainTest, ZeroDurationCountsAsOneTick) {
    const uint64_t id = start(cell, 0);
    EXPECT_EQ(static_cast<const EffectAddTerrain*>(effects->getAllEffects().at(id).get())->getEndTick(), 1001u);
    runTick(1001);
    EXPECT_EQ(typeAt(cell), grass);
}

TEST_F(EffectAddTerrainTest, ACreatureOnTheTileKeepsTheEffectUntilItLeaves) {
    HexCreature* stander = addCreature(5001, cell);
    start(cell, 5);
    runUntil(1005);
    EXPECT_EQ(typeAt(cell), stone) << "occupied at the first attempt";
    world.setCreature(stander, HexCoord(9, 8, 1));
    drain();
    // The failed attempt at 1005 is repeated a full duration later, at 1005 + 5 = 1010, and not as
    // soon as the creature has left.
    runUntil(1009);
    EXPECT_EQ(typeAt(cell), stone);
    runTick(1010);
    EXPECT_EQ(typeAt(cell), grass);
}

TEST_F(EffectAddTerrainTest, SavedEffectsDueNowOrEarlierRunAtTheNextTick) {
    terrain->setTile(cell, stone);
    terrain->setTile(HexCoord(9, 8, 1), stone);
    // This constructor takes the end tick and the type to restore directly, so the stone is set by
    // hand beforehand. End ticks 1000 and 400 both lie behind the next tick, 1001.
    effects->addEffect(std::make_unique<EffectAddTerrain>(&world, cell, 5, 1000, grass));
    effects->addEffect(std::make_unique<EffectAddTerrain>(&world, HexCoord(9, 8, 1), 5, 400, grass));
    drain();
    EXPECT_EQ(typeAt(cell), stone);
    runTick(1001);
    EXPECT_EQ(typeAt(cell), grass);
    EXPECT_EQ(typeAt(HexCoord(9, 8, 1)), grass) << "an end tick already past is not lost";
    runTick(1002);
    EXPECT_TRUE(effects->getAllEffects().empty()) << "both ended in one tick, both destroyed at the next";
}

TEST_F(EffectAddTerrainTest, AnEffectOfTheSameIdReplacesTheOld) {
    const uint64_t id = start(cell, 5);
    auto replacement = std::make_unique<EffectAddTerrain>(&world, HexCoord(9, 8, 1), stone, 50);
    replacement->setId(id);
    effects->addEffect(std::move(replacement));
    drain();
    // This runs well past the old end tick of 1005, yet short of the replacement's at 1050, so the
    // one effect left is the replacement.
    runUntil(1010);
    EXPECT_EQ(typeAt(cell), stone) << "the replaced effect is gone and restores nothing";
    EXPECT_EQ(effects->getAllEffects().size(), 1u);
}

} // namespace
