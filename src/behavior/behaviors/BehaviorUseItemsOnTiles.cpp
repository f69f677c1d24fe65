/*
 * Brings together two facts that are tracked apart, a listed item carried and a listed tile
 * nearby, and sends ground ability requests once both hold. The end of a move renews the tile and
 * inventory updates renew the item; both lead to updateScore, which sets the score or, once
 * started, uses the item at once. There is no timer: after a use the score stays at -1 until a
 * later event runs updateScore again.
 */
#include "behavior/behaviors/BehaviorUseItemsOnTiles.h"

#include "HexWorld.h"
#include "abilities/HexAbility.h"
#include "behavior/behaviors/BehaviorUseTiles.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemListLibrary.h"
#include "items/HexItemReachabilityCalculator.h"

#include <vector>

BehaviorUseItemsOnTiles::BehaviorUseItemsOnTiles(HexWorld* world, unsigned long long itemListId,
                                                 unsigned long long tileListId)
    : HexBehavior(world), itemListId(itemListId), tileListId(tileListId) {}

void BehaviorUseItemsOnTiles::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    HexBehavior::initialize(creatureId, std::move(scoreCallback));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CREATURE_END_MOVE_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processSelfEndMoveEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::INVENTORY_UPDATE_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processInventoryUpdateEvent(event); }, subscriptionLabel()));
    // On a new object neither tile nor item is known yet, so this reports nothing; the tile is
    // first searched when a move ends.
    updateScore();
}

void BehaviorUseItemsOnTiles::start() {
    started = true;
    useItem();
}

bool BehaviorUseItemsOnTiles::isListed(uint64_t itemId) const {
    // The id must be that of an existing item; the caller rules out 0 beforehand.
    const uint64_t type = static_cast<uint64_t>(world->getItem(itemId)->getProperty(HexItem::TYPE));
    return HexItemListLibrary::getInstance()->getItemList(itemListId).count(type) != 0;
}

void BehaviorUseItemsOnTiles::setScore(int next) {
    if (next != score) {
        score = next;
        reportScore(score);
    }
}

void BehaviorUseItemsOnTiles::processSelfEndMoveEvent(HexEvent*) {
    static const std::vector<int32_t> level = {0};
    // Overwritten after each move, so a tile the creature has left behind no longer counts.
    tileFound =
        BehaviorUseTiles::findTile(world, world->getCreature(creature)->getPos(), tileListId, level, targetTile);
    updateScore();
}

void BehaviorUseItemsOnTiles::processInventoryUpdateEvent(HexEvent* event) {
    const uint64_t newItem = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    const uint64_t oldItem = event->getValue<uint64_t>(HexEvent::OLD_ITEM_ID);
    // Also true when nothing is chosen and the slot was empty, both ids being 0; the whole tree is
    // then searched, which finds listed items inside a container just picked up.
    if (oldItem == chosenItem) {
        const uint64_t inventory = static_cast<uint64_t>(static_cast<int64_t>(
            world->getCreature(creature)->getProperty(HexCreature::INVENTORY_ID, HexCreature::EFFECTIVE_PROPERTIES)));
        const HexItemReachabilityCalculator::ContainerSlot found = HexItemReachabilityCalculator::isItemListOnContainer(
            world, inventory, HexItemListLibrary::getInstance()->getItemList(itemListId));
        if (found.first == 0) {
            // With nothing chosen before, the score is already -1 and needs no change.
            if (chosenItem != 0) {
                chosenItem = 0;
                setScore(-1);
            }
            return;
        }
        const uint64_t hit = world->getContainerManager()->getContainer(found.first)->getItemOnSlot(found.second);
        // The same item can turn up again, for instance after changing slots; then nothing is
        // rated or used anew.
        if (hit != chosenItem) {
            chosenItem = hit;
            updateScore();
        }
        return;
    }
    // Reached when the old item is not the chosen one. With nothing chosen, swapping item 12 for
    // listed item 30 makes 30 the choice without a search; once an item is chosen, further listed
    // arrivals are ignored.
    if (chosenItem == 0 && newItem != 0 && isListed(newItem)) {
        chosenItem = newItem;
        updateScore();
    }
}

void BehaviorUseItemsOnTiles::updateScore() {
    const bool ready = tileFound && chosenItem != 0;
    // While started, the score does not rise to 1 here; the use happens directly and ends by
    // reporting -1.
    if (ready && started) {
        useItem();
        return;
    }
    setScore(ready ? 1 : -1);
}

void BehaviorUseItemsOnTiles::useItem() {
    if (tileFound && chosenItem != 0) {
        for (uint64_t abilityId : world->getItem(chosenItem)->getAbilities()) {
            // Abilities of other target kinds are skipped: an item with a ground, a creature and
            // another ground ability sends two requests.
            if (world->getAbility(abilityId)->getTargetType() == HexAbility::TARGET_GROUND) {
                EventHandler::addEvent(
                    HexEvent::makeAbilityUseRequestEvent(creature, abilityId, targetTile, HexFace::FACE_TOP, 0));
            }
        }
    }
    // Reported after every call, even if no request was sent or the score was already -1.
    score = -1;
    reportScore(score);
}
