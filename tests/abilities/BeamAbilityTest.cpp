/*
 * Runs beam abilities and thrown beams in a small flat world and compares the events they give
 * out, tick by tick, with lists worked out by hand. A test places creatures, tiles or items,
 * defines an ability from key/value lines, opens an event recorder, uses the ability and moves
 * time on to the last expected strike. A cell's strike falls on the tick of use plus the cell's
 * own delay plus the length of the warning effect; a thrown beam adds the flight time in front.
 * Taking the recorded events empties the recorder, so each check covers just the span since the
 * one before.
 */
#include "abilities/GenericBeamAbility.h"
#include "abilities/GenericThrowBeamAbility.h"

#include "BeamWorldFixture.h"
#include "HexStringLibrary.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace beam_world;
using E = HexEvent;
using C = HexCreature;

// A cell with this warning strikes 30 ticks after its own delay has run out: delay 5 means a
// warning at t0 + 5 and a strike at t0 + 35.
constexpr uint32_t WARNING = 30; // DURATION of fire_warning
// Counted for each tile of the flight, so a throw over 3 tiles takes 24 ticks.
constexpr uint32_t BOLT = 8;     // PROJECTILE_DURATION of fire_bolt

// An attack start as the test compares it: tick, target, damage.
struct Attack {
    uint32_t tick;
    uint64_t target;
    int32_t damage;
    // Lets whole vectors be compared, so a missing, doubled or reordered attack fails a test just
    // as a wrong number does.
    bool operator==(const Attack&) const = default;
};

// gtest finds this through the namespace of Attack and prints readable values when a comparison
// fails; without it the output would be raw bytes.
std::ostream& operator<<(std::ostream& out, const Attack& a) {
    return out << "{tick " << a.tick << ", target " << a.target << ", damage " << a.damage << "}";
}

class BeamAbilityTest : public BeamWorldTest {
protected:
    // Keeps the attack starts in recorded order and drops other events. On the way it checks what
    // holds for each beam attack here: the user is the attacker, there is no track, and the attack
    // ends on the tick it starts. These are EXPECT checks, so a bad attack is reported and still
    // listed.
    std::vector<Attack> attacks(const std::vector<Recorded>& events) {
        std::vector<Attack> out;
        for (const Recorded& entry : events) {
            if (entry.type != E::ATTACK_START_EVENT) continue;
            const HexEvent& e = *entry.event;
            EXPECT_EQ(e.getValue<uint64_t>(E::CREATURE_ID), USER);
            EXPECT_EQ(e.getValue<uint64_t>(E::TRACK_ID), 0u);
            EXPECT_EQ(e.getValue<uint32_t>(E::START_TICK), e.getValue<uint32_t>(E::END_TICK));
            out.push_back({entry.tick, e.getValue<uint64_t>(E::TARGET_ID), e.getValue<int32_t>(E::ATTACK_DAMAGE)});
        }
        return out;
    }
    GenericBeamAbility* beam(const std::string& name, std::vector<std::string> tiles, const std::string& damage = "3") {
        HexFileLoader::Entries entries = {{"TYPE", "GENERIC_BEAM"},
                                          {"ATTACK_DAMAGE", damage},
                                          {"ATTACK_EFFECT", "fire_burst"},
                                          {"PRE_ATTACK_EFFECT", "fire_warning"}};
        // Entries is a list of pairs and not a map, so the same key can stand once for each cell
        // and the order of the cells is kept.
        for (const std::string& tile : tiles) entries.emplace_back("TILE_AND_DELAY", tile);
        return define<GenericBeamAbility>(name, entries);
    }
};

// The user stands at (8, 8, 1) facing 2, the direction in which offsets are used unturned: (0,1)
// is (8, 9, 1) and (0,2) is (8, 10, 1).
TEST_F(BeamAbilityTest, CellsWarnThenStrikeEveryoneButTheUser) {
    addCaster(11, HexCoord(8, 9, 1));
    addCaster(12, HexCoord(8, 10, 1));
    addCaster(13, HexCoord(8, 10, 1));
    GenericBeamAbility* ability = beam("wave", {"(0,0),0", "(0,1),0", "(0,2),5"});
    EventRecorder recorder({E::TRIGGER_EFFECT_EVENT, E::ATTACK_START_EVENT});
    // Kept in a variable because now() moves on with runUntil, while all the expected ticks count
    // from the use.
    const uint32_t t0 = now();
    use(ability);
    // Delay 0 with a warning effect: the warning plays inside the use.
    EXPECT_EQ(positions(recorder.take(), E::TRIGGER_EFFECT_EVENT),
              (std::vector<std::pair<uint32_t, HexCoord>>{{t0, USER_POS}, {t0, {8, 9, 1}}}));
    // The last strike is due at 5 + 30 = 35 ticks. The two warnings of the use were taken above,
    // so what follows is the late warning at 5, two strike effects at 30 and one at 35.
    runUntil(t0 + 5 + WARNING);
    const std::vector<Recorded> events = recorder.take();
    EXPECT_EQ(positions(events, E::TRIGGER_EFFECT_EVENT),
              (std::vector<std::pair<uint32_t, HexCoord>>{
                  {t0 + 5, {8, 10, 1}}, {t0 + WARNING, USER_POS}, {t0 + WARNING, {8, 9, 1}}, {t0 + 5 + WARNING, {8, 10, 1}}}));
    // The user on its own cell is spared; two on one cell are struck one by one.
    EXPECT_EQ(attacks(events), (std::vector<Attack>{{t0 + WARNING, 11, 3}, {t0 + 5 + WARNING, 12, 3},
                                                    {t0 + 5 + WARNING, 13, 3}}));
    EXPECT_EQ(value(world.getCreature(11), C::CURRENT_HEALTH), 7);
    EXPECT_EQ(value(user, C::CURRENT_HEALTH), 10);
}

// Facing 5 is opposite to 2, so (0,1) becomes (0,-1) and the beam reaches (8, 7, 1). In the second
// half a moving user's pattern has to start from the cell being entered, not from the one being
// left.
TEST_F(BeamAbilityTest, PatternTurnsWithTheFacingAndStartsFromTheStepTarget) {
    addCaster(11, HexCoord(8, 7, 1));  // (0, -1) from the user: in front when facing 5
    addCaster(12, HexCoord(9, 10, 1)); // in front of the cell (9, 9, 1) the user steps into
    GenericBeamAbility* ability = beam("wave", {"(0,1),0"});
    EventRecorder recorder({E::ATTACK_START_EVENT});
    face(5);
    use(ability);
    runUntil(now() + WARNING);
    // runUntil has already moved now() to the strike, so now() here means the tick of use plus
    // WARNING.
    EXPECT_EQ(attacks(recorder.take()), (std::vector<Attack>{{now(), 11, 3}}));

    // From (9, 9, 1) the offset (0,1) gives (9, 10, 1), where creature 12 stands. Counted from
    // USER_POS it would give (8, 9, 1), where nobody stands, so a wrong start shows up as an empty
    // list.
    world.setCreature(user, USER_POS, HexCoord(9, 9, 1), now(), now() + 100);
    face(2);
    runTick(now() + 300); // past the cooldown; the step is still under way
    user->setProperty(C::MOVE_STATE, 1, EFFECTIVE);
    use(ability);
    runUntil(now() + WARNING);
    EXPECT_EQ(attacks(recorder.take()), (std::vector<Attack>{{now(), 12, 3}}));
}

TEST_F(BeamAbilityTest, WallsHideCellsAndANewUseCancelsTheRest) {
    addCaster(11, HexCoord(8, 10, 1)); // behind a wall
    addCaster(12, HexCoord(8, 9, 1));  // under the wall: the struck cell's own space is exempt
    terrain->setTile(HexCoord(8, 9, 2), tile("stone_wall"));
    GenericBeamAbility* ability = beam("wave", {"(0,1),0", "(0,2),0"});
    EventRecorder recorder({E::TRIGGER_EFFECT_EVENT, E::ATTACK_START_EVENT});
    use(ability);
    EXPECT_EQ(ability->getPendingCount(), 2u) << "the hidden cell gets no phases";
    runUntil(now() + WARNING);
    EXPECT_EQ(attacks(recorder.take()), (std::vector<Attack>{{now(), 12, 3}}));

    // With the wall gone both cells are in sight again, so creature 11 can be struck in the second
    // half.
    terrain->setTile(HexCoord(8, 9, 2), tile("air"));
    runTick(now() + 300);
    // Traced from the first use: cell one warns at 10 and would strike at 40, cell two would warn
    // at 50 and strike at 80. The second use comes at 20, between the first warning and its
    // strike.
    GenericBeamAbility* slow = beam("slow", {"(0,1),10", "(0,2),50"});
    use(slow);
    runUntil(now() + 20);
    // The second use comes well inside the 200 ticks a beam starts with, so the cooldown is taken
    // away first.
    slow->setCooldown(0);
    use(slow); // the first use's second cell, due later, is cancelled; its first cell warned already
    const uint32_t again = now();
    runUntil(again + 50 + WARNING);
    const std::vector<Attack> struck = attacks(recorder.take());
    // The strike of the first use's warned cell would fall on again + 20. It is missing from this
    // list, so a new use also drops a strike whose warning has already played.
    EXPECT_EQ(struck, (std::vector<Attack>{{again + 10 + WARNING, 12, 3}, {again + 50 + WARNING, 11, 3}}));
}

// Without PRE_ATTACK_EFFECT there is nothing to wait for, so a cell with delay 0 strikes before
// use() returns and no runUntil is needed. A roll of -4 is raised to 0: the attack still starts,
// and health stays at 10 and does not go up.
TEST_F(BeamAbilityTest, NegativeRollsHitForNothingAndNoWarningStrikesAtOnce) {
    addCaster(11, HexCoord(8, 9, 1));
    auto* ability = define<GenericBeamAbility>("bare", {{"TYPE", "GENERIC_BEAM"},
                                                         {"ATTACK_DAMAGE", "-4"},
                                                         {"TILE_AND_DELAY", "(0,1),0"},
                                                         {"TILE_AND_DELAY", "(0,1),0"}});
    EventRecorder recorder({E::ATTACK_START_EVENT, E::DEFENSE_EVENT});
    use(ability);
    const std::vector<Recorded> events = recorder.take();
    // Listed twice, struck twice, inside the use.
    EXPECT_EQ(attacks(events), (std::vector<Attack>{{now(), 11, 0}, {now(), 11, 0}}));
    EXPECT_EQ(value(world.getCreature(11), C::CURRENT_HEALTH), 10);
}

// Tile loot and item loot are separate rules, so each ability here has one kind and must leave the
// other alone. The tile rule looks one height above the struck cell, where a crop stands on its
// ground; the item rule looks at the cell itself.
TEST_F(BeamAbilityTest, StruckCellsLootTheTileAboveAndTheItemsOnThem) {
    const HexCoord cell(8, 9, 1);
    terrain->setTile(cell + HexCoord(0, 0, 1), tile("wheat_ripe"));
    HexItem* chest = makeOn("wooden_chest", cell);
    HexItem* bread = makeOn("bread", cell);
    // Both loot lines name ripe_harvest. Once the first has turned the wheat into air the second
    // finds nothing to match, hence one TILE_LOOTED_EVENT and not two.
    auto* tilesOnly = define<GenericBeamAbility>("tiles", {{"TYPE", "GENERIC_BEAM"},
                                                            {"TILE_AND_DELAY", "(0,1),0"},
                                                            {"LOOT_TILE_LIST", "ripe_harvest"},
                                                            {"LOOT_TILE_LIST", "ripe_harvest, apple_harvest"}});
    EventRecorder recorder({E::TILE_LOOTED_EVENT});
    use(tilesOnly);
    EXPECT_EQ(tileAt(cell + HexCoord(0, 0, 1)), HexTileLibrary::getInstance()->getAirTileId());
    EXPECT_EQ(recorder.take().size(), 1u) << "looted once, by the first rule";
    EXPECT_EQ(chest->getProperty(HexItem::VALID), 1) << "no item rule: items stay";

    runTick(now() + 300);
    auto* itemsOnly = define<GenericBeamAbility>(
        "items", {{"TYPE", "GENERIC_BEAM"}, {"TILE_AND_DELAY", "(0,1),0"}, {"LOOT_ITEM_TYPE", "break"}});
    // The first ability left air here. The wheat has to be put back, or the check that it stays
    // would prove nothing.
    terrain->setTile(cell + HexCoord(0, 0, 1), tile("wheat_ripe"));
    use(itemsOnly);
    EXPECT_EQ(tileAt(cell + HexCoord(0, 0, 1)), tile("wheat_ripe")) << "no tile rule: the tile stays";
    EXPECT_NE(chest->getProperty(HexItem::VALID), 1) << "the chest breaks up";
    EXPECT_EQ(bread->getProperty(HexItem::VALID), 1) << "bread has no loot of that type";
}

TEST_F(BeamAbilityTest, BeamLootNeverReachesPastTheTerrain) {
    // At the top of the terrain the space above the struck cell does not exist.
    const HexCoord top(3, 3, 63);
    // Built by hand and applied directly, with no ability in between, because the cells below
    // include places outside the terrain. Both lists of rules are filled so that the tile path and
    // the item path both run.
    BeamLoot loot;
    loot.tile_rules.push_back({HexTileListLibrary::getInstance()->getTileListId("ripe_harvest"), ""});
    loot.item_rules.push_back({HexStringLibrary::getInstance()->addString("break"), ""});
    EventRecorder recorder({E::TILE_LOOTED_EVENT, E::TILE_UPDATE_EVENT});
    for (const HexCoord& cell : {top, HexCoord(-1, 4, 1), HexCoord(4, 99, 1), HexCoord(4, 4, -1)}) {
        loot.applyAt(&world, cell);
    }
    // Queued events reach the recorder when they are drained; without this the recorder could be
    // empty although something had been looted.
    drain();
    EXPECT_TRUE(recorder.take().empty());
}

class ThrowBeamTest : public BeamAbilityTest {
protected:
    // The name is made from the range and the projectile, as in "bomb3fire_bolt", so differing
    // bombs get differing names. The second cell follows the landing cell by 4 ticks.
    GenericThrowBeamAbility* bomb(int range, const std::string& projectile = "fire_bolt") {
        return define<GenericThrowBeamAbility>("bomb" + std::to_string(range) + projectile,
                                               {{"TYPE", "THROW_BEAM"},
                                                {"ATTACK_DAMAGE", "2"},
                                                {"PRE_ATTACK_EFFECT", "fire_warning"},
                                                {"PROJECTILE_EFFECT", projectile},
                                                {"MAX_RANGE", std::to_string(range)},
                                                {"TILE_AND_DELAY", "(0,0),0"},
                                                {"TILE_AND_DELAY", "(0,1),4"},
                                                {"LOOT_TILE_LIST", "ripe_harvest"}});
    }
    // Asks for the verdict without executing. The fixture's use() skips these conditions, so range
    // and line of sight have to be tested through this call.
    HexAbility::ExecuteCheckResult check(HexAbility* ability, const HexCoord& target) {
        return ability->checkTargetConditions(USER, target, HexFace::Face(6), 0);
    }
};

// Columns and heights are each held against the range of 3: (8, 11, 1) is 3 columns away and
// allowed, (8, 12, 1) is 4 and refused, and 4 heights are refused even one column away.
TEST_F(ThrowBeamTest, RangeCountsColumnsAndHeightsAndNeedsALineOfSight) {
    GenericThrowBeamAbility* ability = bomb(3);
    EXPECT_EQ(check(ability, HexCoord(8, 11, 1)), HexAbility::CAN_EXECUTE);
    EXPECT_EQ(check(ability, HexCoord(8, 12, 1)), HexAbility::CANNOT_REACH);
    EXPECT_EQ(check(ability, HexCoord(8, 9, 5)), HexAbility::CANNOT_REACH) << "one column, four heights up";
    // The target checked next was reachable above and is still within range, so the refusal can
    // come only from the wall.
    terrain->setTile(HexCoord(8, 10, 2), tile("stone_wall"));
    terrain->setTile(HexCoord(8, 10, 3), tile("stone_wall"));
    EXPECT_EQ(check(ability, HexCoord(8, 11, 1)), HexAbility::CANNOT_REACH);
    // The default range of 0 allows only the user's own cell.
    auto* short_ = define<GenericThrowBeamAbility>("short", {{"TYPE", "THROW_BEAM"}});
    EXPECT_EQ(check(short_, USER_POS), HexAbility::CAN_EXECUTE);
    EXPECT_EQ(check(short_, HexCoord(8, 9, 1)), HexAbility::CANNOT_REACH);
}

// The throw covers 3 tiles, so it lands at t0 + 24. The landing cell strikes at t0 + 54 and the
// next one, with its delay of 4, at t0 + 58.
TEST_F(ThrowBeamTest, CellsWaitForTheProjectileAndTurnAlongTheThrow) {
    addCaster(11, HexCoord(8, 11, 1)); // landing cell
    addCaster(12, HexCoord(8, 12, 1)); // (0, 1) from there along the throw
    GenericThrowBeamAbility* ability = bomb(4);
    EventRecorder recorder({E::VISUAL_EFFECT_PROJECTILE_EVENT, E::ATTACK_START_EVENT});
    const uint32_t t0 = now();
    use(ability, HexCoord(8, 11, 1));
    std::vector<Recorded> events = recorder.take();
    // An ASSERT, since events[0] is read next. A count of one also shows that no attack starts
    // before the projectile lands.
    ASSERT_EQ(events.size(), 1u);
    const HexEvent& flight = *events[0].event;
    EXPECT_EQ(flight.getValue<HexCoord>(E::POS), USER_POS);
    EXPECT_EQ(flight.getValue<HexCoord>(E::TARGET_POS), HexCoord(8, 11, 1));
    EXPECT_EQ(flight.getValue<uint32_t>(E::START_TICK), t0);
    const uint32_t arrival = flight.getValue<uint32_t>(E::END_TICK);
    EXPECT_EQ(arrival, t0 + 3 * BOLT);
    runUntil(arrival + 4 + WARNING);
    EXPECT_EQ(attacks(recorder.take()),
              (std::vector<Attack>{{arrival + WARNING, 11, 2}, {arrival + 4 + WARNING, 12, 2}}));
}

// Aiming at a crop at height 2 lands on its ground at height 1, where the loot rule then looks one
// height up and finds the crop again. Ground that is not in the loot list is kept as the landing
// cell.
TEST_F(ThrowBeamTest, LootableTargetsLandOneLowerAndOwnColumnFacesDirectionZero) {
    const HexCoord ground(8, 10, 1);
    terrain->setTile(ground + HexCoord(0, 0, 1), tile("wheat_ripe"));
    GenericThrowBeamAbility* ability = bomb(4, "no_such_effect");
    EXPECT_EQ(ability->getLandingPos(ground + HexCoord(0, 0, 1)), ground);
    EXPECT_EQ(ability->getLandingPos(ground), ground);
    EventRecorder recorder({E::VISUAL_EFFECT_PROJECTILE_EVENT, E::ATTACK_START_EVENT});
    use(ability, ground + HexCoord(0, 0, 1));
    std::vector<Recorded> events = recorder.take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event->getValue<HexCoord>(E::TARGET_POS), ground);
    EXPECT_EQ(events[0].event->getValue<uint32_t>(E::END_TICK), now()) << "no projectile: it lands at once";
    runUntil(now() + WARNING);
    EXPECT_EQ(tileAt(ground + HexCoord(0, 0, 1)), HexTileLibrary::getInstance()->getAirTileId());

    // Thrown into its own column the pattern faces direction 0: (0, 1) lands on (1, -1).
    addCaster(11, HexCoord(9, 7, 1));
    runTick(now() + 300);
    use(ability, USER_POS);
    runUntil(now() + 4 + WARNING);
    EXPECT_EQ(attacks(recorder.take()), (std::vector<Attack>{{now(), 11, 2}}));
}

} // namespace
