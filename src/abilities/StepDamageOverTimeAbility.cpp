/*
 * Burns creatures that share a tile with the item carrying this ability. Control comes in through
 * nested event subscriptions: the ability's own announcement names the item, the item's placing
 * and removal start and end the watch on one tile, and the watch tracks the creatures on it.
 * Arrival and placement lead to burn, which requests the step damage and starts the timed effect,
 * while later damage to a tracked creature goes straight to applyEffect. Each handler captures
 * this, so the subscription handles held in the members must not outlive the object.
 */
#include "abilities/StepDamageOverTimeAbility.h"

#include "HexWorld.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreature.h"
#include "creatures/HexDamageOverTimeManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItem.h"
#include "items/HexItemCreatorManager.h"
#include "terrain/HexTerrain.h"

#include <stdexcept>

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

} // namespace

// Looked up again for each burn and each renewal instead of being stored, so a creator recorded
// after the item was announced is still credited.
uint64_t StepDamageOverTimeAbility::getSource() const {
    const HexItemCreatorManager* creators = getWorld()->getItemCreatorManager();
    return creators != nullptr ? creators->getCreator(itemId) : 0;
}

// The match is by creature and effect type, not by item: an instance of the same type started by
// another hazard counts here too. A world without a manager answers false.
bool StepDamageOverTimeAbility::hasEffect(uint64_t creatureId) const {
    const HexDamageOverTimeManager* manager = getWorld()->getDamageOverTimeManager();
    return manager != nullptr && manager->hasEffect(creatureId, damageOverTime.type);
}

StepDamageOverTimeAbility::StepDamageOverTimeAbility(HexWorld* world, uint64_t typeId, TargetType targetType,
                                                     DelayGroup delayGroup, uint64_t iconId, uint64_t instanceId,
                                                     int32_t stepDamage, double damagePerTick,
                                                     const DamageOverTimeProperties& damageOverTime)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), stepDamage(stepDamage),
      damagePerTick(damagePerTick), damageOverTime(damageOverTime) {
    // Filtered on this ability's own id, so announcements for other abilities do not arrive here.
    // Until this event comes, itemId is 0 and no tile is watched.
    itemAddSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ABILITY_ITEM_ADD_EVENT, HexEvent::ABILITY_ID, getId(),
        [this](HexEvent* event) { processAbilityAddEvent(event); }, subscriptionLabel());
}

StepDamageOverTimeAbility::~StepDamageOverTimeAbility() {
    // Handles are released from the innermost level outwards: creatures, tile, item, then the
    // announcement.
    trackedCreatures.clear();
    tileSubscriptions.clear();
    itemSubscriptions.clear();
    itemAddSubscription.reset();
}

HexAbility::ExecuteCheckResult StepDamageOverTimeAbility::can_execute_custom(uint64_t, HexCoord, HexFace::Face,
                                                                             uint64_t) {
    return ABILITY_PASSIVE;
}

// ---------------------------------------------------------------- the item

void StepDamageOverTimeAbility::processAbilityAddEvent(HexEvent* event) {
    itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    // Handles for a previously announced item are dropped first, otherwise its placing and removal
    // would still steer the watch.
    itemSubscriptions.clear();
    itemSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ITEM_PLACED_EVENT, HexEvent::ITEM_ID, itemId,
        [this](HexEvent* placed) { processSelfItemPlacedEvent(placed); }, subscriptionLabel()));
    itemSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ITEM_REMOVED_EVENT, HexEvent::ITEM_ID, itemId,
        [this](HexEvent* removed) { processSelfItemRemovedEvent(removed); }, subscriptionLabel()));
    // An item that already lies on the terrain may have had its placed event before the
    // subscriptions above existed, so its tile is taken from the item itself.
    const HexItem* item = getWorld()->getItem(itemId);
    if (item->getLocationType() == HexItem::ON_TERRAIN) {
        // Who already stands there is only tracked, not burned.
        watchTile(item->getPosTerrain());
    }
}

void StepDamageOverTimeAbility::processSelfItemPlacedEvent(HexEvent* event) {
    // The watch must come first, because it fills trackedCreatures with whoever stands on the new
    // tile, and the loops below work from that map.
    watchTile(event->getValue<HexCoord>(HexEvent::POS));
    // The ids are copied out so that the burning loop does not iterate over the map while burn
    // calls into other code; a change to the map cannot upset it.
    std::vector<uint64_t> tracked;
    for (const auto& [creatureId, subscriptions] : trackedCreatures) {
        tracked.push_back(creatureId);
    }
    for (uint64_t creatureId : tracked) {
        // A creature that already carries this type of effect is passed over, with neither step
        // damage nor renewal at this point. With creatures 5 and 9 on the tile and the effect on
        // 5, only 9 is burned.
        if (!hasEffect(creatureId)) {
            burn(creatureId);
        }
    }
}

// Effects already running are left alone; with tracking gone they are no longer renewed from here.
void StepDamageOverTimeAbility::processSelfItemRemovedEvent(HexEvent*) { stopWatchingTile(); }

// ---------------------------------------------------------------- the tile

void StepDamageOverTimeAbility::watchTile(const HexCoord& tile) {
    // Drops the former tile and its creatures, so one tile at most is watched and trackCreature
    // starts from an empty map.
    stopWatchingTile();
    watchedTile = tile;
    // The same position event is subscribed to twice: filtered on the new position it reports
    // arrivals, filtered on the old position it reports departures.
    tileSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<HexCoord>(
        HexEvent::CREATURE_UPDATE_POS_EVENT, HexEvent::POS, tile,
        [this](HexEvent* event) { processCreatureArrivedEvent(event); }, subscriptionLabel()));
    tileSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<HexCoord>(
        HexEvent::CREATURE_UPDATE_POS_EVENT, HexEvent::OLD_POS, tile,
        [this](HexEvent* event) { processCreatureLeftEvent(event); }, subscriptionLabel()));
    for (uint64_t creatureId : getWorld()->getTerrain()->getTile(tile).getCreaturesCopy()) {
        // Occupants are judged by their own position, the same value the arrival and departure
        // filters use. A creature listed by the tile but positioned elsewhere is not tracked.
        if (getWorld()->getCreature(creatureId)->getPos() == tile) {
            trackCreature(creatureId);
        }
    }
}

void StepDamageOverTimeAbility::stopWatchingTile() {
    tileSubscriptions.clear();
    trackedCreatures.clear();
}

void StepDamageOverTimeAbility::trackCreature(uint64_t creatureId) {
    // Creates the entry if there is none and appends to it otherwise, so callers make sure the
    // creature is not tracked yet; a second call would double its handlers. Erasing the entry
    // later releases both subscriptions together.
    Subscriptions& subscriptions = trackedCreatures[creatureId];
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::DAMAGE_EVENT, HexEvent::TARGET_ID, creatureId,
        [this](HexEvent* event) { processTrackedCreatureDamageEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CREATURE_REMOVED_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processTrackedCreatureRemovedEvent(event); }, subscriptionLabel()));
}

void StepDamageOverTimeAbility::processCreatureArrivedEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    // A position update from the tile to itself also matches the arrival filter. The creature is
    // still tracked then, so it is not hit again without having left.
    if (isTracking(creatureId)) {
        return;
    }
    const HexCreature* creature = getWorld()->getCreature(creatureId);
    // Creatures that are dead or no longer valid are neither tracked nor burned when they arrive.
    if (creature->getProperty(HexCreature::VALID, EFFECTIVE) != 1 ||
        creature->getProperty(HexCreature::ALIVE, EFFECTIVE) != 1) {
        return;
    }
    // Tracking starts before the burn, so the damage subscription is already in place for whatever
    // damage the burn leads to.
    trackCreature(creatureId);
    burn(creatureId);
}

void StepDamageOverTimeAbility::processCreatureLeftEvent(HexEvent* event) {
    // An update that starts and ends on the watched tile is no departure; tracking goes on.
    if (event->getValue<HexCoord>(HexEvent::POS) == watchedTile) {
        return;
    }
    // Leaving ends the renewals but does not remove the running effect, which lasts out its
    // remaining time. Erasing an id that was never tracked does nothing.
    trackedCreatures.erase(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
}

void StepDamageOverTimeAbility::processTrackedCreatureRemovedEvent(HexEvent* event) {
    trackedCreatures.erase(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
}

void StepDamageOverTimeAbility::processTrackedCreatureDamageEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    // Damage from whatever cause renews the effect, but only while it is still present. If it has
    // ended, a hit from elsewhere does not restart it; that takes a new arrival or placement.
    if (hasEffect(creatureId)) {
        applyEffect(creatureId);
    }
}

// ---------------------------------------------------------------- the burn

void StepDamageOverTimeAbility::burn(uint64_t creatureId) {
    // One source is used for the step damage, while applyEffect looks it up once more for the
    // timed part. The step damage is only requested here through an event; this method does not
    // change the creature's health itself.
    const uint64_t source = getSource();
    EventHandler::addEvent(HexEvent::makeDirectDamageRequestEvent(source, creatureId, stepDamage, getDiceType(),
                                                                  HexCombatHandler::ABILITY_ATTACK_SOURCE,
                                                                  damageOverTime.causesBlood));
    triggerEffect(getWorld()->getCreature(creatureId)->getPos(), creatureId, damageOverTime.effect);
    applyEffect(creatureId);
}

void StepDamageOverTimeAbility::applyEffect(uint64_t creatureId) {
    HexDamageOverTimeManager* manager = getWorld()->getDamageOverTimeManager();
    if (manager == nullptr) {
        return; // a client's copy: the server burns
    }
    const DamageOverTimeProperties& dot = damageOverTime;
    // Passes the full set of values on each call, for a first application and a renewal alike. The
    // step damage is not part of it, so a renewal does not repeat the hit.
    manager->applyEffect(creatureId, getSource(), getDiceType(), damagePerTick, dot.tickInterval, dot.duration,
                         dot.decayType, dot.decayValue, dot.statusIcon, dot.statusDescription, dot.type,
                         dot.causesBlood, dot.effect);
}

// ---------------------------------------------------------------- definition

void StepDamageOverTimeAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common; // plain defaults: no target, no group, no cooldown
    int32_t stepDamage = 0;
    double damagePerTick = 0.0;
    DamageOverTimeProperties damageOverTime;

    // The handlers write into the locals above through references, so the values are final only
    // once readProperties has returned, and the locals must live until then.
    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    damageOverTime.addHandlers(handlers);
    // std::stoi stops at the first character that is not part of an integer, so "12.5" gives 12,
    // while std::stod below keeps 12.5. Text without a leading number makes either throw. A key
    // that is absent leaves its value at 0.
    handlers["STEP_DAMAGE"] = [&stepDamage](const std::string& value) { stepDamage = std::stoi(value); };
    handlers["DAMAGE_OVER_TIME_DAMAGE"] = [&damagePerTick](const std::string& value) {
        damagePerTick = std::stod(value);
    };
    HexAbilityLibrary::readProperties(entries, handlers);
    // The type is the key hasEffect searches by, so a definition without one is refused before it
    // is registered.
    if (damageOverTime.type.empty()) {
        throw std::runtime_error("STEP_DAMAGE_OVER_TIME ability missing DAMAGE_OVER_TIME_TYPE");
    }

    registerKind<StepDamageOverTimeAbility>(library, common, stepDamage, damagePerTick, damageOverTime);
}
