/*
 * Checks abilities that put tiles into open cells for a limited time, from the user's place or
 * where a throw lands, and a variant that plants crops instead. A listed cell waits for its delay,
 * shows a warning effect if one is set, rises when the warning ends and turns back after its
 * duration. Tests define abilities from the same text entries a definition file would hold, use
 * them through the fixture's user, move the clock on and compare tiles. While a tile is up, the
 * world's effect manager holds an effect for it, which the tests count.
 */
#include "abilities/GenericRaiseAbility.h"
#include "abilities/GenericThrowRaiseAbility.h"
#include "abilities/PlantRaiseAbility.h"

#include "BeamWorldFixture.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrainReachabilityCalculator.h"
#include "terrain_effects/EffectAddTerrain.h"
#include "terrain_effects/HexEffectManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace beam_world;
using E = HexEvent;

constexpr uint32_t RUMBLE = 50; // DURATION of earth_rumble
// Offsets count from the ground cell the user stands on, so from (8,8,1) the offset (0,1,1) leads
// here.
constexpr HexCoord FRONT(8, 9, 2); // the open space in front of the user

class RaiseAbilityTest : public BeamWorldTest {
protected:
    // Each entry of tiles reads "(q,r,z),delay": an offset that turns with the user's facing, and
    // the ticks to wait before the warning starts. "(0,2,1),10" means cell (8,10,2), warned 10
    // ticks after the use.
    GenericRaiseAbility* raise(const std::string& tileType, std::vector<std::string> tiles,
                               const std::string& duration = "200") {
        HexFileLoader::Entries entries = {{"TYPE", "GENERIC_RAISE"},
                                          {"TILE_TYPE", tileType},
                                          {"TILE_DURATION", duration},
                                          {"PRE_RAISE_EFFECT", "earth_rumble"},
                                          {"RAISE_EFFECT", "stone_rise"}};
        // The same key is added once per cell, which works because the entries are a list that
        // keeps repeats. The counter in the name keeps abilities apart when a test defines
        // several.
        for (const std::string& tile : tiles) entries.emplace_back("TILE_AND_DELAY", tile);
        return define<GenericRaiseAbility>("raise" + std::to_string(++defined), entries);
    }
    // Looks at the effects and not at the tiles, so it also notices a raise that leaves the tile
    // looking the same.
    std::size_t raisedTiles() const {
        std::size_t count = 0;
        for (const auto& [id, effect] : world.getEffectManager()->getAllEffects()) {
            count += dynamic_cast<const EffectAddTerrain*>(effect.get()) != nullptr;
        }
        return count;
    }
    int defined = 0;
};

// Timeline from the use at t0: the front cell warns at once, rises at t0+50 and is gone at t0+250.
// The second cell runs 10 ticks behind it and is checked at t0+261.
TEST_F(RaiseAbilityTest, TileRisesAfterTheWarningAndSinksAfterItsDuration) {
    GenericRaiseAbility* ability = raise("stone_spike", {"(0,1,1),0", "(0,2,1),10"});
    EventRecorder recorder({E::TRIGGER_EFFECT_EVENT});
    const uint32_t t0 = now();
    use(ability);
    runUntil(t0 + RUMBLE);
    EXPECT_EQ(tileAt(FRONT), tile("stone_spike"));
    EXPECT_EQ(tileAt(HexCoord(8, 10, 2)), tile("air")) << "the second cell is still warning";
    runUntil(t0 + 10 + RUMBLE);
    EXPECT_EQ(tileAt(HexCoord(8, 10, 2)), tile("stone_spike"));
    EXPECT_EQ(raisedTiles(), 2u) << "the effect manager holds them, so they are saved with the world";
    const uint64_t rumble = effectId("earth_rumble"), rise = effectId("stone_rise");
    std::vector<std::pair<uint32_t, uint64_t>> effects;
    // Tick and effect are compared together, so a warning that came late or a rise effect played
    // at the start would fail even though the tiles end up right.
    for (const Recorded& entry : recorder.take()) {
        effects.emplace_back(entry.tick, entry.event->getValue<uint64_t>(E::EFFECT_ID));
    }
    EXPECT_EQ(effects, (std::vector<std::pair<uint32_t, uint64_t>>{
                           {t0, rumble}, {t0 + 10, rumble}, {t0 + RUMBLE, rise}, {t0 + 10 + RUMBLE, rise}}));
    runUntil(t0 + RUMBLE + 200);
    EXPECT_EQ(tileAt(FRONT), tile("air"));
    runUntil(t0 + 10 + RUMBLE + 201);
    EXPECT_EQ(tileAt(HexCoord(8, 10, 2)), tile("air"));
}

// The offsets lead to (8,9,2), (7,9,2), (9,8,3) and (9,8,1), and each breaks a different
// condition: blocked, visible, nothing walkable beneath, and solid ground instead of open space.
TEST_F(RaiseAbilityTest, OnlyOpenSpaceOnWalkableGroundRises) {
    terrain->setTile(HexCoord(8, 9, 2), tile("stone_wall")); // a blocking, visible cell
    terrain->setTile(HexCoord(7, 9, 2), tile("wheat_ripe")); // visible but passable
    // (1,0,2): open space over open space, resting on nothing walkable.
    GenericRaiseAbility* ability = raise("stone_spike", {"(0,1,1),0", "(-1,1,1),0", "(1,0,2),0", "(1,0,0),0"});
    use(ability);
    runUntil(now() + RUMBLE);
    EXPECT_EQ(tileAt(HexCoord(8, 9, 2)), tile("stone_wall"));
    EXPECT_EQ(tileAt(HexCoord(7, 9, 2)), tile("wheat_ripe"));
    EXPECT_EQ(tileAt(HexCoord(9, 8, 3)), tile("air"));
    EXPECT_EQ(tileAt(HexCoord(9, 8, 1)), tile("grass")) << "the ground itself is no open space";
    EXPECT_EQ(raisedTiles(), 0u);
}

TEST_F(RaiseAbilityTest, CreaturesBelowStopOnlyTilesThatBlockThem) {
    // A creature's position is the ground cell it stands on, so this one fills the space of FRONT.
    // Spikes would block it and are held back; briars can be walked through and rise around it.
    addCaster(11, HexCoord(8, 9, 1));
    GenericRaiseAbility* spikes = raise("stone_spike", {"(0,1,1),0"});
    GenericRaiseAbility* briars = raise("thorn_briar", {"(0,1,1),0"});
    use(spikes);
    runUntil(now() + RUMBLE);
    EXPECT_EQ(tileAt(FRONT), tile("air"));
    use(briars);
    runUntil(now() + RUMBLE);
    EXPECT_EQ(tileAt(FRONT), tile("thorn_briar"));
}

TEST_F(RaiseAbilityTest, ARaisedCellIsNotRaisedAgain) {
    GenericRaiseAbility* first = raise("stone_spike", {"(0,1,1),0"}, "500");
    GenericRaiseAbility* second = raise("thorn_briar", {"(0,1,1),0"}, "100");
    use(first);
    runUntil(now() + RUMBLE);
    // The second ability gives its own warning and tries to rise 50 ticks after the first tile,
    // which stands for 500. It finds the cell taken and leaves no effect behind.
    use(second);
    runUntil(now() + RUMBLE);
    EXPECT_EQ(tileAt(FRONT), tile("stone_spike"));
    EXPECT_EQ(raisedTiles(), 1u);

    // An unseen, passable type would pass the cell's own test a second time;
    // the second effect would then remember the raised type as the original
    // and keep it for good.
    runUntil(now() + 500);
    // The spike has to be gone here, or the next part would be stopped by it and not by the rule
    // being checked.
    ASSERT_EQ(tileAt(FRONT), tile("air"));
    ASSERT_EQ(raisedTiles(), 0u);
    // Raising air over air changes no tile, so only the effect count can tell whether a second
    // raise took place.
    GenericRaiseAbility* airy = raise("air", {"(0,1,1),0"}, "100");
    use(airy);
    runUntil(now() + RUMBLE);
    ASSERT_EQ(raisedTiles(), 1u);
    // The next attempt must rise while the first is still up: it comes 50 ticks after the first
    // rise, well within its duration of 100.
    airy->setCooldown(0);
    use(airy);
    runUntil(now() + RUMBLE);
    EXPECT_EQ(raisedTiles(), 1u);
}

TEST_F(RaiseAbilityTest, RaisesNeverWriteOutsideTheTerrain) {
    // Facing 5 from the edge of the grid points off it.
    HexCreature* edge = addCaster(12, HexCoord(0, 0, 1));
    edge->setProperty(HexCreature::ORIENTATION, 5, EFFECTIVE);
    // Turned by facing 5, the first offset points to row -1. The other two lead above the top
    // level and below the bottom.
    GenericRaiseAbility* ability = raise("stone_spike", {"(0,1,1),0", "(0,0,63),0", "(0,0,-2),0"});
    EventRecorder recorder({E::TILE_UPDATE_EVENT});
    // The text printed meanwhile is thrown away; tile events and the effect count decide.
    testing::internal::CaptureStdout();
    ability->execute(12, HexCoord(0, 0, 0), HexFace::Face(6), 0);
    runUntil(now() + RUMBLE);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_EQ(raisedTiles(), 0u);

    const uint64_t spike = tile("stone_spike");
    // These cells skip the use and go straight to the check and to startRaise, so the limits have
    // to hold there too. The last one lies inside the grid, but at height 0 there is no level
    // below it to rest on.
    for (const HexCoord& cell : {HexCoord(-1, 3, 2), HexCoord(3, 16, 2), HexCoord(3, 3, 64), HexCoord(3, 3, 0)}) {
        EXPECT_FALSE(GenericRaiseAbility::canRaiseTileAt(&world, cell, spike, true)) << cell.toStr();
        ability->startRaise(cell);
    }
    drain();
    EXPECT_TRUE(recorder.take().empty());
    // The same tile and arguments are accepted at FRONT, so the refusals above are due to the
    // cells.
    EXPECT_TRUE(GenericRaiseAbility::canRaiseTileAt(&world, FRONT, spike, true));
}

TEST_F(RaiseAbilityTest, WithoutAWarningEveryCellInSightAtTheUseRisesThoughTheFirstHidesTheNext) {
    // A dip behind the front cell: its floor is level with the user's eyes,
    // so the line to it runs straight through the front cell.
    const HexCoord dip(8, 10, 1);
    terrain->setTile(dip, tile("air"));
    const HexCoord eye = USER_POS + HexCoord(0, 0, 1);
    // The dip has to be visible before the use and hidden after it. If either failed, the test
    // would pass whether sight is checked once up front or again before each rise.
    ASSERT_TRUE(HexTerrainReachabilityCalculator::isReachable(eye, dip + HexCoord(0, 0, 1), terrain, {}));
    // With no warning effect and delays of 0, both tiles rise within the same call. Sight must
    // therefore be settled for the whole list before the first tile goes up.
    auto* ability = define<GenericRaiseAbility>("instant", {{"TYPE", "GENERIC_RAISE"},
                                                            {"TILE_TYPE", "stone_spike"},
                                                            {"TILE_AND_DELAY", "(0,1,1),0"},
                                                            {"TILE_AND_DELAY", "(0,2,0),0"}});
    use(ability);
    EXPECT_EQ(tileAt(FRONT), tile("stone_spike")) << "no warning: it rises inside the use";
    ASSERT_FALSE(HexTerrainReachabilityCalculator::isReachable(eye, dip + HexCoord(0, 0, 1), terrain, {}))
        << "the risen front cell hides the dip";
    EXPECT_EQ(tileAt(dip), tile("stone_spike")) << "the dip was in sight when the ability was used";
    EXPECT_EQ(raisedTiles(), 2u);
}

TEST_F(RaiseAbilityTest, NewUseCancelsTheWaitingCellsButNotRaisedTiles) {
    // The second cell would start its warning at tick 100 and rise at 150. The next use comes at
    // tick 50, while that cell is still waiting.
    GenericRaiseAbility* ability = raise("stone_spike", {"(0,1,1),0", "(0,2,1),100"}, "1000");
    use(ability);
    runUntil(now() + RUMBLE);
    ASSERT_EQ(tileAt(FRONT), tile("stone_spike"));
    ability->setCooldown(0);
    face(5); // the second use points the other way
    use(ability);
    // By now the old second cell would be up had it not been cancelled, and the new cells on the
    // other side, (8,7,2) and (8,6,2), have had time to rise.
    runUntil(now() + 100 + RUMBLE);
    EXPECT_EQ(tileAt(HexCoord(8, 10, 2)), tile("air")) << "cancelled";
    EXPECT_EQ(tileAt(FRONT), tile("stone_spike")) << "stays until its own end";
    EXPECT_EQ(tileAt(HexCoord(8, 7, 2)), tile("stone_spike"));
    EXPECT_EQ(tileAt(HexCoord(8, 6, 2)), tile("stone_spike"));
}

TEST_F(RaiseAbilityTest, ThrownRaiseLandsAfterItsFlightAndReportsEveryRaise) {
    // For a throw the offsets count from the target and not from the user: with (8,11,1) they give
    // (8,11,2) and (8,12,3).
    auto* ability = define<GenericThrowRaiseAbility>("wall", {{"TYPE", "THROW_RAISE"},
                                                              {"TILE_TYPE", "stone_spike"},
                                                              {"PROJECTILE_EFFECT", "rock_throw"},
                                                              {"MAX_RANGE", "4"},
                                                              {"TILE_AND_DELAY", "(0,0,1),0"},
                                                              {"TILE_AND_DELAY", "(0,1,2),0"}});
    const HexCoord target(8, 11, 1);
    // This cell is five steps away, one more than MAX_RANGE allows; the target used below is three
    // away.
    EXPECT_EQ(ability->checkTargetConditions(USER, HexCoord(8, 13, 1), HexFace::Face(6), 0), HexAbility::CANNOT_REACH);
    EventRecorder recorder({E::VISUAL_EFFECT_PROJECTILE_EVENT});
    // The printed report of each raise is itself under test here, so the output is kept and
    // searched.
    testing::internal::CaptureStdout();
    use(ability, target);
    const uint32_t arrival = now() + 3 * 10; // three cells at rock_throw's 10 ticks each
    runUntil(arrival - 1);
    EXPECT_EQ(tileAt(target + HexCoord(0, 0, 1)), tile("air"));
    // No warning effect is set, so the tile rises on the very tick the projectile lands.
    runTick(arrival);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(recorder.take().size(), 1u);
    EXPECT_EQ(tileAt(target + HexCoord(0, 0, 1)), tile("stone_spike"));
    EXPECT_NE(out.find("startRaise"), std::string::npos) << out;
    EXPECT_NE(out.find("pos: (8,11,2)"), std::string::npos) << out;
    EXPECT_EQ(tileAt(HexCoord(8, 12, 3)), tile("air")) << "nothing walkable under it";
    EXPECT_NE(out.find("pos: (8,12,3)"), std::string::npos) << "printed even when nothing rises: " << out;

    // Without MAX_RANGE the reach is 0: the user's own cell is allowed and the next one is not.
    auto* nearby = define<GenericThrowRaiseAbility>("near", {{"TYPE", "THROW_RAISE"}});
    EXPECT_EQ(nearby->checkTargetConditions(USER, USER_POS, HexFace::Face(6), 0), HexAbility::CAN_EXECUTE);
    EXPECT_EQ(nearby->checkTargetConditions(USER, HexCoord(8, 9, 1), HexFace::Face(6), 0), HexAbility::CANNOT_REACH);
}

class PlantRaiseTest : public RaiseAbilityTest {
protected:
    // Each line becomes one PLANT entry for the ability to draw from. No warning effect is given,
    // so planting happens within the use.
    PlantRaiseAbility* plants(std::vector<std::string> plantLines) {
        HexFileLoader::Entries entries = {{"TYPE", "PLANT_RAISE"}, {"TILE_AND_DELAY", "(0,1,1),0"}};
        for (const std::string& line : plantLines) entries.emplace_back("PLANT", line);
        return define<PlantRaiseAbility>("plants" + std::to_string(++defined), entries);
    }
};

TEST_F(PlantRaiseTest, AirCellsOnSoilSprout) {
    EventRecorder recorder({E::PLANT_PLANTED_EVENT});
    use(plants({"wheat"}));
    EXPECT_EQ(recorder.take().size(), 1u);
    EXPECT_EQ(tileAt(FRONT), tile("wheat_sprout"));
}

TEST_F(PlantRaiseTest, NothingGrowsWithoutPlantsOrAir) {
    // Seeding, drawing once and seeding again tells which number comes next. If the use with an
    // empty list drew anything in between, the later draw would differ from it.
    HexRandom::seed(77);
    const int32_t expected = HexRandom::getUniformInt(0, 1000);
    HexRandom::seed(77);
    EventRecorder recorder({E::PLANT_PLANTED_EVENT, E::TILE_UPDATE_EVENT});
    use(plants({})); // no plant to draw from
    EXPECT_EQ(HexRandom::getUniformInt(0, 1000), expected) << "an empty list draws nothing";
    use(plants({"no_such_plant"}));
    EXPECT_TRUE(recorder.take().empty());
    terrain->setTile(FRONT, tile("stone_wall"));
    // Setting the wall causes a tile event of its own, which is flushed and dropped so that the
    // last check sees only what the use did.
    drain();
    recorder.take();
    use(plants({"wheat"}));
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_EQ(tileAt(FRONT), tile("stone_wall"));
}

} // namespace
