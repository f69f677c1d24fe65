/*
 * Keeps a running count of listed items. At initialize countItemsInContainer walks the inventory
 * tree, and afterwards processInventoryUpdateEvent adjusts the count by the item that arrived and
 * the one that departed, without another walk. A changed count goes to updateScore, which asks the
 * subclass's getNextScore for the score to report.
 */
#include "behavior/conditions/ConditionItemCount.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemListLibrary.h"

#include <vector>

const std::set<uint64_t>& ConditionItemCount::getItemListTypes(uint64_t listId) {
    return HexItemListLibrary::getInstance()->getItemList(listId);
}

// Walks with an explicit stack of container ids instead of recursion, so deep nesting does not use
// up the call stack.
int32_t ConditionItemCount::countItemsInContainer(HexWorld* world, uint64_t containerId,
                                                  const std::set<uint64_t>& itemTypes) {
    HexContainerManager* containers = world->getContainerManager();
    if (containers == nullptr || itemTypes.empty()) {
        return 0;
    }
    int32_t count = 0;
    // A container met twice (a bag put inside itself by a bad save) is
    // counted once instead of forever.
    std::set<uint64_t> visited;
    std::vector<uint64_t> pending{containerId};
    while (!pending.empty()) {
        const uint64_t current = pending.back();
        pending.pop_back();
        // Skips id 0, a container already walked and an id the manager does not know, so
        // getContainer below is asked only for known containers.
        if (current == 0 || !visited.insert(current).second || !containers->isContainer(current)) {
            continue;
        }
        const HexContainer* container = containers->getContainer(current);
        // Later slots first on the stack, so the walk visits them in slot order, depth first.
        std::vector<uint64_t> nested;
        for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
            const uint64_t itemId = container->getItemOnSlot(slot);
            if (itemId == 0) {
                continue;
            }
            const HexItem* item = world->getItem(itemId);
            // The property is a signed 32-bit value. Going through uint32_t keeps its bits without
            // sign extension: -1 becomes 4294967295 and not a 64-bit value full of ones, so large
            // type ids still match the set.
            if (itemTypes.count(static_cast<uint64_t>(static_cast<uint32_t>(item->getProperty(HexItem::TYPE)))) != 0) {
                ++count;
            }
            if (const int32_t inner = item->getProperty(HexItem::CONTAINER_ID); inner != 0) {
                nested.push_back(static_cast<uint64_t>(static_cast<uint32_t>(inner)));
            }
        }
        // Appended in reverse because the stack is popped from the back: bags 7 and 9 are pushed
        // as 9, 7, so 7 and all it holds come before 9.
        pending.insert(pending.end(), nested.rbegin(), nested.rend());
    }
    return count;
}

ConditionItemCount::ConditionItemCount(HexWorld* world, std::set<uint64_t> itemTypes)
    : HexBehavior(world), itemTypes(std::move(itemTypes)) {}

void ConditionItemCount::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    HexBehavior::initialize(creatureId, std::move(scoreCallback));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::INVENTORY_UPDATE_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processInventoryUpdateEvent(event); }, subscriptionLabel()));
    // The count comes first because getNextScore judges by it.
    initializeCount();
    // Not reported: the owner reads it right after initialize.
    score = getNextScore();
}

// An inventory id of 0 gives a count of 0, and so does a world without a container manager.
void ConditionItemCount::initializeCount() {
    const int32_t inventory =
        world->getCreature(creature)->getProperty(HexCreature::INVENTORY_ID, HexCreature::EFFECTIVE_PROPERTIES);
    itemCount = countItemsInContainer(world, static_cast<uint64_t>(static_cast<uint32_t>(inventory)), itemTypes);
}

void ConditionItemCount::processInventoryUpdateEvent(HexEvent* event) {
    const uint64_t arrived = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    const uint64_t departed = event->getValue<uint64_t>(HexEvent::OLD_ITEM_ID);
    // An empty list can match nothing, so the item lookups are spared.
    if (itemTypes.empty()) {
        return;
    }
    const auto listed = [this](uint64_t itemId) {
        const int32_t type = world->getItem(itemId)->getProperty(HexItem::TYPE);
        return itemTypes.count(static_cast<uint64_t>(static_cast<uint32_t>(type))) != 0;
    };
    // Exchanging one listed item for another, such as 4 + 1 - 1, ends at the old count and leaves
    // the score alone.
    const int32_t before = itemCount;
    if (listed(arrived)) {
        ++itemCount;
    }
    if (listed(departed)) {
        --itemCount;
    }
    if (itemCount != before) {
        updateScore();
    }
}

// getNextScore may depend on the current score, so it must run before score is overwritten.
void ConditionItemCount::updateScore() {
    const int next = getNextScore();
    if (next != score) {
        score = next;
        reportScore(score);
    }
}
