// The server's condition managers working together: effective statistics
// from base values, items and effects; the zero ticks of falling health and
// nutrition; hunger; digestion; dropping what can no longer be carried; and
// the icons of carried blocks.
#include <algorithm>
#include "../items/ItemWorldFixture.h"

#include "creatures/HexActiveWeaponManager.h"
#include "creatures/HexBlockedStatIconManager.h"
#include "creatures/HexCreatureHealthManager.h"
#include "creatures/HexCreatureNutritionManager.h"
#include "creatures/HexCreatureStomachManager.h"
#include "creatures/HexStatusEffectDescriptionManager.h"
#include "creatures/TickingZero.h"
#include "random/HexDiceRoll.h"
#include "random/HexDiceRollManager.h"

#include <string>
#include <vector>

namespace {

using item_world::ItemWorldTest;
using E = HexEvent;
using C = HexCreature;
using flat_world::EFFECTIVE;
constexpr auto BASE = HexCreature::BASE_PROPERTIES;

// The tests work in two steps: a change to a creature or item is made, then drain() lets the
// managers react to it. Where a result depends on time, runTick and runUntil move the clock to the
// tick under test.
class HexCreatureConditionTest : public ItemWorldTest {
protected:
    // A creature at the ground cell whose both arrays hold the values, with
    // an inventory of two hand slots and four generic slots and a stomach.
    HexCreature* addBeing(uint64_t id, std::vector<std::pair<C::Property, int32_t>> extra) {
        // Slots 0 and 1 become the hands below, so a test that wants something carried but not
        // wielded uses slots 2 to 5.
        auto inventory = std::make_unique<HexContainer>(6, &world);
        inventory->setSlotType(0, HexContainer::HAND_SLOT);
        inventory->setSlotType(1, HexContainer::HAND_SLOT);
        inventory->setCreatureOwner(id);
        // The id is read before the move, because the unique_ptr is null once the container
        // manager has taken the container.
        const uint64_t inventoryId = inventory->getId();
        containers->addContainer(std::move(inventory));
        auto stomach = std::make_unique<HexContainer>(7, &world);
        stomach->setCreatureOwner(id);
        const uint64_t stomachId = stomach->getId();
        containers->addContainer(std::move(stomach));
        // Properties not named below start at 0, so the being has no regeneration rates and no
        // full regeneration times unless a test passes them.
        C::Properties values{};
        values[C::VALID] = 1;
        values[C::ALIVE] = 1;
        values[C::CLEARANCE_HEIGHT] = 2;
        values[C::MAX_HEALTH] = 100;
        values[C::CURRENT_HEALTH] = 100;
        values[C::MAX_NUTRITION] = 100;
        values[C::CURRENT_NUTRITION] = 100;
        // Carried weight blocks stamina, and what exceeds the maximum is dropped. A maximum of
        // 1000 leaves room for the weapons in the weapon test; the test about dropping lowers it
        // to 20.
        values[C::MAX_STAMINA] = 1000;
        values[C::INVENTORY_ID] = static_cast<int32_t>(inventoryId);
        values[C::STOMACH_ID] = static_cast<int32_t>(stomachId);
        // Extra values come after the defaults and replace them, but the two ticks set below are
        // written later still and cannot be chosen this way.
        for (auto [property, value] : extra) values[property] = value;
        // Health and nutrition count their change from these ticks. Left at 0, a being added at
        // tick 5000 would count as having starved for 5000 ticks already.
        for (const C::TickingProperties* group : {&C::health_properties, &C::nutrition_properties}) {
            values[group->tick] = static_cast<int32_t>(now());
        }
        // The world takes ownership, so the raw pointer used from here on is fetched back from it.
        world.addCreature(std::make_unique<HexCreature>(id, values));
        HexCreature* creature = world.getCreature(id);
        world.setCreature(creature, ground);
        // The managers handle the new creature here, so its zero ticks are already scheduled, or
        // it is already dead, when the caller gets it.
        drain();
        return creature;
    }
    // Container ids are kept in the 32-bit property array and widened again for the container
    // manager.
    static uint64_t inventoryOf(const HexCreature* c) {
        return static_cast<uint64_t>(c->getProperty(C::INVENTORY_ID, EFFECTIVE));
    }
    static uint64_t stomachOf(const HexCreature* c) {
        return static_cast<uint64_t>(c->getProperty(C::STOMACH_ID, EFFECTIVE));
    }
    static C::StatEffect effect(C::StatEffectType type, C::Property property, int32_t value) {
        C::StatEffect made;
        made.type = type;
        made.property = property;
        made.value = value;
        return made;
    }
    static int32_t alive(const HexCreature* c) { return c->getProperty(C::ALIVE, EFFECTIVE); }
};

// Rates are in 1/65536 of a point per tick. The zero tick is the start tick, plus the whole ticks
// the value lasts, plus 1.
TEST_F(HexCreatureConditionTest, ZeroTickArithmeticIsWideAndNeverDividesByZero) {
    // 50 points at one point per tick last 50 ticks: 1000 + 50 + 1 = 1051.
    EXPECT_EQ(ticking_zero::zeroTick(50, -65536, 1000), 1051u);
    // 65536 / 3 is 21845.33, rounded down to 21845, plus 1.
    EXPECT_EQ(ticking_zero::zeroTick(1, -3, 0), 21846u);
    // Nothing is left to lose, so the zero tick is the very next one.
    EXPECT_EQ(ticking_zero::zeroTick(0, -1, 7), 8u);
    EXPECT_EQ(ticking_zero::zeroTick(40000, -65536, 0), 40001u) << "health x 65536 passes 32 bits";
    EXPECT_EQ(ticking_zero::zeroTick(2147483647, -1, 0), 4294967295u) << "beyond the clock: its last tick";
    // A rate of 0 has no zero tick, and 0 is the answer for that. The managers' getZeroTick gives
    // the same 0 when nothing is scheduled.
    EXPECT_EQ(ticking_zero::zeroTick(5, 0, 10), 0u);
}

TEST_F(HexCreatureConditionTest, FallingHealthKillsAtItsZeroTickAndIsRescheduled) {
    HexCreature* c = addBeing(800, {{C::CURRENT_HEALTH, 50}});
    HexCreatureHealthManager* health = world.getCreatureHealthManager();
    EXPECT_EQ(health->getZeroTick(800), 0u) << "a health that does not fall";
    // The being has no regeneration of its own, so this effect makes it lose exactly one point per
    // tick.
    c->addStatEffect(9001, effect(C::STAT_DELTA, C::HEALTH_REGEN, -65536));
    drain();
    EXPECT_EQ(c->getProperty(C::HEALTH_REGEN, EFFECTIVE), -65536);
    // The being was added at tick 1000 with 50 health: 1000 + 1 + 50.
    EXPECT_EQ(health->getZeroTick(800), 1051u);

    // Damage moves the check earlier; a rate of 0 cancels it.
    runTick(1010);
    // Ten ticks have cost 10 of the 50 points and the blow takes 20 more, so 20 are left from tick
    // 1010 on.
    c->applyDamage(20);
    drain();
    EXPECT_EQ(health->getZeroTick(800), 1010u + 1 + 20);
    c->removeStatEffect(9001);
    drain();
    EXPECT_EQ(health->getZeroTick(800), 0u);
    // This is the tick the cancelled check was due at; surviving it shows that the old schedule no
    // longer counts.
    runTick(1031);
    EXPECT_EQ(alive(c), 1);

    c->addStatEffect(9002, effect(C::STAT_DELTA, C::HEALTH_REGEN, -65536));
    drain();
    // Health stood still at 20 while the rate was 0, so the count starts afresh from tick 1031.
    EXPECT_EQ(health->getZeroTick(800), 1031u + 1 + 20);
    // By tick 1051 the last of the 20 points is gone, yet the creature dies one tick later. That
    // is the extra 1 in the zero tick.
    runUntil(1051);
    EXPECT_EQ(alive(c), 1);
    runTick(1052);
    EXPECT_EQ(alive(c), 0);
}

TEST_F(HexCreatureConditionTest, ACreatureCreatedWithoutHealthDiesAtOnce) {
    HexCreature* c = addBeing(801, {{C::CURRENT_HEALTH, 0}});
    // No tick is run here: the drain inside addBeing is enough to kill it.
    EXPECT_EQ(alive(c), 0);
}

TEST_F(HexCreatureConditionTest, HungerComesAtTheZeroTickAndGoesWhenFed) {
    flat_world::EventRecorder hunger({E::CREATURE_HUNGER_EVENT});
    // The clock moves before the being is added, so its nutrition counts from tick 5000 and its
    // 100 points give 5000 + 1 + 100.
    runTick(5000);
    HexCreature* c = addBeing(802, {{C::NUTRITION_REGEN, -65536}, {C::MAX_BLUE_MANA, 0},
                                    {C::FULL_BLUE_MANA_REGEN_TIME, 10}, {C::FULL_HEALTH_REGEN_TIME, 100}});
    HexCreatureNutritionManager* nutrition = world.getCreatureNutritionManager();
    EXPECT_EQ(nutrition->getZeroTick(802), 5101u);
    EXPECT_TRUE(nutrition->getHungerEffects(802).empty());
    // Nutrition is used up at tick 5100, but hunger starts with the zero tick, one later.
    runUntil(5100);
    EXPECT_TRUE(nutrition->getHungerEffects(802).empty());
    runTick(5101);

    // Health, stamina, the one mana with a full time, and the icon.
    const std::vector<uint64_t> ids = nutrition->getHungerEffects(802);
    // The order of the ids matters below: health, stamina, blue mana, icon. The lookups by index
    // need all four, hence the ASSERT.
    ASSERT_EQ(ids.size(), 4u);
    const auto& effects = c->getEffects();
    EXPECT_EQ(effects.at(ids[0]).property, C::HEALTH_REGEN);
    // Hunger does not switch regeneration off. It adds an effect with the negated natural rate, so
    // that the two add up to the 0 checked further down.
    EXPECT_EQ(effects.at(ids[0]).value, -C::calculateRegen(100, 100));
    EXPECT_EQ(effects.at(ids[1]).property, C::STAMINA_REGEN);
    EXPECT_EQ(effects.at(ids[2]).property, C::BLUE_MANA_REGEN);
    EXPECT_EQ(effects.at(ids[2]).value, -1) << "a maximum of 0 still regenerates at 1";
    EXPECT_EQ(effects.at(ids[3]).type, C::STAT_ICON);
    EXPECT_EQ(world.getStatusEffectDescriptionManager()->getDescription(ids[3]), "You are hungry");
    EXPECT_EQ(c->getProperty(C::HEALTH_REGEN, EFFECTIVE), 0) << "natural regeneration cancelled";
    std::vector<flat_world::Recorded> seen = hunger.take();
    // The ASSERT guards back(), which must not be called on an empty vector. The last event alone
    // is checked, since it holds the final state.
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen.back().event->getValue<bool>(E::HUNGRY));

    // Any food above zero ends hunger: the four effects go and one event reports the change.
    c->setProperty(C::CURRENT_NUTRITION, 30, EFFECTIVE);
    drain();
    EXPECT_TRUE(nutrition->getHungerEffects(802).empty());
    EXPECT_TRUE(c->getEffects().empty());
    seen = hunger.take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].event->getValue<bool>(E::HUNGRY));
    // The clock stands at 5101 and nutrition still falls one point per tick, so 30 points give
    // 5101 + 1 + 30 = 5132.
    EXPECT_EQ(nutrition->getZeroTick(802), 5101u + 31);
}

TEST_F(HexCreatureConditionTest, StatisticsApplyEffectsInClassOrderAgainstTheBaseValue) {
    HexCreature* c = addBeing(803, {{C::MAX_STAMINA, 100}});
    c->addStatEffect(9001, effect(C::STAT_INVERSE_PERCENT, C::MAX_STAMINA, 25));
    c->addStatEffect(9002, effect(C::STAT_INVERSE_PERCENT, C::MAX_STAMINA, 25));
    drain();
    // Inverse percentages are summed before they divide: 100 * 100 / (100 + 25 + 25) = 66.67, cut
    // to 66. One after the other they would give 64.
    EXPECT_EQ(c->getProperty(C::MAX_STAMINA, EFFECTIVE), 66);
    // Adding an effect under an id already in use replaces the old one, so the inverse percentages
    // no longer count here.
    c->addStatEffect(9001, effect(C::STAT_PERCENT, C::MAX_STAMINA, 10));
    c->addStatEffect(9002, effect(C::STAT_PERCENT, C::MAX_STAMINA, 20));
    drain();
    // Percentages are summed too, each taken of the base value: 100 + 10 + 20. Compounding them
    // would give 132.
    EXPECT_EQ(c->getProperty(C::MAX_STAMINA, EFFECTIVE), 130);
    // An inverse sum of -100 would divide by zero: it changes nothing.
    c->addStatEffect(9001, effect(C::STAT_INVERSE_PERCENT, C::MAX_STAMINA, -50));
    c->addStatEffect(9002, effect(C::STAT_INVERSE_PERCENT, C::MAX_STAMINA, -50));
    drain();
    EXPECT_EQ(c->getProperty(C::MAX_STAMINA, EFFECTIVE), 100);
    // Override then delta: the delta adds to the override; the other way round the override wins.
    c->addStatEffect(9001, effect(C::STAT_OVERRIDE, C::MAX_STAMINA, 40));
    c->addStatEffect(9002, effect(C::STAT_DELTA, C::MAX_STAMINA, 5));
    drain();
    EXPECT_EQ(c->getProperty(C::MAX_STAMINA, EFFECTIVE), 45);
    // Now the delta comes first and makes 105, which the override then replaces with 40.
    c->addStatEffect(9001, effect(C::STAT_DELTA, C::MAX_STAMINA, 5));
    c->addStatEffect(9002, effect(C::STAT_OVERRIDE, C::MAX_STAMINA, 40));
    drain();
    EXPECT_EQ(c->getProperty(C::MAX_STAMINA, EFFECTIVE), 40);
    // Effects on a property the effective array owns change nothing.
    c->addStatEffect(9003, effect(C::STAT_DELTA, C::LEVEL, 7));
    drain();
    EXPECT_EQ(c->getProperty(C::LEVEL, EFFECTIVE), 0);
}

TEST_F(HexCreatureConditionTest, TheBestHandWeaponOrTheRequestedOneIsTheWeapon) {
    HexCreature* c = addBeing(804, {});
    const uint64_t inventory = inventoryOf(c);
    HexItem* copper = makeIn("copper_sword", inventory, 0); // 1d6: 3
    HexItem* bow = makeIn("wooden_bow", inventory, 1);      // 1d8: 4
    drain();
    // With no request the weapon with the higher average wins, here the bow in slot 1, and its
    // range becomes the creature's attack range.
    EXPECT_EQ(c->getProperty(C::ACTIVE_WEAPON_SLOT, EFFECTIVE), 1);
    EXPECT_EQ(c->getProperty(C::ATTACK_RANGE, EFFECTIVE), bow->getProperty(HexItem::ATTACK_RANGE));
    // Both hands count towards the blocked stamina, not just the active weapon.
    EXPECT_EQ(c->getProperty(C::BLOCKED_STAMINA, EFFECTIVE),
              copper->getProperty(HexItem::WEIGHT) + bow->getProperty(HexItem::WEIGHT));

    // A request for slot 0 beats the better average of the bow for as long as it stands.
    EventHandler::addEvent(E::makeActiveWeaponRequestEvent(804, 0));
    drain();
    EXPECT_EQ(world.getActiveWeaponManager()->getActiveWeaponRequestSlot(804), 0);
    EXPECT_EQ(c->getProperty(C::ACTIVE_WEAPON_SLOT, EFFECTIVE), 0);

    // Emptying the requested slot drops the request; the bow is chosen again.
    mover->moveItem(copper->getId(), 1, ground, 0);
    drain();
    // -1 stands for no request; 0 could not, as it is a real slot.
    EXPECT_EQ(world.getActiveWeaponManager()->getActiveWeaponRequestSlot(804), -1);
    EXPECT_EQ(c->getProperty(C::ACTIVE_WEAPON_SLOT, EFFECTIVE), 1);

    // A peer may ask for its own creature alone: the creature id in the event has to match the one
    // given as the second argument.
    EXPECT_TRUE(HexActiveWeaponManager::mayPeerRequestActiveWeapon(*E::makeActiveWeaponRequestEvent(804, 0), 804));
    EXPECT_FALSE(HexActiveWeaponManager::mayPeerRequestActiveWeapon(*E::makeActiveWeaponRequestEvent(804, 0), 805));
}

TEST_F(HexCreatureConditionTest, WhatCanNoLongerBeCarriedIsDroppedSmallestFirst) {
    HexCreature* c = addBeing(805, {{C::MAX_STAMINA, 20}, {C::CURRENT_STAMINA, 20}});
    const uint64_t inventory = inventoryOf(c);
    std::vector<HexItem*> items;
    // Types that do not stack, so the dropped ones stay apart on the ground.
    for (auto [name, weight] : std::vector<std::pair<const char*, int32_t>>{
             {"leather_helmet", 10}, {"leather_boots", 5}, {"leather_pants", 20}}) {
        HexItem* item = make(name);
        // The weights are set by hand, so the sums below do not depend on the item definitions.
        item->setProperty(HexItem::WEIGHT, weight);
        items.push_back(item);
    }
    drain();
    for (int32_t slot = 0; slot < 3; ++slot) {
        // The offset of 2 skips the hand slots, so the items land in slots 2, 3 and 4.
        ASSERT_TRUE(mover->addItemToContainer(items[static_cast<size_t>(slot)]->getId(), inventory, slot + 2));
    }
    drain();
    // Blocked 35 over a maximum of 20: the 5 and the 10 cover the excess of 15.
    EXPECT_EQ(items[0]->getLocationType(), HexItem::ON_TERRAIN);
    EXPECT_EQ(items[1]->getLocationType(), HexItem::ON_TERRAIN);
    // Dropping starts with the lightest: the 5 leaves an excess of 10, and the 10 clears it. The
    // 20 would have been enough alone but stays.
    EXPECT_EQ(container(inventory)->getItemOnSlot(4), items[2]->getId());
    // A blocked amount equal to the maximum is allowed; only what lies above it must go.
    EXPECT_EQ(c->getProperty(C::BLOCKED_STAMINA, EFFECTIVE), 20);
}

TEST_F(HexCreatureConditionTest, TheStomachDigestsOneUnitAnHourAfterEachArrival) {
    HexCreature* c = addBeing(806, {});
    const uint64_t stomach = stomachOf(c);
    HexItem* apples = makeIn("apple", stomach, 2, 3);
    drain();
    // The delay runs from the arrival of the apples, which the drain above has just handled.
    const uint32_t due = now() + HexCreatureStomachManager::DIGESTION_DELAY;
    // One tick before the delay is over, nothing may be digested yet.
    runTick(due - 1);
    EXPECT_EQ(stackOf(apples), 3);
    runTick(due);
    EXPECT_EQ(stackOf(apples), 2) << "the unit's own update schedules one more digestion";
    // The stack shrinks by one unit per delay, 3 to 2 to 1, rather than all at once.
    runTick(due + HexCreatureStomachManager::DIGESTION_DELAY);
    EXPECT_EQ(stackOf(apples), 1);
}

TEST_F(HexCreatureConditionTest, BlockIconsComeAndGoWithTheItemsAndAreRebuiltAfterLoading) {
    HexCreature* c = addBeing(807, {{C::MAX_HEALTH, 100}, {C::MAX_WHITE_MANA, 100}});
    const uint64_t inventory = inventoryOf(c);
    HexItem* charm = make("leather_helmet");
    // Two blocked statistics on one item give two icons, health before white mana.
    charm->setProperty(HexItem::BLOCKED_HEALTH, 3);
    charm->setProperty(HexItem::BLOCKED_WHITE_MANA, 2);
    HexItem* plain = make("leather_boots"); // weight only: no icon
    drain();
    mover->addItemToContainer(charm->getId(), inventory, 2);
    mover->addItemToContainer(plain->getId(), inventory, 3);
    drain();
    HexBlockedStatIconManager* iconsManager = world.getBlockedStatIconManager();
    const std::vector<uint64_t> icons = iconsManager->getItemIcons(807, charm->getId());
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_TRUE(iconsManager->getItemIcons(807, plain->getId()).empty());
    HexStatusEffectDescriptionManager* texts = world.getStatusEffectDescriptionManager();
    // The text is that of a delta on the blocked statistic, although the effect that carries it is
    // a plain icon.
    EXPECT_EQ(texts->getDescription(icons[0]),
              texts->generateDescription(effect(C::STAT_DELTA, C::BLOCKED_HEALTH, 3)));
    EXPECT_EQ(texts->getDescription(icons[1]),
              texts->generateDescription(effect(C::STAT_DELTA, C::BLOCKED_WHITE_MANA, 2)));
    EXPECT_EQ(c->getEffects().at(icons[0]).type, C::STAT_ICON);
    EXPECT_EQ(c->getEffects().at(icons[0]).iconId, static_cast<uint64_t>(charm->getProperty(HexItem::GRAPHICS)));
    // The 3 comes from the item itself. The icon must not add to it, or the block would be counted
    // twice.
    EXPECT_EQ(c->getProperty(C::BLOCKED_HEALTH, EFFECTIVE), 3) << "the statistics count the block";

    mover->moveItem(charm->getId(), 1, ground, 0);
    drain();
    EXPECT_TRUE(iconsManager->getItemIcons(807, charm->getId()).empty());
    EXPECT_TRUE(c->getEffects().empty());
    EXPECT_EQ(c->getProperty(C::BLOCKED_HEALTH, EFFECTIVE), 0);

    // While a world loads, creations and inventory changes wait for completion.
    EventHandler::addEvent(E::makeWorldLoadingStartEvent());
    drain();
    HexItem* second = make("leather_helmet");
    second->setProperty(HexItem::BLOCKED_HEALTH, 4);
    drain();
    mover->addItemToContainer(second->getId(), inventory, 4);
    drain();
    // The helmet is already in slot 4, but neither its icon nor its block shows until loading is
    // complete.
    EXPECT_TRUE(iconsManager->getItemIcons(807, second->getId()).empty());
    EXPECT_EQ(c->getProperty(C::BLOCKED_HEALTH, EFFECTIVE), 0);
    EventHandler::addEvent(E::makeWorldLoadingCompleteEvent());
    drain();
    EXPECT_EQ(iconsManager->getItemIcons(807, second->getId()).size(), 1u);
    // Loading completion also hands out the dice-level bonuses; count the icons alone.
    const auto iconCount = std::count_if(c->getEffects().begin(), c->getEffects().end(),
                                         [](const auto& entry) { return entry.second.type == C::STAT_ICON; });
    // The creature's own effects are counted as well, because a duplicate icon could remain there
    // without being in the manager's list.
    EXPECT_EQ(iconCount, 1) << "one icon per block, none twice";
    EXPECT_EQ(c->getProperty(C::BLOCKED_HEALTH, EFFECTIVE), 4);
}

} // namespace
