/*
 * Sends on whatever arrives at the cell of the item that carries this ability. The announcement
 * event names the item, the item's own events switch the watch on its cell on and off, and the
 * watch reports items and creatures that arrive. Items are moved by a queued request, creatures
 * directly through setPos, either at once or at the end of the step they are in. Both routes pass
 * isSending first and then mayBeSent, whose per-tick record stops pads that lead to each other
 * from passing an arrival round forever.
 */
#include "abilities/StepTeleportAbility.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/EffectKindLoader.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItem.h"

#include <iterator>
#include <string>

namespace {

uint32_t now() { return TickHandler::getInstance()->getTick(); }

} // namespace

StepTeleportAbility::StepTeleportAbility(HexWorld* world, uint64_t typeId, TargetType targetType,
                                         DelayGroup delayGroup, uint64_t iconId, uint64_t instanceId,
                                         uint64_t effectId)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), effectId(effectId) {
    itemAddSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ABILITY_ITEM_ADD_EVENT, HexEvent::ABILITY_ID, getId(),
        [this](HexEvent* event) { processAbilityAddEvent(event); }, subscriptionLabel());
}

// Defined here and not in the header, because the unique_ptr members need the complete
// EventSubscription type to be destroyed.
StepTeleportAbility::~StepTeleportAbility() = default;

HexAbility::ExecuteCheckResult StepTeleportAbility::can_execute_custom(uint64_t, HexCoord, HexFace::Face, uint64_t) {
    return ABILITY_PASSIVE;
}

void StepTeleportAbility::setTargetPos(const HexCoord& pos) {
    // The position is read when something is sent, so a later call also redirects creatures that
    // are still waiting for the end of their step.
    targetPos = pos;
    targetSet = true;
}

void StepTeleportAbility::processAbilityAddEvent(HexEvent* event) {
    itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    // A second announcement starts over with that item: the pad follows one item only.
    itemSubscriptions.clear();
    // Without this the cell of the previously announced item would go on sending.
    positionSubscriptions.clear();
    itemSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CONTAINER_UPDATE_EVENT, HexEvent::ITEM_ID, itemId,
        [this](HexEvent* update) { processSelfContainerUpdateEvent(update); }, subscriptionLabel()));
    itemSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ITEM_PLACED_EVENT, HexEvent::ITEM_ID, itemId,
        [this](HexEvent* placed) { processSelfItemPlacedEvent(placed); }, subscriptionLabel()));
    // An item already on the terrain may give no further placed event, so its cell is watched
    // right away.
    if (getWorld()->getItem(itemId)->getLocationType() == HexItem::ON_TERRAIN) {
        watchItemPos();
    }
}

void StepTeleportAbility::processSelfItemPlacedEvent(HexEvent*) {
    const HexItem* item = getWorld()->getItem(itemId);
    // The event serves only as a signal; where the item is now is read from the item itself.
    if (item->getLocationType() != HexItem::ON_TERRAIN) {
        return;
    }
    // watchItemPos only appends, so the old handles go first; otherwise the former cell would stay
    // active next to the new one.
    positionSubscriptions.clear();
    watchItemPos();
}

void StepTeleportAbility::processSelfContainerUpdateEvent(HexEvent*) { positionSubscriptions.clear(); }

void StepTeleportAbility::watchItemPos() {
    itemPos = getWorld()->getItem(itemId)->getPosTerrain();
    // This filter is on the cell, so it also matches the placing of the pad's own item, which the
    // handler has to sort out.
    positionSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<HexCoord>(
        HexEvent::ITEM_PLACED_EVENT, HexEvent::POS, itemPos,
        [this](HexEvent* placed) { processTeleportItemPlacedEvent(placed); }, subscriptionLabel()));
    positionSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<HexCoord>(
        HexEvent::CREATURE_UPDATE_POS_EVENT, HexEvent::POS, itemPos,
        [this](HexEvent* moved) { processTeleportCreatureMovedEvent(moved); }, subscriptionLabel()));
}

bool StepTeleportAbility::mayBeSent(std::set<uint64_t>& sent, uint64_t id) {
    // The sets are emptied lazily, on the first question in a new tick, and both together because
    // they share sentTick. For one id, the first call in tick 40 returns true and a second returns
    // false; in tick 41 it is true again.
    if (sentTick != now()) {
        sentTick = now();
        sentCreatures.clear();
        sentItems.clear();
    }
    return sent.insert(id).second;
}

bool StepTeleportAbility::isSending() {
    // A pad whose item was destroyed keeps its subscriptions until the world
    // lets the ability go; it must not send meanwhile.
    return targetSet && getWorld()->getItem(itemId)->getProperty(HexItem::VALID) == 1;
}

void StepTeleportAbility::processTeleportItemPlacedEvent(HexEvent* event) {
    if (!isSending()) {
        return;
    }
    const uint64_t placedId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    // The pad does not send its own item. That test stands first because mayBeSent records the id
    // as a side effect.
    if (placedId == itemId || !mayBeSent(sentItems, placedId)) {
        return;
    }
    // The request repeats the item's current orientation and its whole stack size, so the stack is
    // moved undivided and facing as before.
    const HexItem* placed = getWorld()->getItem(placedId);
    EventHandler::addEvent(HexEvent::makeItemForceMoveToPosRequestEvent(
        placedId, targetPos, static_cast<HexCoord2d::HexDirection>(placed->getProperty(HexItem::ORIENTATION)),
        placed->getProperty(HexItem::CURRENT_STACK_SIZE)));
    EventHandler::addEvent(HexEvent::makeTriggerEffectEvent(itemPos, 0, effectId));
}

void StepTeleportAbility::processTeleportCreatureMovedEvent(HexEvent* event) {
    if (!isSending()) {
        return;
    }
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const HexCreature* creature = getWorld()->getCreature(creatureId);
    // Outside a running step there is nothing to wait for, so the creature is sent on immediately.
    if (creature->getProperty(HexCreature::MOVE_STATE, HexCreature::EFFECTIVE_PROPERTIES) != 1) {
        teleportCreature(creatureId);
        return;
    }
    // The cell switched halfway through a step: the creature finishes the
    // step on the pad and is sent on at its end.
    const uint32_t endTick = creature->getMoveEndTick();
    // Entries stay in the map after their tick has fired and are swept out here. The comparison is
    // strict: at tick 100 an entry for 99 goes, while one for 100 may still be due and stays.
    for (auto pending = pendingCreatureTeleports.begin(); pending != pendingCreatureTeleports.end();) {
        pending = pending->second.tick < now() ? pendingCreatureTeleports.erase(pending) : std::next(pending);
    }
    // One entry per creature: a new arrival reuses the entry, and resetting the old subscription
    // cancels a teleport still pending for it.
    PendingTeleport& pending = pendingCreatureTeleports[creatureId];
    pending.tick = endTick;
    pending.subscription.reset();
    pending.subscription = EventHandler::subscribeToTickEvent(
        endTick, [this, creatureId](HexEvent*) { teleportCreature(creatureId); }, subscriptionLabel());
}

void StepTeleportAbility::teleportCreature(uint64_t creatureId) {
    // Checked again because this may run ticks after the arrival, when the item may no longer be
    // valid. A refusal by isSending leaves the creature unrecorded for this tick.
    if (!isSending() || !mayBeSent(sentCreatures, creatureId)) {
        return;
    }
    HexCreature* creature = getWorld()->getCreature(creatureId);
    if (creature == HexCreature::getInvalidCreature()) {
        return; // gone before its step ended; the shared placeholder is never moved
    }
    // The id is recorded before the move, which matters when the target is itself a pad. With pads
    // A and B pointing at each other, a creature arriving on A goes to B, B sends it back, and A
    // refuses it within the same tick, so it rests on A.
    creature->setPos(targetPos);
}

void StepTeleportAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    // The definition supplies no target; each pad gets its own through setTargetPos.
    loadEffectKindDefinition<StepTeleportAbility>(library, entries, CommonAbilityProperties{});
}
