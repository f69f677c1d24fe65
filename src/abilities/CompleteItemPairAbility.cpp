/*
 * Keeps a two-part item whole by reacting to two events in turn. The constructor listens for the
 * announcement of the item that carries the ability; that announcement stores the item's id and
 * starts a second subscription, filtered on that id. Each placement then works out the pair cell
 * from the item's cell, orientation and the configured offsets, and ends in one of three ways: the
 * pair is found, it is made, or the placed item is erased. The loader reads the settings once and
 * registers a factory that hands them to each instance.
 */
#include "abilities/CompleteItemPairAbility.h"

#include "HexWorld.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemMovementHandler.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

#include <stdexcept>
#include <string>

CompleteItemPairAbility::CompleteItemPairAbility(HexWorld* world, uint64_t typeId, TargetType targetType,
                                                 DelayGroup delayGroup, uint64_t iconId, uint64_t instanceId,
                                                 uint64_t pairItemTypeId, int32_t pairDirection,
                                                 int32_t pairHeightOffset)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), pairItemTypeId(pairItemTypeId),
      pairDirection(pairDirection), pairHeightOffset(pairHeightOffset) {
    // The handler captures this, so the ability owns the subscription and destroys it along with
    // itself.
    itemAddSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ABILITY_ITEM_ADD_EVENT, HexEvent::ABILITY_ID, getId(),
        [this](HexEvent* event) { processAbilityAddEvent(event); }, subscriptionLabel());
}

// Defined here and not in the header because the header only forward declares EventSubscription,
// and the unique_ptr members need the complete type to delete it.
CompleteItemPairAbility::~CompleteItemPairAbility() = default;

// Refuses every direct use; the work is done from the event handlers alone.
HexAbility::ExecuteCheckResult CompleteItemPairAbility::can_execute_custom(uint64_t, HexCoord, HexFace::Face,
                                                                           uint64_t) {
    return ABILITY_PASSIVE;
}

// A later announcement moves the ability to the new item. The old placement subscription is
// dropped before the next one is made, so the two never exist side by side.
void CompleteItemPairAbility::processAbilityAddEvent(HexEvent* event) {
    itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    itemPlacedSubscription.reset();
    itemPlacedSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ITEM_PLACED_EVENT, HexEvent::ITEM_ID, itemId,
        [this](HexEvent* placed) { processItemPlacedEvent(placed); }, subscriptionLabel());
}

void CompleteItemPairAbility::processItemPlacedEvent(HexEvent*) {
    const HexItem* item = getWorld()->getItem(itemId);
    if (item->getProperty(HexItem::VALID) != 1 || item->getLocationType() != HexItem::ON_TERRAIN) {
        return; // placed and taken away again before this event came
    }
    HexCoord pos = item->getPosTerrain();
    const int orientation = item->getProperty(HexItem::ORIENTATION);
    if (pairDirection != -1) {
        // The pair direction turns with the item: orientation 4 with pairDirection 3 gives (4 + 3)
        // % 6 = 1.
        const auto direction = static_cast<HexCoord2d::HexDirection>((orientation + pairDirection) % 6);
        pos = pos + HexCoord(HexCoord2d::HexCoord2dFromDirection(direction));
    }
    pos.z += pairHeightOffset;
    // This test has to come before any spawning. A pair item that has this ability itself and
    // points back finds the first half here and stops, instead of making yet another one.
    if (isPairOnPos(pos, orientation)) {
        return;
    }
    if (pairItemTypeId != 0 && getWorld()->getItemMovementHandler()->isPosFreeForItem(pairItemTypeId, pos)) {
        spawnPair(pos, orientation);
        return;
    }
    // Reached when the pair type is 0 or when the pair cell has no room for the pair item.
    getWorld()->getItemMovementHandler()->eraseItem(itemId);
}

bool CompleteItemPairAbility::isPairOnPos(const HexCoord& pos, int orientation) const {
    for (uint64_t id : getWorld()->getTerrain()->getTile(pos).getItems()) {
        const HexItem* item = getWorld()->getItem(id);
        // Type and orientation must both match; an item of the pair type that faces another way
        // does not count as the pair.
        if (static_cast<uint64_t>(item->getProperty(HexItem::TYPE)) == pairItemTypeId &&
            item->getProperty(HexItem::ORIENTATION) == orientation) {
            return true;
        }
    }
    return false;
}

void CompleteItemPairAbility::spawnPair(const HexCoord& pos, int orientation) {
    std::unique_ptr<HexItem> pair = HexItemLibrary::getInstance()->makeItem(getWorld(), pairItemTypeId, true);
    pair->setProperty(HexItem::ORIENTATION, orientation);
    // The id is read before the move, since pair is empty afterwards. The orientation is already
    // set by then, so the item faces the right way when it reaches its cell.
    const uint64_t pairId = pair->getId();
    getWorld()->addItem(std::move(pair));
    getWorld()->getItemMovementHandler()->addItemToPos(pairId, pos);
}

void CompleteItemPairAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common;
    std::string pairItem;
    int32_t pairDirection = -1;
    int32_t pairHeightOffset = 0;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    handlers["PAIR_ITEM"] = [&pairItem](const std::string& value) { pairItem = HexFileLoader::trim(value); };
    handlers["PAIR_DIRECTION"] = [&pairDirection](const std::string& value) { pairDirection = std::stoi(value); };
    handlers["PAIR_HEIGHT_OFFSET"] = [&pairHeightOffset](const std::string& value) {
        pairHeightOffset = std::stoi(value);
    };
    HexAbilityLibrary::readProperties(entries, handlers);
    // The range keeps the direction sum valid: with orientation 0, a value of -2 would give the
    // remainder -2, which is no direction.
    if (pairDirection < -1 || pairDirection > 5) {
        throw std::runtime_error("COMPLETE_ITEM_PAIR PAIR_DIRECTION must be -1 or 0 to 5");
    }

    // The settings are captured by value because the locals are gone when the factory runs. The
    // item name is turned into an id for each instance, so the item library need not know it while
    // definitions load.
    library.registerFactory([=](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
        const uint64_t pairItemTypeId = HexItemLibrary::getInstance()->getItemId(pairItem);
        return makeKind<CompleteItemPairAbility>(common, world, typeId, instanceId, pairItemTypeId, pairDirection,
                                                 pairHeightOffset);
    });
}
