/*
 * Keeps a set of crafting windows in step with the creature being followed. An open event reaches
 * processOpenCraftEvent, which adds or removes the window of one ability; position and item events
 * all lead to removeUnreachableCrafts. Three tables must agree: menus and abilityItems share the
 * ability id as key, and itemSubscriptions has an entry for an item as long as some ability in
 * abilityItems refers to it. For that reason windows are closed through removeCraft, which updates
 * all three.
 */
#include "graphics/items/DebugCraftMenuHandler.h"

#include "HexWorld.h"
#include "control/HexCreatureControlManager.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/SubscriptionLabel.h"
#include "graphics/interface/DebugInterface.h"
#include "items/HexItemReachabilityCalculator.h"

// With creature id 0 there is nothing to filter on, so the creature subscriptions wait until the
// first control event of this machine supplies an id.
DebugCraftMenuHandler::DebugCraftMenuHandler(HexWorld* world, DebugInterface* interface, uint64_t creatureId)
    : DebugInterfaceMenuI(world, true), interface(interface), creatureId(creatureId) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_CONTROL_EVENT, [this](HexEvent* event) { processCreatureControlEvent(event); },
        subscriptionLabel()));
    if (creatureId != 0) subscribe_to_creature_events();
}

// The windows go first, then the event handles. The callbacks capture this, so no handle may
// outlive the handler.
DebugCraftMenuHandler::~DebugCraftMenuHandler() {
    menus.clear();
    abilityItems.clear();
    itemSubscriptions.clear();
    creatureSubscriptions.clear();
    subscriptions.clear();
}

// The subscription is unfiltered, so control events of others arrive too and are dropped here.
// creatureId is set before subscribing because the new filters take its value at that moment.
void DebugCraftMenuHandler::processCreatureControlEvent(HexEvent* event) {
    if (!HexCreatureControlManager::isOwnControlEvent(world, event)) return;
    creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    subscribe_to_creature_events();
}

// Clearing first drops the handles of the creature followed before; without it the handler would
// go on reacting to both creatures. Must be called again after each change of creatureId, since
// the filters keep the id they were made with.
void DebugCraftMenuHandler::subscribe_to_creature_events() {
    creatureSubscriptions.clear();
    creatureSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<unsigned long long>(
        HexEvent::OPEN_CRAFTING_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processOpenCraftEvent(event); }, subscriptionLabel()));
    creatureSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<unsigned long long>(
        HexEvent::CREATURE_UPDATE_POS_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processUpdatePosEvent(event); }, subscriptionLabel()));
}

// Works as a toggle on the ability id: a first event for ability 7 opens its window, a second one
// closes it. When closing, the item and craft list ids of the event play no part.
void DebugCraftMenuHandler::processOpenCraftEvent(HexEvent* event) {
    const auto itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    const auto abilityId = event->getValue<uint64_t>(HexEvent::ABILITY_ID);
    const auto craftListId = event->getValue<uint64_t>(HexEvent::CRAFT_LIST_ID);
    if (menus.contains(abilityId)) {
        removeCraft(abilityId);
    } else {
        addCraft(abilityId, itemId, craftListId);
    }
}

// Expects that the ability has no window yet, which processOpenCraftEvent checks. The window is
// sized, placed and only then added to menus, so getOccupiedAreas does not report its provisional
// area while a position is being looked for.
void DebugCraftMenuHandler::addCraft(uint64_t abilityId, uint64_t itemId, uint64_t craftListId) {
    auto menu = std::make_unique<DebugCraftMenu>(world, interface, creatureId, abilityId, itemId, craftListId);
    const HexDraw::vec2d defaultSize = menu->getDefaultSize();
    // Only the size matters here; the corner at 200, 225 is provisional and is replaced once a
    // position is found.
    menu->setBorders(200, static_cast<int32_t>(200 + defaultSize.x), 225, static_cast<int32_t>(225 + defaultSize.y));
    const HexDraw::vec2d menuSize = menu->getSize();
    const HexDraw::vec2d c = interface->findNewMenuPosition(menuSize);
    // The position found is the window's centre, so half the size goes to each side: centre x 500
    // with width 300 gives borders 350 and 650.
    menu->setBorders(static_cast<int32_t>(c.x - menuSize.x / 2), static_cast<int32_t>(c.x + menuSize.x / 2),
                     static_cast<int32_t>(c.y - menuSize.y / 2), static_cast<int32_t>(c.y + menuSize.y / 2));
    menus.add(abilityId, std::move(menu));
    abilityItems[abilityId] = itemId;
    // The index operator creates an empty list for an item not watched so far, so an empty list
    // means that the three subscriptions below are still to be made.
    auto& handles = itemSubscriptions[itemId];
    if (!handles.empty()) return; // another window on this item already watches it
    for (const auto type : {HexEvent::ITEM_PLACED_EVENT, HexEvent::ITEM_REMOVED_EVENT}) {
        handles.push_back(EventHandler::subscribeToFilteredEvent<unsigned long long>(
            type, HexEvent::ITEM_ID, itemId, [this](HexEvent* event) { processItemMoveEvent(event); },
            subscriptionLabel()));
    }
    handles.push_back(EventHandler::subscribeToFilteredEvent<unsigned long long>(
        HexEvent::ITEM_DELETED_EVENT, HexEvent::ITEM_ID, itemId,
        [this](HexEvent* event) { processItemDeletedEvent(event); }, subscriptionLabel()));
}

// Closes one window and forgets its item link; an ability without a link ends at the early return.
// With abilities 7 and 8 both on item 30, removing 7 keeps the item's subscriptions because 8
// still refers to it, and removing 8 then erases them.
void DebugCraftMenuHandler::removeCraft(uint64_t abilityId) {
    menus.erase(abilityId);
    auto item = abilityItems.find(abilityId);
    if (item == abilityItems.end()) return;
    // The id is copied before the entry is erased, as the iterator is invalid afterwards. The
    // erase has to come before the search below, or the search would find this very ability and
    // the watch would never end.
    const uint64_t itemId = item->second;
    abilityItems.erase(item);
    // The item's watch stays while another window still stands on it.
    for (const auto& [otherAbility, otherItem] : abilityItems) {
        if (otherItem == itemId) return;
    }
    itemSubscriptions.erase(itemId);
}

void DebugCraftMenuHandler::removeUnreachableCrafts() {
    const HexCreature* creature = world->getCreature(creatureId);
    // The ids are collected first because removeCraft erases from abilityItems, which must not
    // happen while the loop above it walks that map.
    std::vector<uint64_t> unreachable;
    for (const auto& [abilityId, itemId] : abilityItems) {
        if (!HexItemReachabilityCalculator::isItemReachable(world, creature, itemId)) unreachable.push_back(abilityId);
    }
    for (const uint64_t abilityId : unreachable) removeCraft(abilityId);
}

// The three handlers ignore what the event says and test all open windows again.
void DebugCraftMenuHandler::processUpdatePosEvent(HexEvent*) { removeUnreachableCrafts(); }
void DebugCraftMenuHandler::processItemMoveEvent(HexEvent*) { removeUnreachableCrafts(); }
void DebugCraftMenuHandler::processItemDeletedEvent(HexEvent*) { removeUnreachableCrafts(); }

// Goes through removeCraft and not menus.erase alone, so that the item link and an item watch no
// longer needed go with the window.
void DebugCraftMenuHandler::checkCloseRequests() {
    for (const uint64_t abilityId : menus.closeRequests()) removeCraft(abilityId);
}

// Close requests are handled before drawing, so a window that asked to close is not drawn once
// more.
void DebugCraftMenuHandler::draw() {
    checkCloseRequests();
    menus.draw();
}

// Looks up with find so that asking about an unknown item adds no empty entry. A watched item
// gives 3: placed, removed and deleted.
std::size_t DebugCraftMenuHandler::countItemSubscriptions(uint64_t itemId) const {
    auto it = itemSubscriptions.find(itemId);
    return it == itemSubscriptions.end() ? 0 : it->second.size();
}
