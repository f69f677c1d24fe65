/*
 * Pairs abilities of one type through events and moves a user to the item of the partner. The
 * ability first learns which item carries it from the item-add event; if it has no link yet, it
 * announces itself and then listens for later announcements of its own type. The listener that
 * hears an unlinked announcer sets the link on both sides, which ends its own wait and the
 * announcer's. A use then resolves the linked item to a position, plays the effect at both ends,
 * moves the user and, if needed, requests one step aside. A target item id of 0 means unlinked
 * throughout.
 */
#include "abilities/LinkedTeleportAbility.h"

#include "HexWorld.h"
#include "abilities/EffectKindLoader.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureMovementHandler.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexInventoryTracker.h"
#include "items/HexItem.h"
#include "items/HexItemReachabilityCalculator.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

#include <string>

// The item that carries the ability is not known at construction, so the constructor only
// subscribes to the item-add event filtered by this instance's own id; itemId stays 0 until that
// event is handled.
LinkedTeleportAbility::LinkedTeleportAbility(HexWorld* world, uint64_t typeId, TargetType targetType,
                                             DelayGroup delayGroup, uint64_t iconId, uint64_t instanceId,
                                             uint64_t effectId)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), effectId(effectId) {
    itemAddSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ABILITY_ITEM_ADD_EVENT, HexEvent::ABILITY_ID, getId(),
        [this](HexEvent* event) { processAbilityAddEvent(event); }, subscriptionLabel());
}

// Defined here because the header only forward-declares EventSubscription, and destroying the
// unique_ptr members needs the complete type.
LinkedTeleportAbility::~LinkedTeleportAbility() = default;

// Sets one side of the link only; processUnlinkedAbilityEvent calls it once on each partner. When
// it is called before the item-add event arrives, that event finds a target and announces nothing.
void LinkedTeleportAbility::setTargetItem(uint64_t linkedItemId) {
    targetItemId = linkedItemId;
    unlinkedSubscription.reset();
}

void LinkedTeleportAbility::processAbilityAddEvent(HexEvent* event) {
    // Stored before the link test, so an ability that is already linked still learns which item
    // carries it.
    itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    if (targetItemId != 0) {
        return;
    }
    EventHandler::addEvent(HexEvent::makeUnlinkedAbilityEvent(getId(), getTypeId(), itemId));
    // A repeated add event while still unlinked drops the earlier wait first, so at most one
    // waiting subscription is held.
    unlinkedSubscription.reset();
    unlinkedSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::UNLINKED_ABILITY_EVENT, HexEvent::ABILITY_TYPE_ID, getTypeId(),
        [this](HexEvent* unlinked) { processUnlinkedAbilityEvent(unlinked); }, subscriptionLabel());
}

void LinkedTeleportAbility::processUnlinkedAbilityEvent(HexEvent* event) {
    const uint64_t announcerId = event->getValue<uint64_t>(HexEvent::ABILITY_ID);
    const uint64_t announcedItemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    auto* announcer = dynamic_cast<LinkedTeleportAbility*>(getWorld()->getAbility(announcerId));
    // Three announcements are passed over: one whose sender is gone or of another class, the
    // ability's own, and one whose sender is already linked. The last case keeps pairs exclusive:
    // with A and B both waiting when C announces, the first to handle the event links with C, and
    // the other then sees C's target set and goes on waiting.
    if (announcer == nullptr || announcer == this || announcer->targetItemId != 0) {
        return;
    }
    // The announcer receives this ability's item and this ability the announced one, so a use of
    // either leads to the other.
    announcer->setTargetItem(itemId);
    setTargetItem(announcedItemId);
}

HexAbility::ExecuteCheckResult LinkedTeleportAbility::can_execute_custom(uint64_t, HexCoord, HexFace::Face,
                                                                         uint64_t) {
    // The unlinked case is tested first, so the item is looked up only for a non-zero id.
    if (targetItemId == 0 || getWorld()->getItem(targetItemId)->getProperty(HexItem::VALID) != 1) {
        return CANNOT_REACH;
    }
    return CAN_EXECUTE;
}

void LinkedTeleportAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t) {
    HexWorld* world = getWorld();
    HexCoord destination;
    const HexItem* linked = world->getItem(targetItemId);
    // An item lying on a tile gives the destination directly; otherwise the owner of the container
    // that holds it is looked up, and that creature's position is used.
    if (auto [found, tile] = HexItemReachabilityCalculator::getItemTile(world, linked); found) {
        destination = tile;
    } else {
        const uint64_t ownerId = world->getInventoryTracker()->getContainerOwner(linked->getPosContainerId());
        // With no tile and no owning creature there is no destination, so the use ends before any
        // effect is played or the user is moved.
        if (ownerId == 0) {
            return;
        }
        destination = world->getCreature(ownerId)->getPos();
    }
    HexCreature* executor = world->getCreature(executorId);
    if (executor == HexCreature::getInvalidCreature()) {
        return; // no user to move (an item firing on its own)
    }
    // Both effects are queued before setPos, because the first one needs the position the user is
    // leaving.
    EventHandler::addEvent(HexEvent::makeTriggerEffectEvent(executor->getPos(), 0, effectId));
    EventHandler::addEvent(HexEvent::makeTriggerEffectEvent(destination, 0, effectId));
    // The move in progress is cancelled before the position changes, so that a step begun at the
    // old place is not carried on from the new one.
    world->getCreatureMovementHandler()->cancelCreatureMove(executorId);
    executor->setPos(destination);

    HexTerrain* terrain = world->getTerrain();
    if (terrain->getTile(destination).isFree() && terrain->isTileWalkable(destination)) {
        return;
    }
    // Tries the six directions in order from 0 and requests a step to the first neighbour that is
    // both free and walkable. If none qualifies, the user stays at the destination.
    for (int direction = 0; direction < 6; ++direction) {
        const auto dir = static_cast<HexCoord2d::HexDirection>(direction);
        const HexCoord neighbour = destination + HexCoord(HexCoord2d::HexCoord2dFromDirection(dir));
        if (terrain->getTile(neighbour).isFree() && terrain->isTileWalkable(neighbour)) {
            EventHandler::addEvent(HexEvent::makeCreatureMoveRequestEvent(executorId, dir));
            return;
        }
    }
}

void LinkedTeleportAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common;
    // The user is the target, since the destination comes from the link and not from what the
    // player aims at.
    common.targetType = TARGET_SELF;
    loadEffectKindDefinition<LinkedTeleportAbility>(library, entries, common);
}
