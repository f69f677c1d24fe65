/*
 * Rebuilds a creature's effective numbers from the start on each trigger instead of adjusting
 * them, so an effect or item that is gone leaves no remainder in them. The handlers lead to
 * recalculateCreatureStats, which sums base values and carried items into one array, copies the
 * derivable ones over the stored effective values and runs the stat effects on the outcome through
 * applyPass, one property class at a time. Maxima and full times go first because regeneration
 * rates are computed from them; effects on the rates themselves come later. The tables in the
 * unnamed namespace decide which properties take part and in which pass.
 */
#include "creatures/HexCreatureStatManager.h"

#include "HexWorld.h"
#include "creatures/HexActiveWeaponManager.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "random/HexDiceRoll.h"
#include "random/HexDiceRollManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <string>

namespace {

using P = HexCreature::Property;
constexpr auto BASE = HexCreature::BASE_PROPERTIES;
constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

// The index into this array is shared with the saved values in recalculateCreatureStats, which is
// sized from it.
constexpr P current_properties[] = {P::CURRENT_HEALTH,     P::CURRENT_STAMINA,     P::CURRENT_BLUE_MANA,
                                    P::CURRENT_RED_MANA,   P::CURRENT_BROWN_MANA,  P::CURRENT_WHITE_MANA,
                                    P::CURRENT_BLACK_MANA, P::CURRENT_NUTRITION};

// Properties whose effective value belongs to the effective array and is
// never copied from the base array.
constexpr P non_updatable_properties[] = {
    P::ALIVE,           P::ORIENTATION,        P::MOVE_STATE,        P::BRAIN,
    P::LEVEL,           P::EXPERIENCE,         P::INVENTORY_ID,      P::CURRENT_HEALTH,
    P::CURRENT_STAMINA, P::CURRENT_BLUE_MANA,  P::CURRENT_RED_MANA,  P::CURRENT_BROWN_MANA,
    P::CURRENT_WHITE_MANA, P::CURRENT_BLACK_MANA, P::CURRENT_NUTRITION, P::HEALTH_TICK,
    P::STAMINA_TICK,    P::BLUE_MANA_TICK,     P::RED_MANA_TICK,     P::BROWN_MANA_TICK,
    P::WHITE_MANA_TICK, P::BLACK_MANA_TICK,    P::NUTRITION_TICK,    P::HEALTH_REGEN,
    P::STAMINA_REGEN,   P::BLUE_MANA_REGEN,    P::RED_MANA_REGEN,    P::BROWN_MANA_REGEN,
    P::WHITE_MANA_REGEN, P::BLACK_MANA_REGEN};

// The groups whose maximum and full time derive a regeneration rate.
const HexCreature::TickingProperties* const regen_groups[] = {
    &HexCreature::health_properties,     &HexCreature::stamina_properties,     &HexCreature::mana_properties,
    &HexCreature::red_mana_properties,   &HexCreature::brown_mana_properties,  &HexCreature::white_mana_properties,
    &HexCreature::black_mana_properties};
// Used to classify properties. Nutrition has a maximum, full time and blocked value like the
// others, but it is absent from regen_groups, so no rate is calculated for it.
const HexCreature::TickingProperties* const all_groups[] = {
    &HexCreature::health_properties,     &HexCreature::stamina_properties,     &HexCreature::mana_properties,
    &HexCreature::red_mana_properties,   &HexCreature::brown_mana_properties,  &HexCreature::white_mana_properties,
    &HexCreature::black_mana_properties, &HexCreature::nutrition_properties};

// Item blocks and the creature properties they add to, in the same order.
constexpr HexItem::Property item_blocks[] = {HexItem::BLOCKED_BLUE_MANA, HexItem::BLOCKED_RED_MANA,
                                             HexItem::BLOCKED_BROWN_MANA, HexItem::BLOCKED_WHITE_MANA,
                                             HexItem::BLOCKED_BLACK_MANA};
// Paired by index with item_blocks: an entry added to or moved in one array needs the same change
// in the other, or a block lands on the wrong mana.
constexpr P creature_blocks[] = {P::BLOCKED_BLUE_MANA, P::BLOCKED_RED_MANA, P::BLOCKED_BROWN_MANA,
                                 P::BLOCKED_WHITE_MANA, P::BLOCKED_BLACK_MANA};

// The class of a property decides in which pass its effects are applied and in which round its new
// value is written.
enum PropertyClass { MAX_CLASS, FULL_CLASS, BLOCKED_CLASS, OTHER_CLASS };

// The first matching group wins. Whatever is no maximum, full time or blocked value, the
// regeneration rates included, ends in OTHER_CLASS.
PropertyClass classOf(uint32_t property) {
    for (const HexCreature::TickingProperties* group : all_groups) {
        if (property == group->max) return MAX_CLASS;
        if (property == group->fullTime) return FULL_CLASS;
        if (property == group->blocked) return BLOCKED_CLASS;
    }
    return OTHER_CLASS;
}

// Which class each property belongs to and whether it is copied from the
// base array, fixed once.
struct PropertyTables {
    std::array<PropertyClass, HexCreature::NUM_PROPERTIES> classes{};
    // False means that the base value is not copied. The regeneration rates are false here and are
    // still written, since recalculateCreatureStats calculates them itself.
    std::array<bool, HexCreature::NUM_PROPERTIES> updatable{};
    PropertyTables() {
        for (uint32_t p = 0; p < HexCreature::NUM_PROPERTIES; ++p) {
            classes[p] = classOf(p);
            updatable[p] = std::find(std::begin(non_updatable_properties), std::end(non_updatable_properties),
                                     static_cast<P>(p)) == std::end(non_updatable_properties);
        }
    }
};

// Built on the first call and shared from then on, so the searches through the property lists run
// once and not per recalculation.
const PropertyTables& tables() {
    static const PropertyTables instance;
    return instance;
}

// Sums are formed in 64 bits and cut here, so 2147483647 plus 1 stays 2147483647 instead of
// overflowing.
int32_t clamp32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Sign-extends: -1 becomes 18446744073709551615, whereas typeOf below turns a type of -1 into
// 4294967295. The two are not interchangeable for negative values.
uint64_t idOf(int32_t value) { return static_cast<uint64_t>(static_cast<int64_t>(value)); }

uint64_t typeOf(const HexItem* item) {
    return static_cast<uint64_t>(static_cast<uint32_t>(item->getProperty(HexItem::TYPE)));
}

// The expected value of the roll registered under the id; 0 when none is.
int32_t expectedRoll(const HexDiceRollManager* rolls, uint64_t rollId) {
    const HexDiceRoll* roll = rolls != nullptr ? rolls->getRoll(rollId) : nullptr;
    return roll != nullptr ? roll->expectedValue() : 0;
}

using Values = HexCreature::Properties;

// Applies the effects of one property class in source-id order; the
// inverse percentages of the pass are summed and applied at its end.
void applyPass(PropertyClass pass, const std::map<uint64_t, HexCreature::StatEffect>& effects, const Values& base,
               Values& result) {
    std::map<uint32_t, int64_t> inverseSums;
    for (const auto& [sourceId, effect] : effects) {
        const uint32_t p = effect.property;
        // The range check has to stand before the table lookup, because the property number comes
        // from the effect and indexes the arrays directly.
        if (p >= HexCreature::NUM_PROPERTIES || tables().classes[p] != pass) continue;
        switch (effect.type) {
        case HexCreature::STAT_DELTA: result[p] = clamp32(static_cast<int64_t>(result[p]) + effect.value); break;
        // An override discards what lower source ids did in this pass, while higher ones build on
        // it. With base 100, a delta of 20, an override of 50 and then 10 percent give 120, 50 and
        // 60.
        case HexCreature::STAT_OVERRIDE: result[p] = effect.value; break;
        case HexCreature::STAT_PERCENT:
            // Percentages refer to the creature's own base value.
            result[p] = clamp32(result[p] + static_cast<int64_t>(base[p]) * effect.value / 100);
            break;
        // Only collected here, in 64 bits, so inverse percentages on one property add up before
        // dividing and their source order does not matter.
        case HexCreature::STAT_INVERSE_PERCENT: inverseSums[p] += effect.value; break;
        default: break; // icons and dice bonuses change no number
        }
    }
    for (const auto& [p, sum] : inverseSums) {
        const double divisor = 1.0 + 0.01 * static_cast<double>(sum);
        // A sum of -100 or less would divide by zero or flip the sign: no change.
        if (divisor <= 0.0) continue;
        // Base 200 with inverse percentages 60 and 40 gives divisor 2 and a scaled value of 100. A
        // sum of -50 gives divisor 0.5 and 400.
        const double scaled = std::trunc(static_cast<double>(base[p]) / divisor);
        // Adds the difference from the base and not the scaled value, so the other effects
        // survive: a result of 230 on base 200, scaled to 100, becomes 130.
        result[p] = clamp32(static_cast<int64_t>(result[p]) + static_cast<int64_t>(scaled) - base[p]);
    }
}

} // namespace

// The callbacks capture this, so their subscriptions are owned by the manager and must not outlive
// it.
HexCreatureStatManager::HexCreatureStatManager(HexWorld* world) : world(world) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_CREATED_EVENT, [this](HexEvent* event) { processCreatureCreatedEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::INVENTORY_UPDATE_EVENT, [this](HexEvent* event) { processInventoryUpdateEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::STAT_EFFECT_UPDATE_EVENT, [this](HexEvent* event) { processStatEffectUpdateEvent(event); },
        subscriptionLabel()));
    // Only base values: the manager's own effective writes must not come back.
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint32_t>(
        HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, HexEvent::CREATURE_PROPERTY_TYPE_TYPE, BASE,
        [this](HexEvent* event) { processPropertyUpdateEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::WORLD_LOADING_START_EVENT, [this](HexEvent* event) { processWorldLoadingStartEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::WORLD_LOADING_COMPLETE_EVENT,
        [this](HexEvent* event) { processWorldLoadingCompleteEvent(event); }, subscriptionLabel()));
}

HexCreatureStatManager::~HexCreatureStatManager() = default;

void HexCreatureStatManager::removeOldItemAbilities(uint64_t creatureId, uint64_t itemId) {
    if (itemId == 0) {
        return;
    }
    HexCreature* creature = world->getCreature(creatureId);
    if (creature == HexCreature::getInvalidCreature()) {
        return; // the shared placeholder never changes
    }
    // Takes each ability without asking whether another carried item grants it too. The
    // recalculation that processInventoryUpdateEvent runs next gives such an ability back to a
    // living creature, so the removal has to come first.
    for (uint64_t abilityId : world->getItem(itemId)->getAbilities()) {
        creature->removeAbility(abilityId);
    }
}

void HexCreatureStatManager::recalculateCreatureStats(uint64_t creatureId) {
    HexCreature* creature = world->getCreature(creatureId);
    if (creature->getProperty(P::ALIVE, EFFECTIVE) == 0 || creature == HexCreature::getInvalidCreature()) {
        return;
    }
    // The base stays untouched and work is a copy that takes the item values. Percentage effects
    // are given the base, so a percentage on blocked stamina, for example, does not grow with the
    // weight carried.
    const Values& base = creature->getAllProperties(BASE);
    Values work = base;
    // Read before the first write, so that the last step can hand back the current values as they
    // stood at the start.
    std::array<int32_t, std::size(current_properties)> saved{};
    for (std::size_t i = 0; i < std::size(current_properties); ++i) {
        saved[i] = creature->getProperty(current_properties[i], EFFECTIVE);
    }

    // Stays -1 when no hand slot yields a weapon. The attack values then remain those of the base
    // array.
    work[P::ACTIVE_WEAPON_SLOT] = -1;
    const HexContainer* inventory =
        world->getContainerManager()->getContainer(idOf(creature->getProperty(P::INVENTORY_ID, EFFECTIVE)));
    const HexActiveWeaponManager* weapons = world->getActiveWeaponManager();
    // -1 means that no slot was requested, and a world without a weapon manager counts the same.
    const int32_t requested = weapons != nullptr ? weapons->getActiveWeaponRequestSlot(creatureId) : -1;
    const HexDiceRollManager* rolls = world->getDiceRollManager();
    const HexItemLibrary* items = HexItemLibrary::getInstance();
    // Starting at 0 with a strict comparison means that a weapon with an expected roll of 0 is not
    // picked by itself, and that a tie keeps the lower slot: 5, 7 and 7 on slots 0 to 2 choose
    // slot 1.
    int32_t bestAttack = 0;
    uint64_t weaponType = 0;
    int32_t bestDefence = 0;
    std::vector<uint64_t> itemAbilities;

    for (int32_t slot = 0; slot < inventory->getNumSlots(); ++slot) {
        const uint64_t itemId = inventory->getItemOnSlot(slot);
        if (itemId == 0) continue;
        const HexItem* item = world->getItem(itemId);
        // Carried weight counts against stamina.
        work[P::BLOCKED_HEALTH] = clamp32(static_cast<int64_t>(work[P::BLOCKED_HEALTH]) +
                                          item->getProperty(HexItem::BLOCKED_HEALTH));
        work[P::BLOCKED_STAMINA] =
            clamp32(static_cast<int64_t>(work[P::BLOCKED_STAMINA]) + item->getProperty(HexItem::WEIGHT) +
                    item->getProperty(HexItem::BLOCKED_STAMINA));
        for (std::size_t colour = 0; colour < std::size(item_blocks); ++colour) {
            work[creature_blocks[colour]] = clamp32(static_cast<int64_t>(work[creature_blocks[colour]]) +
                                                    item->getProperty(item_blocks[colour]));
        }
        if (inventory->getSlotType(slot) == HexContainer::HAND_SLOT && item->getProperty(HexItem::ATTACK_TYPE) != 0) {
            const int32_t expected = expectedRoll(rolls, items->getItemAttackRollId(typeOf(item)));
            // A requested slot wins whatever its expected roll. If it is no hand slot or holds
            // nothing with an attack type, no weapon is chosen, even when another hand holds one.
            if ((requested == -1 && expected > bestAttack) || (requested != -1 && slot == requested)) {
                work[P::ATTACK_TYPE] = item->getProperty(HexItem::ATTACK_TYPE);
                work[P::ATTACK_DICE_TYPE] = item->getProperty(HexItem::DICE_TYPE);
                work[P::ATTACK_RANGE] = item->getProperty(HexItem::ATTACK_RANGE);
                work[P::ATTACK_PROJECTILE_DELAY] = item->getProperty(HexItem::ATTACK_PROJECTILE_DELAY);
                work[P::ATTACK_EFFECT_ID] = item->getProperty(HexItem::EFFECT);
                work[P::ATTACK_HIT_EFFECT_ID] = item->getProperty(HexItem::HIT_EFFECT);
                work[P::ACTIVE_WEAPON_SLOT] = slot;
                weaponType = typeOf(item);
                bestAttack = expected;
            }
        }
        // Unlike weapons, items on any slot compete here, and the winner supplies only the defence
        // effect. The defence roll id is taken from the creature's type further down.
        const int32_t defence = expectedRoll(rolls, items->getItemDefenseRollId(typeOf(item)));
        if (defence > bestDefence && item->getProperty(HexItem::DEFENSE_EFFECT) != 0) {
            work[P::DEFENSE_EFFECT_ID] = item->getProperty(HexItem::DEFENSE_EFFECT);
            bestDefence = defence;
        }
        // Collected without duplicates, since several items may carry the same ability.
        for (uint64_t abilityId : item->getAbilities()) {
            if (std::find(itemAbilities.begin(), itemAbilities.end(), abilityId) == itemAbilities.end()) {
                itemAbilities.push_back(abilityId);
            }
        }
    }

    const HexCreatureLibrary* creatures = HexCreatureLibrary::getInstance();
    const uint64_t creatureType = idOf(creature->getProperty(P::TYPE, EFFECTIVE));
    // Without a chosen weapon the creature fights with the attack roll of its own type.
    const uint64_t rollId =
        weaponType != 0 ? items->getItemAttackRollId(weaponType) : creatures->getCreatureAttackRollId(creatureType);
    if (HexDiceRollManager* rollManager = world->getDiceRollManager()) {
        rollManager->setCreatureRoll(creatureId, rollId);
    }
    work[P::ATTACK_ID] = static_cast<int32_t>(rollId);
    work[P::DEFENSE_ID] = static_cast<int32_t>(creatures->getCreatureDefenseRollId(creatureType));

    const Values& stored = creature->getAllProperties(EFFECTIVE);
    // Starts from the stored effective values, so properties outside the copied set, such as
    // experience or the current values, keep what they have.
    Values result = stored;
    for (uint32_t p = 0; p < HexCreature::NUM_PROPERTIES; ++p) {
        if (tables().updatable[p]) result[p] = work[p];
    }

    const std::map<uint64_t, HexCreature::StatEffect>& effects = creature->getEffects();
    applyPass(MAX_CLASS, effects, base, result);
    applyPass(FULL_CLASS, effects, base, result);
    // Has to follow the two passes above and precede the OTHER_CLASS pass. The rates start fresh
    // from the changed maximum and full time, so a delta on a rate is applied once per
    // recalculation and does not pile up.
    for (const HexCreature::TickingProperties* group : regen_groups) {
        result[group->regen] = HexCreature::calculateRegen(result[group->max], result[group->fullTime]);
    }
    applyPass(BLOCKED_CLASS, effects, base, result);
    applyPass(OTHER_CLASS, effects, base, result);

    for (PropertyClass pass : {MAX_CLASS, FULL_CLASS, BLOCKED_CLASS, OTHER_CLASS}) {
        for (uint32_t p = 0; p < HexCreature::NUM_PROPERTIES; ++p) {
            const auto property = static_cast<P>(p);
            if (tables().classes[p] != pass) continue;
            // An effect may have changed other properties in result as well, such as ALIVE. They
            // are neither copied nor rates, so that change is dropped here.
            if (!tables().updatable[p] && !HexCreature::isRegenValueProperty(property)) continue;
            // Compares with the array as it is now, not as it was at the start, so a value that an
            // earlier write of this loop already brought about is not written again.
            if (result[p] != creature->getAllProperties(EFFECTIVE)[p]) {
                creature->setProperty(property, result[p], EFFECTIVE);
            }
        }
    }

    // With maximum 100 and 30 blocked the capacity is 70: a saved 80 is passed to setProperty
    // again, a saved 60 is left alone. A negative saved value is compared as 0. The value passed
    // is the saved one, without a cut to the capacity here.
    for (std::size_t i = 0; i < std::size(current_properties); ++i) {
        const HexCreature::TickingProperties& group = HexCreature::getTickingProperties(current_properties[i]);
        if (static_cast<int64_t>(result[group.max]) - result[group.blocked] < std::max(saved[i], 0)) {
            creature->setProperty(current_properties[i], saved[i], EFFECTIVE);
        }
    }

    // Abilities the creature already has are skipped, so repeated recalculations do not add them
    // twice.
    for (uint64_t abilityId : itemAbilities) {
        if (!creature->isAbility(abilityId)) {
            creature->addAbility(abilityId);
        }
    }
}

void HexCreatureStatManager::processCreatureCreatedEvent(HexEvent* event) {
    if (!loading) recalculateCreatureStats(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
}

void HexCreatureStatManager::processInventoryUpdateEvent(HexEvent* event) {
    if (loading) {
        return;
    }
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    removeOldItemAbilities(creatureId, event->getValue<uint64_t>(HexEvent::OLD_ITEM_ID));
    recalculateCreatureStats(creatureId);
}

void HexCreatureStatManager::processStatEffectUpdateEvent(HexEvent* event) {
    if (!loading) recalculateCreatureStats(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
}

// Arrives only for base values because of the filter in the constructor. Without it the writes of
// recalculateCreatureStats would trigger the next recalculation.
void HexCreatureStatManager::processPropertyUpdateEvent(HexEvent* event) {
    if (!loading) recalculateCreatureStats(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
}

void HexCreatureStatManager::processWorldLoadingStartEvent(HexEvent*) { loading = true; }

void HexCreatureStatManager::processWorldLoadingCompleteEvent(HexEvent*) {
    // Lowered before the loop, so an update event handled while the creatures are being
    // recalculated is no longer ignored.
    loading = false;
    for (const auto& entry : world->getAllCreatures()) {
        recalculateCreatureStats(entry.first);
    }
}
