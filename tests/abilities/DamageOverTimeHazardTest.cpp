/*
 * Tests two abilities that leave creatures burning: a beam whose hits land after a warning, and a
 * passive hazard carried by an item that burns whoever is on its tile. Each test sets creatures
 * and abilities up, starts an event recorder, acts, then advances the ticks. Results are read from
 * two sides: the recorded events show what was sent at the moment of the action, and the instances
 * in the world's damage over time manager show what keeps running. The second fixture builds on
 * the first and adds the item with its hazard.
 */
#include "abilities/DamageOverTimeBeamAbility.h"
#include "abilities/StepDamageOverTimeAbility.h"

#include "BeamWorldFixture.h"
#include "creatures/HexDamageOverTimeManager.h"
#include "items/HexItemCreatorManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace beam_world;
using ability_world::InfoMessages;
using ability_world::refusal;
using E = HexEvent;
using C = HexCreature;

constexpr uint32_t WARNING = 30; // DURATION of fire_warning

class DamageOverTimeHazardTest : public BeamWorldTest {
protected:
    HexDamageOverTimeManager* dots() { return world.getDamageOverTimeManager(); }
    // The running instance of a creature, or null.
    const HexDamageOverTimeManager::DamageOverTimeInstance* instanceOf(uint64_t creatureId) {
        // Scans the instances and returns the first one of the creature. The tests look it up
        // again after ticks have run instead of holding on to the pointer, since an instance can
        // be renewed or run out meanwhile.
        for (const auto& [id, instance] : dots()->getAllEffects()) {
            if (instance.creature_id == creatureId) return &instance;
        }
        return nullptr;
    }
    DamageOverTimeBeamAbility* ray(const std::string& damage, std::vector<std::string> tiles) {
        HexFileLoader::Entries entries = {{"TYPE", "DAMAGE_OVER_TIME_BEAM"},
                                          {"ATTACK_DAMAGE", damage},
                                          {"PRE_ATTACK_EFFECT", "fire_warning"},
                                          {"DAMAGE_OVER_TIME_TYPE", "burning"},
                                          {"DAMAGE_OVER_TIME_TICK_INTERVAL", "100"},
                                          {"DAMAGE_OVER_TIME_DURATION", "400"}};
        // The key is repeated once per tile, so the entries must be a list and not a map. The text
        // is an offset from the target cell and a delay in ticks: "(0,2),10" strikes two cells
        // along, 10 ticks later than a tile with delay 0.
        for (const std::string& tile : tiles) entries.emplace_back("TILE_AND_DELAY", tile);
        // The name joins the damage and the number of tiles, as in "ray53" for damage 5 on three
        // tiles. Two rays in one test must differ in one of the two to get different names.
        return define<DamageOverTimeBeamAbility>("ray" + damage + std::to_string(tiles.size()), entries);
    }
    // A creature with more health than any hit here, so hits deal what is rolled.
    HexCreature* addTarget(uint64_t id, const HexCoord& pos) {
        HexCreature* creature = addCaster(id, pos);
        // Both layers get the same values, so that base and effective health agree whichever one
        // is read.
        for (auto layer : {C::BASE_PROPERTIES, EFFECTIVE}) {
            creature->setProperty(C::MAX_HEALTH, 50, layer);
            creature->setProperty(C::CURRENT_HEALTH, 50, layer);
        }
        // Handles the events of the setup now, so that a recorder started afterwards sees just
        // what the test itself causes.
        drain();
        return creature;
    }
};

TEST_F(DamageOverTimeHazardTest, BeamHitsBurnOnWithTheDamageTheyDealt) {
    addTarget(11, HexCoord(8, 9, 1));
    addTarget(12, HexCoord(8, 10, 1));
    DamageOverTimeBeamAbility* ability = ray("5", {"(0,0),0", "(0,1),0", "(0,2),10"});
    EventRecorder recorder({E::ATTACK_START_EVENT});
    const uint32_t t0 = now();
    use(ability);
    // The last tile has a delay of 10, so its hit lands at t0 + 10 + 30 = t0 + 40. The instances
    // last 400 ticks and are still running when they are looked up.
    runUntil(t0 + 10 + WARNING);
    std::vector<uint64_t> tracks;
    for (const Recorded& entry : recorder.take()) {
        EXPECT_EQ(entry.event->getValue<int32_t>(E::ATTACK_TYPE), int32_t(HexCombatHandler::TERRAIN_ABILITY_ATTACK_TYPE));
        tracks.push_back(entry.event->getValue<uint64_t>(E::TRACK_ID));
    }
    ASSERT_EQ(tracks.size(), 2u) << "the user on its own cell is spared";
    EXPECT_NE(tracks[0], 0u);
    // Each attack has a track id of its own, which keeps the outcomes of two hits from the same
    // use apart.
    EXPECT_NE(tracks[0], tracks[1]);
    for (uint64_t id : {11u, 12u}) {
        const auto* instance = instanceOf(id);
        ASSERT_NE(instance, nullptr) << id;
        // The definition names no damage per tick; the 5 comes from the hit itself, which the
        // target's 50 health can take in full.
        EXPECT_DOUBLE_EQ(instance->damage_per_tick, 5.0);
        EXPECT_EQ(instance->source_id, USER);
        EXPECT_EQ(instance->type, "burning");
    }
    // The instance starts when the hit lands, not when the beam is used.
    EXPECT_EQ(instanceOf(12)->start_tick, t0 + 10 + WARNING);
    EXPECT_EQ(ability->getTrackedAttackCount(), 0u) << "each outcome ends its track";
}

TEST_F(DamageOverTimeHazardTest, DefendedBeamHitsLeaveNothingAndBlockedCellsAreSkipped) {
    addTarget(11, HexCoord(8, 9, 1));
    // An attack damage of 0 makes the hit end as a defence, so there is no dealt damage to burn on
    // with.
    DamageOverTimeBeamAbility* harmless = ray("0", {"(0,1),0"});
    EventRecorder recorder({E::DEFENSE_EVENT, E::ATTACK_START_EVENT});
    use(harmless);
    runUntil(now() + WARNING);
    // The start of the attack and its defence. Taking them also empties the recorder for the
    // second half of the test.
    EXPECT_EQ(recorder.take().size(), 2u);
    EXPECT_EQ(instanceOf(11), nullptr);
    EXPECT_EQ(harmless->getTrackedAttackCount(), 0u);

    // Unlike the generic beam, the struck cell's own space must be open too.
    terrain->setTile(HexCoord(8, 9, 2), tile("stone_wall"));
    DamageOverTimeBeamAbility* ability = ray("5", {"(0,1),0"});
    use(ability);
    // Checked before any tick has run: the blocked cell is dropped when the ability is used, not
    // when the warning ends.
    EXPECT_EQ(ability->getPendingCount(), 0u);
    runUntil(now() + WARNING);
    EXPECT_TRUE(recorder.take().empty());
}

// Adds an embers item whose first ability is the hazard. SetUp leaves the item unplaced, so a test
// can put creatures on the tile before the item arrives, or do without it on the ground.
class StepHazardTest : public DamageOverTimeHazardTest {
protected:
    void SetUp() override {
        DamageOverTimeHazardTest::SetUp();
        embers = make("smouldering_embers");
        drain();
        hazard = dynamic_cast<StepDamageOverTimeAbility*>(world.getAbility(embers->getAbilities().front()));
        ASSERT_NE(hazard, nullptr);
        // The creator is the one the burns are credited to, so it is set before any creature can
        // be hit.
        world.getItemCreatorManager()->setCreator(embers->getId(), USER);
    }
    // Puts the creature on the cell and drains, so the hazard has already reacted when this
    // returns. It is also called with the cell the creature stands on.
    void step(HexCreature* creature, const HexCoord& pos) {
        world.setCreature(creature, pos);
        drain();
    }
    // Direct damage requests sent for the creature, with their attacker.
    std::vector<uint64_t> burnsOf(uint64_t creatureId, const std::vector<Recorded>& events) {
        std::vector<uint64_t> sources;
        for (const Recorded& entry : events) {
            // The type is tested first because a recorder may hold other events too, such as the
            // effect events of the first test.
            if (entry.type == E::DIRECT_DAMAGE_REQUEST_EVENT &&
                entry.event->getValue<uint64_t>(E::TARGET_ID) == creatureId) {
                sources.push_back(entry.event->getValue<uint64_t>(E::CREATURE_ID));
            }
        }
        return sources;
    }

    static constexpr HexCoord HAZARD{8, 9, 1};
    HexItem* embers = nullptr;
    StepDamageOverTimeAbility* hazard = nullptr;
};

TEST_F(StepHazardTest, SteppingInBurnsAndStandingStillKeepsBurning) {
    mover->addItemToPos(embers->getId(), HAZARD);
    drain();
    ASSERT_TRUE(hazard->isWatching());
    HexCreature* walker = addTarget(11, HexCoord(8, 10, 1));
    EventRecorder recorder({E::DIRECT_DAMAGE_REQUEST_EVENT, E::TRIGGER_EFFECT_EVENT});
    step(walker, HAZARD);
    std::vector<Recorded> events = recorder.take();
    EXPECT_EQ(burnsOf(11, events), std::vector<uint64_t>{USER}) << "credited to the item's creator";
    EXPECT_EQ(positions(events, E::TRIGGER_EFFECT_EVENT).size(), 1u);
    // The arrival itself costs 1 health at once, 50 to 49. The next loss comes from the instance,
    // 100 ticks later.
    EXPECT_EQ(value(walker, C::CURRENT_HEALTH), 49);
    ASSERT_NE(instanceOf(11), nullptr);
    const uint32_t firstStart = instanceOf(11)->start_tick;

    // Each hit of the instance renews it while the creature stays.
    runUntil(now() + 100);
    EXPECT_EQ(value(walker, C::CURRENT_HEALTH), 48);
    ASSERT_NE(instanceOf(11), nullptr);
    // A later start tick is the sign of a renewal: the instance was started anew by its own hit
    // and did not merely go on.
    EXPECT_GT(instanceOf(11)->start_tick, firstStart);

    // Turning on the spot is no new arrival.
    recorder.take(); // the instance's own hits
    step(walker, HAZARD);
    EXPECT_TRUE(burnsOf(11, recorder.take()).empty());

    step(walker, HexCoord(8, 10, 1));
    EXPECT_FALSE(hazard->isTracking(11));
    // Read after stepping off, so it holds the start of the last renewal. The hit within the next
    // 100 ticks must leave it unchanged.
    const uint32_t renewed = instanceOf(11)->start_tick;
    runUntil(now() + 100);
    ASSERT_NE(instanceOf(11), nullptr);
    EXPECT_EQ(instanceOf(11)->start_tick, renewed) << "off the tile nothing renews it";
    // Discards the hits dealt while off the tile, so that the single request counted below is the
    // one of the new arrival.
    recorder.take();
    step(walker, HAZARD);
    EXPECT_EQ(burnsOf(11, recorder.take()).size(), 1u) << "back on: burned at once, instance or not";
}

TEST_F(StepHazardTest, TheDeadAreNotBurnedAndPickingTheItemUpEndsTheHazard) {
    mover->addItemToPos(embers->getId(), HAZARD);
    drain();
    HexCreature* corpse = addTarget(12, HexCoord(8, 10, 1));
    // Marks the creature dead by its property alone, so it can still be put on the tile like a
    // living one.
    corpse->setProperty(C::ALIVE, 0, EFFECTIVE);
    HexCreature* walker = addTarget(11, HexCoord(8, 10, 1));
    EventRecorder recorder({E::DIRECT_DAMAGE_REQUEST_EVENT});
    step(corpse, HAZARD);
    EXPECT_FALSE(hazard->isTracking(12));
    EXPECT_TRUE(recorder.take().empty());

    step(walker, HAZARD);
    ASSERT_TRUE(hazard->isTracking(11));
    recorder.take();
    const uint64_t bag = addContainer(4);
    // Moving the item into a container takes it off the ground, which ends the watching and
    // forgets the tracked creatures in one go.
    ASSERT_TRUE(mover->moveItem(embers->getId(), 1, bag, 0));
    drain();
    EXPECT_FALSE(hazard->isWatching());
    EXPECT_FALSE(hazard->isTracking(11));
    const uint32_t start = instanceOf(11)->start_tick;
    runUntil(now() + 100);
    ASSERT_NE(instanceOf(11), nullptr) << "the running instance runs out by itself";
    EXPECT_EQ(instanceOf(11)->start_tick, start);
}

TEST_F(StepHazardTest, PlacingTheItemBurnsOnlyThoseNotYetBurning) {
    HexCreature* fresh = addTarget(11, HAZARD);
    HexCreature* burning = addTarget(12, HAZARD);
    // Creature 12 gets a running instance of the same type before the item arrives. It must come
    // before the recorder, which is there to count the burns of the placement.
    dots()->applyEffect(12, 0, HexCombatHandler::NO_DICE, 1.0, 100, 300, HexDamageOverTimeManager::NONE, 0, "", "",
                        "burning", false, 0);
    EventRecorder recorder({E::DIRECT_DAMAGE_REQUEST_EVENT});
    mover->addItemToPos(embers->getId(), HAZARD);
    drain();
    const std::vector<Recorded> events = recorder.take();
    EXPECT_EQ(burnsOf(11, events).size(), 1u);
    EXPECT_TRUE(burnsOf(12, events).empty());
    // Both are tracked, burned or not, as each of them stands on the tile. This differs from
    // stepping in, which burns even a creature with a running instance.
    EXPECT_TRUE(hazard->isTracking(fresh->getId()));
    EXPECT_TRUE(hazard->isTracking(burning->getId()));
}

TEST_F(StepHazardTest, AHazardAddedToALyingItemOnlyTracksWhoStandsThere) {
    addTarget(11, HAZARD);
    HexItem* bread = makeOn("bread", HAZARD);
    const uint64_t typeId = library.defineAbility(
        "embers", {{"TYPE", "STEP_DAMAGE_OVER_TIME"}, {"STEP_DAMAGE", "2"}, {"DAMAGE_OVER_TIME_TYPE", "burning"}});
    auto* added = dynamic_cast<StepDamageOverTimeAbility*>(addAbility(library.makeAbility(&world, typeId, 0)));
    ASSERT_NE(added, nullptr);
    EventRecorder recorder({E::DIRECT_DAMAGE_REQUEST_EVENT});
    // The bread already lies under the creature, so neither the item nor the creature arrives. The
    // ability learns its item on the drain and tracks creature 11 without a first burn.
    bread->addAbility(added->getId());
    drain();
    EXPECT_EQ(added->getItemId(), bread->getId());
    EXPECT_TRUE(added->isTracking(11));
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_TRUE(burnsOf(11, recorder.take()).empty());
}

TEST_F(StepHazardTest, UseRequestsAreRefusedAsPassive) {
    InfoMessages messages;
    // Called directly, with the embers lying nowhere. The refusal comes back as a message to the
    // user.
    hazard->execute(USER, HAZARD, HexFace::Face(6), 0);
    drain();
    EXPECT_EQ(messages.take(), (std::vector<ability_world::Message>{refusal(USER, "This ability is passive")}));
}

} // namespace
