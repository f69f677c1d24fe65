/*
 * Opens, toggles and closes container windows in answer to events about the followed creature and
 * about the items that carry open containers. Three stores move in step: menus and containerItems
 * are keyed by container id, itemSubscriptions by item id; addContainer fills them and
 * removeContainer empties them. Position, inventory and item events lead to the same test of every
 * open window in removeUnreachableContainers. Close requests take another path: they are collected
 * at the start of each draw.
 */
#include "graphics/items/DebugContainerMenuHandler.h"

#include "HexWorld.h"
#include "control/HexCreatureControlManager.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/SubscriptionLabel.h"
#include "graphics/interface/DebugInterface.h"
#include "items/HexItemReachabilityCalculator.h"

DebugContainerMenuHandler::DebugContainerMenuHandler(HexWorld* world, DebugInterface* interface, uint64_t creatureId)
    : DebugInterfaceMenuI(world, true), interface(interface), creatureId(creatureId) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_CONTROL_EVENT, [this](HexEvent* event) { processCreatureControlEvent(event); },
        subscriptionLabel()));
    // With id 0 there is nobody to follow, so the creature subscriptions wait for the first
    // control event.
    if (creatureId != 0) subscribe_to_creature_events();
}

DebugContainerMenuHandler::~DebugContainerMenuHandler() {
    // The windows go first, so one destroyed while hovered can still announce that the pointer
    // left it. The callbacks capture this, so no subscription may outlive the handler.
    menus.clear();
    containerItems.clear();
    itemSubscriptions.clear();
    creatureSubscriptions.clear();
    subscriptions.clear();
}

void DebugContainerMenuHandler::processCreatureControlEvent(HexEvent* event) {
    if (!HexCreatureControlManager::isOwnControlEvent(world, event)) return;
    creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    // Windows already open stay open; the next reach test measures them against the new creature.
    subscribe_to_creature_events();
}

void DebugContainerMenuHandler::subscribe_to_creature_events() {
    // The filters hold the id they were made with, so the old ones are dropped first; otherwise
    // the former creature's events would keep opening windows here.
    creatureSubscriptions.clear();
    creatureSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<unsigned long long>(
        HexEvent::OPEN_CONTAINER_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processOpenContainerEvent(event); }, subscriptionLabel()));
    creatureSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<unsigned long long>(
        HexEvent::CREATURE_UPDATE_POS_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processUpdatePosEvent(event); }, subscriptionLabel()));
    creatureSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<unsigned long long>(
        HexEvent::INVENTORY_UPDATE_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processInventoryUpdateEvent(event); }, subscriptionLabel()));
}

void DebugContainerMenuHandler::processOpenContainerEvent(HexEvent* event) {
    const auto containerId = event->getValue<uint64_t>(HexEvent::CONTAINER_ID);
    const auto itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    if (menus.contains(containerId)) {
        removeContainer(containerId);
    } else {
        addContainer(containerId, itemId);
    }
}

// Expects a container that has no window yet, which processOpenContainerEvent checks before
// calling.
void DebugContainerMenuHandler::addContainer(uint64_t containerId, uint64_t itemId) {
    auto menu = std::make_unique<DebugContainerMenu>(world, interface, containerId, itemId);
    // A provisional square that supplies the width and centre updateSlots reads. The height then
    // follows the slot count: for 6 slots computeHeight gives 30 * 3 + 105 = 195.
    menu->setBorders(300, 500, 300, 500);
    menu->updateSlots();
    const HexDraw::vec2d menuSize = menu->getSize();
    const HexDraw::vec2d c = interface->findNewMenuPositionNearMouse(menuSize);
    menu->setBorders(static_cast<int32_t>(c.x - menuSize.x / 2), static_cast<int32_t>(c.x + menuSize.x / 2),
                     static_cast<int32_t>(c.y - menuSize.y / 2), static_cast<int32_t>(c.y + menuSize.y / 2));
    // The slot centres have already moved with setBorders; this second pass pulls the window back
    // if its new place crosses the top or bottom of the screen.
    menu->updateSlots();
    menus.add(containerId, std::move(menu));
    containerItems[containerId] = itemId;
    auto& handles = itemSubscriptions[itemId];
    for (const auto type : {HexEvent::ITEM_PLACED_EVENT, HexEvent::ITEM_REMOVED_EVENT}) {
        handles.push_back(EventHandler::subscribeToFilteredEvent<unsigned long long>(
            type, HexEvent::ITEM_ID, itemId, [this](HexEvent* event) { processItemMoveEvent(event); },
            subscriptionLabel()));
    }
    handles.push_back(EventHandler::subscribeToFilteredEvent<unsigned long long>(
        HexEvent::ITEM_DELETED_EVENT, HexEvent::ITEM_ID, itemId,
        [this](HexEvent* event) { processItemDeletedEvent(event); }, subscriptionLabel()));
    handles.push_back(EventHandler::subscribeToFilteredEvent<unsigned long long>(
        HexEvent::CONTAINER_UPDATE_EVENT, HexEvent::ITEM_ID, itemId,
        [this](HexEvent* event) { processItemMoveEvent(event); }, subscriptionLabel()));
}

void DebugContainerMenuHandler::removeContainer(uint64_t containerId) {
    menus.erase(containerId);
    auto item = containerItems.find(containerId);
    if (item == containerItems.end()) return;
    // The item id is read from the containerItems entry, so that entry must be erased last.
    itemSubscriptions.erase(item->second);
    containerItems.erase(item);
}

void DebugContainerMenuHandler::removeUnreachableContainers() {
    // Ids are gathered first and removed in a second loop, so no window closes while the open ones
    // are still being tested.
    std::vector<uint64_t> unreachable;
    for (const uint64_t containerId : menus.keys()) {
        const HexCreature* creature = world->getCreature(creatureId);
        if (!HexItemReachabilityCalculator::isContainerReachable(world, creature, containerId)) {
            unreachable.push_back(containerId);
        }
    }
    for (const uint64_t containerId : unreachable) removeContainer(containerId);
}

void DebugContainerMenuHandler::processUpdatePosEvent(HexEvent*) { removeUnreachableContainers(); }
void DebugContainerMenuHandler::processInventoryUpdateEvent(HexEvent*) { removeUnreachableContainers(); }
void DebugContainerMenuHandler::processItemMoveEvent(HexEvent*) { removeUnreachableContainers(); }
void DebugContainerMenuHandler::processItemDeletedEvent(HexEvent*) { removeUnreachableContainers(); }

void DebugContainerMenuHandler::checkCloseRequests() {
    for (const uint64_t containerId : menus.closeRequests()) removeContainer(containerId);
}

void DebugContainerMenuHandler::draw() {
    // Runs before drawing, so a window that asked to close is not drawn once more.
    checkCloseRequests();
    menus.draw();
}

std::size_t DebugContainerMenuHandler::countItemSubscriptions(uint64_t itemId) const {
    // Uses find because indexing would insert an empty entry for an unknown item.
    auto it = itemSubscriptions.find(itemId);
    return it == itemSubscriptions.end() ? 0 : it->second.size();
}
