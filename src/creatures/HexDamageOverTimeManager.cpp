/*
 * Deals repeated damage to creatures, with one instance and one pending tick subscription per
 * effect. applyEffect and restoreEffect fill an instance and pass it to startEffect, which settles
 * it against a running effect of the same type, shows its icon and records it. From then on
 * scheduleNext and processTick alternate, each step requesting damage, shrinking the amount and
 * booking the next, until endEffect removes the instance. The effects map, the id list per
 * creature and the index by creature and type describe the same set, so startEffect and endEffect
 * must keep them in step.
 */
#include "creatures/HexDamageOverTimeManager.h"

#include "HexIdMaker.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "creatures/HexCreature.h"
#include "creatures/HexStatusEffectDescriptionManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "graphics/SpriteManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

uint32_t now() { return TickHandler::getInstance()->getTick(); }

// Later of two ticks, compared as plain unsigned numbers.
uint32_t notBefore(uint32_t earliest, uint32_t tick) { return std::max(earliest, tick); }

} // namespace

// Only destruction is listened for. A creature that dies but still exists keeps its effects until
// the next step finds it not living or the end tick comes.
HexDamageOverTimeManager::HexDamageOverTimeManager(HexWorld* world) : world(world) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_DESTROYED_EVENT, [this](HexEvent* event) { processCreatureDestroyedEvent(event); },
        subscriptionLabel()));
}

// Dropping the instances releases their pending steps without further events.
HexDamageOverTimeManager::~HexDamageOverTimeManager() = default;

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. Not-a-number gives 0, which
// processTick treats as the end of the effect.
int32_t HexDamageOverTimeManager::roundDamage(double amount) {
    if (std::isnan(amount)) {
        return 0;
    }
    // The largest double below one half: 0.5 rounds up, anything less down.
    const double rounded = std::trunc(amount + std::copysign(0.49999999999999994, amount));
    // An amount grown without bound by a negative decay stays a 32-bit number.
    if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(rounded);
}

double HexDamageOverTimeManager::applyDecay(DecayType decayType, double decayValue, double amount) {
    double decayed = amount;
    switch (decayType) {
    case LINEAR:
        decayed = amount - decayValue;
        break;
    case PERCENT:
        // A decay of 25 percent turns 8 into 75 * 0.08 = 6.
        decayed = (100.0 - decayValue) * (0.01 * amount);
        break;
    default:
        return amount;
    }
    // A linear decay of 3 on an amount of 2 gives 0 and not -1. Other decay types return above
    // with the amount unchanged.
    return decayed > 0 ? decayed : 0.0;
}

// Plays the coming steps through without changing the instance, so the icon can show when the
// damage really runs out. Damage 10 with linear decay 4, interval 100, next tick 100 and end tick
// 1000 goes 10, 6, 2, 0 and returns 400, the step at which processTick would find nothing left.
uint32_t HexDamageOverTimeManager::getExpectedEndTick(const DamageOverTimeInstance& instance) {
    if (instance.tick_interval == 0 || instance.end_tick < instance.next_tick) {
        return instance.end_tick;
    }
    if (instance.decay_type != LINEAR && instance.decay_type != PERCENT) {
        return roundDamage(instance.damage_per_tick) <= 0 ? instance.next_tick : instance.end_tick;
    }
    const double percentFactor = (100.0 - instance.decay_value) * 0.01;
    uint32_t tick = instance.next_tick;
    double amount = instance.damage_per_tick;
    for (;;) {
        if (roundDamage(amount) <= 0) {
            return tick;
        }
        double decayed = instance.decay_type == PERCENT ? percentFactor * amount : amount - instance.decay_value;
        decayed = decayed > 0 ? decayed : 0.0;
        // A decay of zero or less would keep the loop going step by step up to the end tick, so
        // the answer is given at once.
        if (decayed >= amount) {
            return instance.end_tick; // the amount no longer shrinks
        }
        const uint32_t following = tick + instance.tick_interval;
        // The first comparison catches the wrap of the 32-bit tick, which would otherwise look
        // like an early step and prolong the loop.
        if (following < tick || following > instance.end_tick) {
            return instance.end_tick;
        }
        tick = following;
        amount = decayed;
    }
}

// Returns nullptr unless both flags are exactly 1, so callers need a single check for unknown and
// dead creatures.
HexCreature* HexDamageOverTimeManager::livingCreature(uint64_t creatureId) const {
    HexCreature* creature = world->getCreature(creatureId);
    const bool living = creature->getProperty(HexCreature::VALID, EFFECTIVE) == 1 &&
                        creature->getProperty(HexCreature::ALIVE, EFFECTIVE) == 1;
    return living ? creature : nullptr;
}

// Returns 0 only when the creature is not living. An id does not prove that the effect runs: it is
// also returned for a duration of 0 and when startEffect prefers a stronger effect of the same
// type.
uint64_t HexDamageOverTimeManager::applyEffect(uint64_t creature, uint64_t source, HexCombatHandler::DiceType dice,
                                               double damage, uint32_t tickInterval, uint32_t duration,
                                               DecayType decayType, double decayValue,
                                               const std::string& statusIcon, const std::string& statusDescription,
                                               const std::string& type, bool causesBlood, uint64_t visualEffect) {
    if (livingCreature(creature) == nullptr) {
        return 0;
    }
    const uint64_t id = HexIdMaker::getInstance()->getUniqueId();
    if (duration == 0) {
        // Over before its first step: it neither shows nor displaces anything.
        return id;
    }
    const uint32_t start = now();
    DamageOverTimeInstance instance;
    instance.creature_id = creature;
    instance.source_id = source;
    instance.dice_type = dice;
    instance.damage_per_tick = damage;
    instance.decay_type = decayType;
    instance.decay_value = decayValue;
    instance.tick_interval = tickInterval;
    // The first damage falls one interval after the start, not on the start tick.
    instance.next_tick = start + tickInterval;
    instance.start_tick = start;
    instance.end_tick = start + duration;
    instance.status_icon_name = statusIcon;
    instance.status_description = statusDescription;
    instance.type = type;
    instance.causes_blood = causesBlood;
    instance.visual_effect = visualEffect;
    startEffect(id, std::move(instance));
    return id;
}

// Takes absolute ticks where applyEffect takes spans, and keeps the given id. The instance still
// passes through startEffect, so it is dropped for a creature that is not living and competes with
// a running effect of its type.
void HexDamageOverTimeManager::restoreEffect(uint64_t id, uint64_t creature, uint64_t source,
                                             HexCombatHandler::DiceType dice, double damage, uint32_t tickInterval,
                                             uint32_t nextTick, uint32_t startTick, uint32_t endTick,
                                             DecayType decayType, double decayValue, const std::string& statusIcon,
                                             const std::string& statusDescription, const std::string& type,
                                             bool causesBlood, uint64_t visualEffect) {
    DamageOverTimeInstance instance;
    instance.creature_id = creature;
    instance.source_id = source;
    instance.dice_type = dice;
    instance.damage_per_tick = damage;
    instance.decay_type = decayType;
    instance.decay_value = decayValue;
    instance.tick_interval = tickInterval;
    instance.next_tick = nextTick;
    instance.start_tick = startTick != 0 ? startTick : now();
    instance.end_tick = endTick;
    instance.status_icon_name = statusIcon;
    instance.status_description = statusDescription;
    instance.type = type;
    instance.causes_blood = causesBlood;
    instance.visual_effect = visualEffect;
    startEffect(id, std::move(instance));
}

// Effects without a type are not entered in this index and cannot be found here.
bool HexDamageOverTimeManager::hasEffect(uint64_t creature, const std::string& type) const {
    return named_effects.count({creature, type}) != 0;
}

void HexDamageOverTimeManager::startEffect(uint64_t id, DamageOverTimeInstance instance) {
    HexCreature* creature = livingCreature(instance.creature_id);
    if (creature == nullptr) {
        return;
    }
    if (!instance.type.empty()) {
        auto named = named_effects.find({instance.creature_id, instance.type});
        if (named != named_effects.end()) {
            const uint64_t old = named->second;
            auto running = effects.find(old);
            // Compares with the running effect's present, already decayed damage. One that began
            // at 5 and has sunk to 3 gives way to a new one of 4, and equal damage also lets the
            // new one in.
            if (running != effects.end() && instance.damage_per_tick < running->second.damage_per_tick) {
                return; // the stronger one runs on
            }
            endEffect(old);
        }
    }
    if (!instance.status_icon_name.empty()) {
        instance.status_icon_id = SpriteManager::getInstance()->getImageId(instance.status_icon_name);
        HexCreature::StatEffect icon;
        icon.type = HexCreature::STAT_ICON;
        icon.property = HexCreature::VALID;
        icon.value = 0;
        icon.iconId = instance.status_icon_id;
        icon.startTick = instance.start_tick;
        icon.endTick = getExpectedEndTick(instance);
        // The icon is filed under the effect's own id, by which endEffect removes it. It changes
        // no statistic, since the stat manager passes over icons.
        creature->addStatEffect(id, icon);
        if (!instance.status_description.empty()) {
            if (HexStatusEffectDescriptionManager* texts = world->getStatusEffectDescriptionManager()) {
                texts->addDescription(id, instance.status_description);
            }
        }
    }
    creature_effects[instance.creature_id].push_back(id);
    // Copied because the instance is moved into the map before the name is entered.
    const uint64_t creatureId = instance.creature_id;
    const std::string type = instance.type;
    effects.emplace(id, std::move(instance));
    if (!type.empty()) {
        named_effects[{creatureId, type}] = id;
    }
    scheduleNext(id);
}

void HexDamageOverTimeManager::scheduleNext(uint64_t id) {
    auto found = effects.find(id);
    if (found == effects.end()) {
        return;
    }
    DamageOverTimeInstance& instance = found->second;
    // A step is booked for the next tick at the earliest, so a restored effect whose tick has
    // already passed still gets its turn.
    const uint32_t earliest = now() + 1;
    std::unique_ptr<EventSubscription> step;
    // An interval of 0 deals no damage and only waits for the end. A step on the end tick itself
    // still counts: interval 100 from tick 1000 with end 1200 hits at 1100 and 1200, and the
    // effect ends at 1201.
    if (instance.tick_interval != 0 && instance.end_tick >= instance.next_tick) {
        step = EventHandler::subscribeToTickEvent(
            notBefore(earliest, instance.next_tick), [this, id](HexEvent*) { processTick(id); }, subscriptionLabel());
    } else {
        step = EventHandler::subscribeToTickEvent(
            notBefore(earliest, instance.end_tick), [this, id](HexEvent*) { endEffect(id); }, subscriptionLabel());
    }
    instance.subscription = std::move(step);
}

void HexDamageOverTimeManager::processTick(uint64_t id) {
    auto found = effects.find(id);
    if (found == effects.end()) {
        return;
    }
    DamageOverTimeInstance& instance = found->second;
    HexCreature* creature = livingCreature(instance.creature_id);
    if (creature == nullptr) {
        endEffect(id);
        return;
    }
    const int32_t amount = roundDamage(instance.damage_per_tick);
    // A decayed amount that rounds to 0 ends the effect before its end tick.
    if (amount <= 0) {
        endEffect(id);
        return;
    }
    EventHandler::addEvent(HexEvent::makeDirectDamageRequestEvent(instance.source_id, instance.creature_id, amount,
                                                                  instance.dice_type,
                                                                  HexCombatHandler::ABILITY_ATTACK_SOURCE,
                                                                  instance.causes_blood));
    if (instance.visual_effect != 0) {
        EventHandler::addEvent(
            HexEvent::makeTriggerEffectEvent(creature->getPos(), instance.creature_id, instance.visual_effect));
    }
    // Decay follows the request, so the first step deals the full damage.
    instance.damage_per_tick = applyDecay(instance.decay_type, instance.decay_value, instance.damage_per_tick);
    // Counts from the present tick, so a late step shifts the later ones instead of catching up:
    // due at 500 but run at 730 with interval 100, it is followed by 830.
    instance.next_tick = now() + instance.tick_interval;
    scheduleNext(id);
}

void HexDamageOverTimeManager::endEffect(uint64_t id, bool touchCreature) {
    auto found = effects.find(id);
    if (found == effects.end()) {
        return;
    }
    const DamageOverTimeInstance& instance = found->second;
    if (touchCreature) {
        HexCreature* creature = world->getCreature(instance.creature_id);
        if (creature->getProperty(HexCreature::VALID, EFFECTIVE) == 1) {
            creature->removeStatEffect(id);
        }
    }
    if (HexStatusEffectDescriptionManager* texts = world->getStatusEffectDescriptionManager()) {
        texts->removeDescription(id);
    }
    if (!instance.type.empty()) {
        auto named = named_effects.find({instance.creature_id, instance.type});
        // The name may belong to another effect by now, and only the entry that still points to
        // this id may go.
        if (named != named_effects.end() && named->second == id) {
            named_effects.erase(named);
        }
    }
    auto listed = creature_effects.find(instance.creature_id);
    if (listed != creature_effects.end()) {
        std::vector<uint64_t>& ids = listed->second;
        ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
        if (ids.empty()) {
            creature_effects.erase(listed);
        }
    }
    // Erasing drops the pending step, which may be the one running now; the
    // bus keeps a running callable alive until its call returns.
    effects.erase(found);
}

void HexDamageOverTimeManager::processCreatureDestroyedEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    auto listed = creature_effects.find(creatureId);
    if (listed == creature_effects.end()) {
        return;
    }
    // A copy is needed, because endEffect removes ids from the list and erases the list itself
    // once it is empty.
    const std::vector<uint64_t> ids = listed->second;
    for (uint64_t id : ids) {
        // The creature is leaving the world: its effects go with it.
        endEffect(id, false);
    }
}
