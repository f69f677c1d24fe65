/*
 * Runs a row of hexagonal slots from which a creature's abilities and items are used. A refresh
 * walks the creature and its nested containers, lets the world's shortcut manager decide what sits
 * where, and rebuilds the slots; drawing, hit tests, tooltips and input then address them by
 * index. Game events trigger the refresh, mouse events store what lies under the pointer, and
 * input events turn both into use requests on the event queue. Abilities that need a target take
 * two steps: a slot is armed first, and the next select press sends the use. Subscriptions to
 * abilities, items and containers are bound to fixed ids, so they are rebuilt when the creature or
 * its contents change.
 */
#include "graphics/actions/DebugAbilityMenu.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/HexAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "combat/DiceRollContext.h"
#include "control/HexCreatureControlManager.h"
#include "creatures/HexCreature.h"
#include "creatures/HexStatusEffectDescriptionManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "graphics/DebugSpriteDrawer.h"
#include "graphics/SpriteSheets.h"
#include "graphics/actions/HexAbilityTargetResolver.h"
#include "graphics/drawing/HexagonOutlineDrawer.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/interface/InterfaceMetrics.h"
#include "graphics/text/DebugTextDrawer.h"
#include "graphics/view/HexDrawInterpolator.h"
#include "graphics/view/PointerPick.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "random/HexDiceRoll.h"
#include "random/HexDiceRollManager.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"
#include "terrain/HexTileLibrary.h"

#include <algorithm>
#include <array>
#include <set>

#include <GL/gl.h>

namespace {

// Inventory trees are walked recursively; a container that (through a
// corrupt or hostile record) holds itself must not recurse for ever.
constexpr int MAX_CONTAINER_DEPTH = 32;

// The colour names of the mana costs, in the order of HexAbility::getManaCosts.
const std::array<const char*, 5> mana_color_names = {"Blue", "Red", "Brown", "White", "Black"};

// These three types need something to aim at. abilityUseAction arms a target selection for them
// and sends the other types it handles at once.
bool isUseOnType(HexAbility::TargetType type) {
    return type == HexAbility::TARGET_GROUND || type == HexAbility::TARGET_CREATURE || type == HexAbility::TARGET_ITEM;
}

// An id of 0 stands for no container, and the walks below answer it with an empty result.
uint64_t inventoryOf(const HexCreature* creature) {
    return static_cast<uint64_t>(creature->getProperty(HexCreature::INVENTORY_ID, HexCreature::EFFECTIVE_PROPERTIES));
}

// Hover delays and delayed refreshes count steady ticks, while getCooldownFraction compares with
// getTick. Values of the two clocks must not be mixed.
uint32_t steadyNow() { return TickHandler::getInstance()->getSteadyTick(); }

// The ability types of each multi-level ability among the creature's own,
// in the library's level order.
std::vector<std::vector<uint64_t>> multilevelGroups(HexWorld* world, const HexCreature* creature) {
    std::vector<std::vector<uint64_t>> groups;
    const HexAbilityLibrary* library = HexAbilityLibrary::getInstance();
    for (const uint64_t abilityId : creature->getAbilities()) {
        const auto& levels = library->getMultilevelAbilityAbilities(world->getAbility(abilityId)->getTypeId());
        // A type without levels has no entries here and adds no group.
        if (levels.empty()) continue;
        std::vector<uint64_t> group;
        for (const auto& [level, type] : levels) group.push_back(type);
        groups.push_back(std::move(group));
    }
    return groups;
}

// The type itself, then every group holding it whole, in group order.
std::vector<uint64_t> getMatchingAbilityTypes(uint64_t type, const std::vector<std::vector<uint64_t>>& groups) {
    // Repeats are kept: type 7 with the groups {5, 7, 9} and {7, 8} gives 7, 5, 7, 9, 7, 8. The
    // exact type stays in front.
    std::vector<uint64_t> matching{type};
    for (const auto& group : groups) {
        if (std::find(group.begin(), group.end(), type) != group.end()) {
            matching.insert(matching.end(), group.begin(), group.end());
        }
    }
    return matching;
}

// "Damage: 8 (2d6+1)": the expected value of the ability's roll with the
// creature's dice bonuses, and its dice; none for an unknown or empty roll.
std::optional<std::string> describeAbilityRoll(HexWorld* world, const std::string& label, uint64_t rollId,
                                               const HexCreature* creature, const HexAbility* ability) {
    const HexDiceRollManager* rolls = world->getDiceRollManager();
    // The raw roll is looked up first, so an id without a roll ends here and never reaches the
    // bonus calculation.
    if (rolls == nullptr || rolls->getRoll(rollId) == nullptr) return std::nullopt;
    const HexDiceRoll roll = rolls->getRollWithBonuses(creature, rollId, DiceRollContext::abilityRoll(ability));
    const int32_t expected = roll.expectedValue();
    // A roll of no dice can still carry a fixed amount: a flat 3 gives "Heals: 3" without
    // brackets, while a flat 0 gives no line.
    if (roll.dice.empty() && expected == 0) return std::nullopt;
    std::string text = label + ": " + std::to_string(expected);
    if (!roll.dice.empty()) text += " (" + roll.serialize() + ")";
    return text;
}

} // namespace

DebugAbilityMenu::DebugAbilityMenu(HexWorld* world, uint64_t creatureId, DebugInterface* interface)
    : DebugInterfaceMenuI(world, true), interface(interface), creatureId(creatureId) {
    // Binds a member function to an event type for the whole life of the menu. The handlers
    // receive events for every creature, so those that care about one must compare the id
    // themselves.
    auto subscribe = [this](HexEvent::EventType type, void (DebugAbilityMenu::*handler)(HexEvent*),
                            const std::string& label) {
        permanentSubscriptions.push_back(EventHandler::subscribeToEvent(
            type, [this, handler](HexEvent* event) { (this->*handler)(event); }, label));
    };
    subscribe(HexEvent::CREATURE_CONTROL_EVENT, &DebugAbilityMenu::processCreatureControlEvent, subscriptionLabel());
    subscribe(HexEvent::CREATURE_SELECTED_EVENT, &DebugAbilityMenu::processCreatureSelectedEvent, subscriptionLabel());
    subscribe(HexEvent::ABILITY_UPDATE_EVENT, &DebugAbilityMenu::processAbilityUpdateEvent, subscriptionLabel());
    subscribe(HexEvent::MOUSE_MOVE_EVENT, &DebugAbilityMenu::processMouseMoveEvent, subscriptionLabel());
    subscribe(HexEvent::INPUT_ACTION_EVENT, &DebugAbilityMenu::processInputActionEvent, subscriptionLabel());
    subscribe(HexEvent::MOUSE_WORLD_MOVE_EVENT, &DebugAbilityMenu::processMouseWorldMoveEvent, subscriptionLabel());
    subscribe(HexEvent::MOUSE_INVENTORY_SLOT_EVENT, &DebugAbilityMenu::processMouseInventorySlotEvent,
              subscriptionLabel());
    subscribe(HexEvent::ABILITY_SLOT_SET_ITEM_REQUEST_EVENT, &DebugAbilityMenu::processAbilitySlotSetItemRequestEvent,
              subscriptionLabel());
    // The inventory subscription filters on creatureId, so it waits until there is a creature to
    // filter on.
    if (creatureId != 0) subscribe_to_creature_events();
    updateAbilities();
}

DebugAbilityMenu::~DebugAbilityMenu() {
    // The handlers capture this, so their handles are let go here, before the slots and states
    // they write to are destroyed.
    controlRefresh.reset();
    inventoryRefresh.reset();
    abilitySubscriptions.clear();
    creatureSubscriptions.clear();
    permanentSubscriptions.clear();
}

void DebugAbilityMenu::setBorders(int32_t newMinX, int32_t newMaxX, int32_t newMinY, int32_t newMaxY) {
    DebugInterfaceMenuI::setBorders(newMinX, newMaxX, newMinY, newMaxY);
    // Slot centres are computed during the refresh, so new borders need one, after the base class
    // has taken them.
    updateAbilities();
}

bool DebugAbilityMenu::checkFocus(HexDraw::vec2d point) {
    // The gaps between slots do not count as part of the menu, so a pointer there leaves it
    // without focus.
    focused = findSlotAt(point) != -1;
    return focused;
}

// Answers null for -1, which stands for no slot, and for an index left over from a longer bar. The
// pointer leads into slots and is valid until updateAbilities reassigns them.
const DebugAbilityMenu::AbilityBarSlot* DebugAbilityMenu::slotAt(int32_t slot) const {
    if (slot < 0 || static_cast<size_t>(slot) >= slots.size()) return nullptr;
    return &slots[static_cast<size_t>(slot)];
}

int32_t DebugAbilityMenu::findSlotAt(HexDraw::vec2d point) const {
    const double px = static_cast<double>(static_cast<float>(point.x));
    const double py = static_cast<double>(static_cast<float>(point.y));
    for (size_t i = 0; i < slots.size(); ++i) {
        const double dx = px - slots[i].center.x;
        const double dy = py - slots[i].center.y;
        // The hit area is a circle, not the drawn hexagon. Comparing squares saves the root: an
        // offset of (3, 4) gives 25, which hits when the radius is greater than 5. A point exactly
        // on the edge misses.
        if (static_cast<float>(dx * dx + dy * dy) < static_cast<float>(SLOT_RADIUS * SLOT_RADIUS)) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

std::string DebugAbilityMenu::getKeyLabel(int32_t slot) {
    if (slot < 0 || slot > 9) return {};
    // Slot 0 gives "1", slot 8 gives "9" and slot 9 gives "0", the order of a keyboard's number
    // row. Later slots have no label, and drawSlot then writes none.
    return std::to_string((slot + 1) % 10);
}

// ---------------------------------------------------------------- the refresh

std::vector<uint64_t> DebugAbilityMenu::getInventoryItems(uint64_t containerId) const {
    std::vector<uint64_t> items;
    // Depth first, an item before its contents.
    auto walk = [&](auto&& self, uint64_t container, int depth) -> void {
        // The outermost container has depth 0, so depths 0 to 32 are read and anything deeper is
        // left out of the result.
        if (depth > MAX_CONTAINER_DEPTH) return;
        const HexContainer* box = world->getContainerManager()->getContainer(container);
        for (int32_t slot = 0; slot < box->getNumSlots(); ++slot) {
            const uint64_t item = box->getItemOnSlot(slot);
            // Free slots read as 0 and are skipped, so the result never contains 0.
            if (item == 0) continue;
            // A bag in slot 0 holding a potion, with a sword in slot 1, gives bag, potion, sword.
            // This order later decides which item supplies an ability carried by several.
            items.push_back(item);
            const uint64_t inner = world->getItem(item)->getContainerId();
            if (inner != 0) self(self, inner, depth + 1);
        }
    };
    if (containerId != 0 && world->getContainerManager() != nullptr) walk(walk, containerId, 0);
    return items;
}

// Keeps the item's own ability order. Callers take an empty result to mean that the item cannot be
// put on the bar or aimed, and item 0 falls under the same rule.
std::vector<uint64_t> DebugAbilityMenu::getItemUseOnAbilities(uint64_t itemId) const {
    std::vector<uint64_t> abilities;
    if (itemId == 0) return abilities;
    for (const uint64_t abilityId : world->getItem(itemId)->getAbilities()) {
        if (isUseOnType(world->getAbility(abilityId)->getTargetType())) abilities.push_back(abilityId);
    }
    return abilities;
}

// The creature's own abilities come first, with item id and item type 0, followed by those lent by
// carried items. An ability without an icon is left out in both cases, as there would be nothing
// to show for it.
std::vector<HexAbilityShortcutManager::AvailableAbility>
DebugAbilityMenu::collectAvailableAbilities(const HexCreature* creature, const std::vector<uint64_t>& items) const {
    // Groups are built from the creature's own abilities alone, but an item's ability can still
    // match one of them if its type is among the levels.
    const auto groups = multilevelGroups(world, creature);
    std::vector<HexAbilityShortcutManager::AvailableAbility> available;
    std::set<uint64_t> listed;
    for (const uint64_t abilityId : creature->getAbilities()) {
        const HexAbility* ability = world->getAbility(abilityId);
        if (ability->getIconId() == 0) continue;
        available.push_back(
            {abilityId, ability->getTypeId(), getMatchingAbilityTypes(ability->getTypeId(), groups), 0, 0});
        // Marks the type as taken, so that an item with the same ability does not offer it a
        // second time.
        listed.insert(ability->getTypeId());
    }
    for (const uint64_t itemId : items) {
        const HexItem* item = world->getItem(itemId);
        for (const uint64_t abilityId : item->getAbilities()) {
            const HexAbility* ability = world->getAbility(abilityId);
            if (listed.count(ability->getTypeId()) != 0 || ability->getIconId() == 0 ||
                !ability->isUsableFromInventory()) {
                continue;
            }
            // The item's type is a 32-bit value widened with its sign.
            const auto itemType = static_cast<uint64_t>(static_cast<int64_t>(item->getProperty(HexItem::TYPE)));
            available.push_back({abilityId, ability->getTypeId(), getMatchingAbilityTypes(ability->getTypeId(), groups),
                                 itemId, itemType});
            // With two items that carry the same type, the first in walk order supplies it and the
            // second is skipped.
            listed.insert(ability->getTypeId());
        }
    }
    return available;
}

// Unlike the ability list, this one is not thinned by type: three potions of one type give three
// entries.
std::vector<HexAbilityShortcutManager::AvailableItem>
DebugAbilityMenu::collectShortcutItems(const std::vector<uint64_t>& items) const {
    std::vector<HexAbilityShortcutManager::AvailableItem> available;
    for (const uint64_t itemId : items) {
        if (getItemUseOnAbilities(itemId).empty()) continue;
        // The widening has to be the same wherever item types are handed to the shortcut manager.
        // A type of -2 becomes 18446744073709551614 here, and without the signed step in between
        // it could become 4294967294 and no longer compare equal.
        available.push_back(
            {itemId, static_cast<uint64_t>(static_cast<int64_t>(world->getItem(itemId)->getProperty(HexItem::TYPE)))});
    }
    return available;
}

bool DebugAbilityMenu::isItemInContainer(uint64_t itemId, uint64_t containerId) const {
    if (containerId == 0 || world->getContainerManager() == nullptr) return false;
    // The whole tree is searched, so an item inside a bag inside the container counts as
    // contained.
    const std::vector<uint64_t> items = getInventoryItems(containerId);
    return std::find(items.begin(), items.end(), itemId) != items.end();
}

bool DebugAbilityMenu::isItemInMainCreatureInventory(uint64_t itemId) const {
    return isItemInContainer(itemId, inventoryOf(world->getCreature(creatureId)));
}

// Rebuilds the slots from nothing. The hovered, armed and dragged slots are kept as plain indexes
// and not adjusted, which is why they are looked up again through slotAt.
void DebugAbilityMenu::updateAbilities() {
    HexAbilityShortcutManager* manager = world->getAbilityShortcutManager();
    if (manager == nullptr) return;
    const HexCreature* creature = world->getCreature(creatureId);
    const std::vector<uint64_t> items = getInventoryItems(inventoryOf(creature));
    // bind answers one pair for each slot, the ability id first and the item id second, and the
    // number of pairs sets the length of the bar.
    const auto bound = manager->bind(collectAvailableAbilities(creature, items), collectShortcutItems(items));
    const auto& shortcuts = manager->getShortcuts();
    slots.assign(bound.size(), AbilityBarSlot{});
    const auto count = static_cast<float>(slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        AbilityBarSlot& slot = slots[i];
        slot.abilityId = bound[i].first;
        slot.itemId = bound[i].second;
        // Nothing present fills this slot although a shortcut is set for it. Keeping the
        // shortcut's item type lets drawSlot show a dimmed icon and the tooltip name the item. The
        // size test covers a bar longer than the shortcut list.
        if (slot.abilityId == 0 && slot.itemId == 0 && i < shortcuts.size() &&
            shortcuts[i].kind != HexAbilityShortcut::EMPTY) {
            slot.ghostItemType = shortcuts[i].itemTypeId;
        }
        // Offsets start half the count to the left: with 10 slots they run from -5 to +4 spacings,
        // and slot 5 lies on center.x itself.
        slot.center = {center.x + SLOT_SPACING * (static_cast<double>(i) - static_cast<double>(count * 0.5f)),
                       center.y};
    }
}

void DebugAbilityMenu::subscribe_to_creature_events() {
    // The filter keeps the id it was made with. Without the clear, inventory news of the creature
    // controlled before would go on refreshing this bar.
    creatureSubscriptions.clear();
    creatureSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::INVENTORY_UPDATE_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processInventoryUpdateEvent(event); }, subscriptionLabel()));
}

void DebugAbilityMenu::subscribeAbility(uint64_t abilityId) {
    HexAbility* ability = world->getAbility(abilityId);
    // The ability's own flag is read when no state is known yet. Later subscriptions leave the
    // entry alone, so a state learnt from an event is not overwritten by a rebuild.
    if (ability->getTargetType() == HexAbility::TARGET_TOGGLE && abilityStates.count(abilityId) == 0) {
        abilityStates[abilityId] = ability->isActive() ? 1 : 0;
    }
    abilitySubscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ABILITY_STATE_EVENT, HexEvent::ABILITY_ID, abilityId,
        [this](HexEvent* event) { processAbilityStateEvent(event); }, subscriptionLabel()));
    abilitySubscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ABILITY_INFO_EVENT, HexEvent::ABILITY_ID, abilityId,
        [this](HexEvent* event) { processAbilityInfoEvent(event); }, subscriptionLabel()));
}

// Follows the same tree as getInventoryItems, with the same depth limit, but leaves subscriptions
// behind instead of collecting ids.
void DebugAbilityMenu::subscribeInventoryAbilities(uint64_t containerId, int depth) {
    if (containerId == 0 || depth > MAX_CONTAINER_DEPTH || world->getContainerManager() == nullptr) return;
    // The container itself is watched too, so the first item put into an empty bag is noticed.
    abilitySubscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CONTAINER_INFO_EVENT, HexEvent::CONTAINER_ID, containerId,
        [this](HexEvent* event) { processInventoryInfoEvent(event); }, subscriptionLabel()));
    const HexContainer* container = world->getContainerManager()->getContainer(containerId);
    for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
        const uint64_t itemId = container->getItemOnSlot(slot);
        if (itemId == 0) continue;
        // Both kinds of item news end in the same delayed refresh, since either can change what
        // the bar offers.
        for (const HexEvent::EventType type : {HexEvent::ITEM_INFO_EVENT, HexEvent::ITEM_ABILITY_INFO_EVENT}) {
            abilitySubscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
                type, HexEvent::ITEM_ID, itemId, [this](HexEvent* event) { processInventoryInfoEvent(event); },
                subscriptionLabel()));
        }
        const HexItem* item = world->getItem(itemId);
        for (const uint64_t abilityId : item->getAbilities()) subscribeAbility(abilityId);
        if (item->getContainerId() != 0) subscribeInventoryAbilities(item->getContainerId(), depth + 1);
    }
}

void DebugAbilityMenu::updateAbilitiesSubscriptions() {
    // Dropping the old handles first keeps abilities and items that are gone from refreshing the
    // bar. The callers here run from handles kept elsewhere, so this does not remove the handler
    // that is executing.
    abilitySubscriptions.clear();
    const HexCreature* creature = world->getCreature(creatureId);
    for (const uint64_t abilityId : creature->getAbilities()) subscribeAbility(abilityId);
    subscribeInventoryAbilities(inventoryOf(creature), 0);
}

// ---------------------------------------------------------------- events

void DebugAbilityMenu::processCreatureControlEvent(HexEvent* event) {
    const auto newCreature = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    if (HexCreatureControlManager::isOwnControlEvent(world, event)) {
        // The new id must be stored first, because the three calls after it read creatureId.
        creatureId = newCreature;
        updateAbilities();
        subscribe_to_creature_events();
        updateAbilitiesSubscriptions();
    }
    // This timer is set by any control event, not just by one that changes this bar's creature.
    // Assigning it replaces the handle of an earlier one, so the delay counts from the latest
    // event.
    if (!world->isServer()) {
        // A client learns its creature's abilities and inventory from the
        // server a moment after control changes: look again once they came.
        controlRefresh = EventHandler::subscribeToSteadyTickEvent(
            steadyNow() + 100, [this](HexEvent*) { updateAbilities(); }, subscriptionLabel());
    }
}

void DebugAbilityMenu::processCreatureSelectedEvent(HexEvent* event) {
    // The value 0 means that no creature is selected, which selectPressed tests before it predicts
    // a position.
    selectedCreature = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
}

void DebugAbilityMenu::processAbilityUpdateEvent(HexEvent* event) {
    // This subscription outlives a change of creature, so the comparison is made here against the
    // current id and not in a filter.
    if (event->getValue<uint64_t>(HexEvent::CREATURE_ID) != creatureId) return;
    updateAbilities();
    updateAbilitiesSubscriptions();
}

// The subscription already filters on the creature, so no id is compared here.
void DebugAbilityMenu::processInventoryUpdateEvent(HexEvent*) {
    updateAbilities();
    updateAbilitiesSubscriptions();
}

// The handler itself is held in abilitySubscriptions, which the rebuild clears. Waiting a tick
// keeps it from dropping its own subscription while it runs, and each new event replaces the
// refresh still waiting.
void DebugAbilityMenu::processInventoryInfoEvent(HexEvent*) {
    // Inventory news come in bursts: one refresh on the next steady tick.
    inventoryRefresh = EventHandler::subscribeToSteadyTickEvent(
        steadyNow() + 1,
        [this](HexEvent*) {
            updateAbilities();
            updateAbilitiesSubscriptions();
        },
        subscriptionLabel());
}

// The ids stay the same when an ability's details change, so the slots are rebuilt and the
// subscriptions left alone.
void DebugAbilityMenu::processAbilityInfoEvent(HexEvent*) { updateAbilities(); }

void DebugAbilityMenu::processAbilityStateEvent(HexEvent* event) {
    const auto abilityId = event->getValue<uint64_t>(HexEvent::ABILITY_ID);
    // The state is stored whatever the ability's type; isToggleShownActive looks at it for
    // toggles, where any value but 0 counts as on.
    abilityStates[abilityId] = event->getValue<int32_t>(HexEvent::ABILITY_STATE);
}

void DebugAbilityMenu::processMouseMoveEvent(HexEvent* event) {
    const auto x = event->getValue<int32_t>(HexEvent::POS_X);
    const auto y = event->getValue<int32_t>(HexEvent::POS_Y);
    mouseX = x;
    mouseY = y;
    const int32_t hovered = findSlotAt({static_cast<double>(x), static_cast<double>(y)});
    // The hover clock restarts on a change of slot alone, so small movements inside one slot do
    // not put off the tooltip. Leaving the bar is a change too and announces -1.
    if (hovered != hoveredSlot) {
        hoveredSlot = hovered;
        hoverStartTick = steadyNow();
        EventHandler::addEvent(HexEvent::makeAbilitySelectedSlotEvent(hovered));
    }
}

void DebugAbilityMenu::processMouseWorldMoveEvent(HexEvent* event) {
    mouseWorldPos = event->getValue<HexCoord>(HexEvent::POS);
    mouseFace = event->getValue<HexFace::Face>(HexEvent::TILE_FACE);
}

void DebugAbilityMenu::processMouseInventorySlotEvent(HexEvent* event) {
    // Container 0 means that the pointer is over no container slot, and an item target is then
    // looked for on the ground.
    mouseContainer = event->getValue<uint64_t>(HexEvent::CONTAINER_ID);
    mouseContainerSlot = event->getValue<uint32_t>(HexEvent::CONTAINER_INDEX);
}

void DebugAbilityMenu::processAbilitySlotSetItemRequestEvent(HexEvent* event) {
    const auto slot = event->getValue<int32_t>(HexEvent::SLOT_NUM);
    const auto itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    // A slot takes an item that the creature carries, at any depth, and that can be used on
    // something. Negative slots are refused before the cast below, where -1 would turn into a huge
    // index.
    if (slot < 0 || getItemUseOnAbilities(itemId).empty() || !isItemInMainCreatureInventory(itemId)) return;
    HexAbilityShortcutManager* manager = world->getAbilityShortcutManager();
    if (manager == nullptr) return;
    const auto itemType =
        static_cast<uint64_t>(static_cast<int64_t>(world->getItem(itemId)->getProperty(HexItem::TYPE)));
    manager->assignItem(static_cast<uint64_t>(slot), itemId, itemType);
    // assignItem changes the shortcut alone; the visible slot follows with this refresh.
    updateAbilities();
}

// ---------------------------------------------------------------- input

void DebugAbilityMenu::sendAbilityUseEvent(uint64_t abilityId, const HexCoord& pos, HexFace::Face face,
                                           uint64_t targetId) {
    // The request is put on the queue and nothing in the menu changes, so cooldowns and toggle
    // states arrive later through their own paths.
    EventHandler::addEvent(HexEvent::makeAbilityUseRequestEvent(creatureId, abilityId, pos, face, targetId));
}

void DebugAbilityMenu::setAbilityInTargetSelection(uint64_t abilityId) {
    if (abilityId == 0) {
        clearTargetSelection();
        return;
    }
    // Choosing the armed ability again changes nothing and sends no second cursor event.
    if (abilityId == targetAbility) return;
    targetAbility = abilityId;
    // A selection is either one ability or a list of candidates from an item. Setting one empties
    // the other, because selectPressed tests the ability first and would pass over the list.
    // targetSlot is left to the caller.
    targetCandidates.clear();
    EventHandler::addEvent(HexEvent::makeCursorUpdateEvent(1, id));
}

void DebugAbilityMenu::setItemShortcutInTargetSelection(int32_t slot, uint64_t itemId) {
    std::vector<uint64_t> abilities = getItemUseOnAbilities(itemId);
    // An item without a suitable ability leaves the current selection as it was.
    if (abilities.empty()) return;
    targetAbility = 0;
    targetCandidates = std::move(abilities);
    targetSlot = slot;
    EventHandler::addEvent(HexEvent::makeCursorUpdateEvent(1, id));
}

void DebugAbilityMenu::clearTargetSelection() {
    // This has to be read before the fields are emptied. The cursor event goes out when something
    // was armed, so the many calls made with nothing armed put no events on the queue.
    const bool armed = targetAbility != 0 || !targetCandidates.empty();
    targetAbility = 0;
    targetCandidates.clear();
    targetSlot = -1;
    if (armed) EventHandler::addEvent(HexEvent::makeCursorUpdateEvent(0, id));
}

bool DebugAbilityMenu::isTargetSelectionKey(HexInputLibrary::Action action) const {
    // With slot 2 armed, the action ABILITY_1 + 2 matches. The test for -1 keeps the action just
    // before ABILITY_1 from matching when no slot is armed.
    return targetSlot != -1 && static_cast<int32_t>(action) == HexInputLibrary::ABILITY_1 + targetSlot;
}

void DebugAbilityMenu::abilityUseAction(int32_t slot) {
    const AbilityBarSlot* entry = slotAt(slot);
    if (entry == nullptr) return;
    // An item slot arms all fitting abilities of the item as candidates, and which of them is used
    // is settled when the target is clicked.
    if (entry->itemId != 0) {
        setItemShortcutInTargetSelection(slot, entry->itemId);
        return;
    }
    if (entry->abilityId == 0) return;
    switch (world->getAbility(entry->abilityId)->getTargetType()) {
    case HexAbility::TARGET_NONE:
    case HexAbility::TARGET_SELF:
    case HexAbility::TARGET_TOGGLE:
    case HexAbility::TARGET_CRAFT:
        // No target is needed, so position, face and target id are placeholders. A selection still
        // open from another slot ends with the use.
        sendAbilityUseEvent(entry->abilityId, HexCoord(), HexFace::FACE_TOP, 0);
        clearTargetSelection();
        break;
    case HexAbility::TARGET_GROUND:
    case HexAbility::TARGET_CREATURE:
    case HexAbility::TARGET_ITEM:
        setAbilityInTargetSelection(entry->abilityId);
        // Set after the call, and also when the same ability was armed already, so that the mark
        // moves to the slot chosen last.
        targetSlot = slot;
        break;
    default: break;
    }
}

void DebugAbilityMenu::adoptPointerPick() {
    // A click that comes in one batch with the pointer's move onto a creature
    // (a quick hand, or a slow frame) is read before that move's
    // announcements, which wait behind it in the queue: the use would go at
    // whatever the pointer was over before, on open ground at no creature,
    // which the server answers as out of reach. The renderer picked the cell
    // under the pointer on the move itself. Over a window the hovered entry
    // of the creature list stays the selection.
    const PointerPick::Pick& pick = PointerPick::get();
    // A serial of 0 means that nothing has been picked yet, and the stored values are kept.
    if (pick.serial == 0 || (interface != nullptr && interface->isMouseOverMenu())) return;
    // Cell, face and creature are replaced together, so a use never combines the cell of one pick
    // with the creature of another.
    mouseWorldPos = pick.cell;
    mouseFace = pick.face;
    selectedCreature = HexDrawInterpolator::findPickedCreature(world, pick.cell, pick.face, pick.point);
}

void DebugAbilityMenu::selectPressed() {
    // The stored pointer values are corrected when a use is about to go out; an ordinary click
    // leaves them to the mouse events.
    if (targetAbility != 0 || !targetCandidates.empty()) adoptPointerPick();
    if (targetAbility != 0) {
        // The check is made before the request is queued, but it does not hold the request back.
        // Its result decides further down whether the ability stays armed.
        HexAbility* ability = world->getAbility(targetAbility);
        const HexAbility::ExecuteCheckResult check =
            ability->canExecute(creatureId, mouseWorldPos, mouseFace, selectedCreature);
        switch (ability->getTargetType()) {
        case HexAbility::TARGET_GROUND: {
            HexCoord pos = mouseWorldPos;
            // Over a creature, the ability is aimed at the place where the creature is predicted
            // to be, not at the cell under the pointer. The request still names no target
            // creature.
            if (selectedCreature != 0) {
                pos = HexAbilityTargetResolver::getPredictedCreaturePos(world, creatureId, ability->getTypeId(),
                                                                        selectedCreature);
            }
            sendAbilityUseEvent(targetAbility, pos, mouseFace, 0);
            break;
        }
        case HexAbility::TARGET_CREATURE:
            sendAbilityUseEvent(targetAbility, HexCoord(), HexFace::FACE_TOP, selectedCreature);
            break;
        case HexAbility::TARGET_ITEM: {
            uint64_t item = 0;
            // An item in a window goes before one on the ground. The ground is considered when the
            // pointer is on the top face of a cell within the terrain.
            if (mouseContainer != 0) {
                item = world->getContainerManager()
                           ->getContainer(mouseContainer)
                           ->getItemOnSlot(static_cast<int32_t>(mouseContainerSlot));
            } else if (mouseFace == HexFace::FACE_TOP) {
                HexTerrain* terrain = world->getTerrain();
                if (terrain != nullptr && terrain->checkInBounds(mouseWorldPos)) {
                    const auto& items = terrain->getTile(mouseWorldPos).getItems();
                    // The last item in the tile's list is taken when several lie there.
                    if (!items.empty()) item = items.back();
                }
            }
            // Without an item no request goes out, yet the test below can still end the selection.
            if (item != 0) sendAbilityUseEvent(targetAbility, mouseWorldPos, mouseFace, item);
            break;
        }
        default: break;
        }
        // Abilities without a shared cooldown can be aimed again with further
        // clicks; the others, and a use the creature cannot pay, end it.
        if (ability->getDelayGroup() != HexAbility::NO_GROUP || check == HexAbility::NOT_ENOUGH_STAMINA ||
            check == HexAbility::NOT_ENOUGH_MANA || check == HexAbility::NOT_ENOUGH_NUTRITION) {
            // Other failed checks leave an ability without a group armed, so the next click can
            // try a better target.
            clearTargetSelection();
        }
    } else if (!targetCandidates.empty()) {
        HexAbilityTargetResolver::executeTargetSelection(world, targetCandidates, creatureId, selectedCreature,
                                                         mouseContainer, mouseContainerSlot, mouseWorldPos, mouseFace,
                                                         id);
        // The resolver is given the candidates and this menu's id but not the slot, so the slot's
        // mark is removed here.
        targetSlot = -1;
    } else {
        // Nothing is armed on this path, so the call sends no cursor event and just makes sure
        // that no slot stays marked.
        clearTargetSelection();
    }

    const AbilityBarSlot* hovered = slotAt(hoveredSlot);
    // The press also remembers its slot, since click and drag cannot be told apart before the
    // release. An empty slot is remembered too.
    if (hovered != nullptr && dragSlot == -1) {
        dragSlot = hoveredSlot;
        uint64_t sprite = 0;
        if (hovered->abilityId != 0) {
            sprite = world->getAbility(hovered->abilityId)->getIconId();
        } else if (hovered->itemId != 0) {
            sprite = itemSpriteId(hovered->itemId);
        }
        // Slots that hold just an absent item have no sprite at this point and leave the cursor
        // alone, but they can still be dragged.
        if (sprite != 0) EventHandler::addEvent(HexEvent::makeCursorCustomUpdateEvent(sprite, 0, 0, 1));
    }
}

void DebugAbilityMenu::releaseDragCursor() {
    // Sprite 0 takes the carried icon off the cursor. It belongs with the reset of dragSlot, as a
    // slot left there would block the next press from starting a drag.
    EventHandler::addEvent(HexEvent::makeCursorCustomUpdateEvent(0, 0, 0, 1));
    dragSlot = -1;
}

// The release settles what the press began: off the bar it may clear the shortcut, on another slot
// it swaps the two, and on the same slot it uses the content.
void DebugAbilityMenu::selectReleased() {
    HexAbilityShortcutManager* manager = world->getAbilityShortcutManager();
    const AbilityBarSlot* hovered = slotAt(hoveredSlot);
    if (hovered == nullptr) {
        // Neither the press nor the release was on the bar, so the click belongs to something
        // else.
        if (dragSlot == -1) return;
        const auto from = static_cast<size_t>(dragSlot);
        // The bar and the shortcut list can differ in length, so the index is checked against the
        // list before it is read.
        if (manager != nullptr && from < manager->getShortcuts().size()) {
            const HexAbilityShortcut& shortcut = manager->getShortcuts()[from];
            const AbilityBarSlot* source = slotAt(dragSlot);
            // A slot that vanished during the drag counts as absent, just like one whose ability
            // id is 0.
            const bool abilityAbsent = source == nullptr || source->abilityId == 0;
            // A present ability cannot be taken off the bar: the next refresh
            // would put it back in the first free slot anyway.
            if (shortcut.kind == HexAbilityShortcut::ITEM ||
                (shortcut.kind == HexAbilityShortcut::ABILITY && abilityAbsent)) {
                manager->clear(from);
                updateAbilities();
            }
        }
        releaseDragCursor();
        return;
    }
    if (dragSlot != -1 && dragSlot != hoveredSlot) {
        if (manager != nullptr) {
            // Positions are exchanged and nothing is overwritten: dragging slot 1 onto slot 4
            // leaves the content of 4 in slot 1.
            manager->swap(static_cast<uint64_t>(hoveredSlot), static_cast<uint64_t>(dragSlot));
            updateAbilities();
        }
        releaseDragCursor();
        return;
    }
    // A click is a press and a release on the same slot: a release that
    // ends a drag begun elsewhere (a window moved by its title, an item
    // carried from the inventory) uses nothing.
    if (dragSlot == -1) return;
    // The press has already used or dropped an earlier selection, so an ability armed here waits
    // for the next press.
    abilityUseAction(hoveredSlot);
    releaseDragCursor();
}

void DebugAbilityMenu::processInputActionEvent(HexEvent* event) {
    const auto action = static_cast<HexInputLibrary::Action>(event->getValue<int32_t>(HexEvent::INPUT_ACTION));
    const auto keyAction = event->getValue<int32_t>(HexEvent::KEY_ACTION);
    // The range test and the slot index below rely on the ten ability actions having consecutive
    // values.
    const bool abilityKey = action >= HexInputLibrary::ABILITY_1 && action <= HexInputLibrary::ABILITY_10;
    if (action == HexInputLibrary::SELECT) {
        if (keyAction == HexInputLibrary::KEY_PRESS) {
            selectPressed();
        } else if (keyAction == HexInputLibrary::KEY_RELEASE) {
            selectReleased();
        }
        return;
    }
    if (keyAction == HexInputLibrary::KEY_PRESS) {
        // Actions ordered before PAUSE are ignored here and leave an armed ability armed. The
        // order of the enum therefore matters: moving an action across PAUSE changes whether it
        // cancels aiming.
        if (action < HexInputLibrary::PAUSE) return;
        // Any other key from there on cancels the aim. The armed slot's own key does not, so
        // pressing it again keeps the selection without a flicker of the cursor.
        if (!isTargetSelectionKey(action)) clearTargetSelection();
        if (abilityKey) {
            // A second press with no other state recorded in between is ignored, so one key stroke
            // uses the ability once.
            if (keyStates[action] != HexInputLibrary::KEY_PRESS) {
                const int32_t slot = action - HexInputLibrary::ABILITY_1;
                // The keys cover ten slots, but the bar may be shorter.
                if (static_cast<size_t>(slot) < slots.size()) abilityUseAction(slot);
            }
            keyStates[action] = HexInputLibrary::KEY_PRESS;
        }
        return;
    }
    // Storing the release lets the next press of this key count again.
    if (abilityKey) keyStates[action] = keyAction;
}

// ---------------------------------------------------------------- what a frame shows

std::optional<double> DebugAbilityMenu::getCooldownFraction(int32_t slot) const {
    // Two waits can apply at once, the one shared by the delay group and the ability's own. The
    // fraction belongs to the one with more ticks left, because that one decides when the ability
    // is ready.
    const AbilityBarSlot* entry = slotAt(slot);
    if (entry == nullptr || entry->abilityId == 0) return std::nullopt;
    const HexAbility* ability = world->getAbility(entry->abilityId);
    const auto [start, duration] =
        world->getCreature(creatureId)->getAbilityGroupCooldownTicks(ability->getDelayGroup());
    const uint32_t end = start + duration;
    const uint32_t now = TickHandler::getInstance()->getTick();
    const uint32_t remaining = ability->getRemainingCooldown();
    // With start 100, duration 50 and now 120, the group has 30 ticks left. An own remainder of 10
    // gives 30 / 50 = 0.6, while an own remainder of 40 out of 80 gives 0.5. On a tie the
    // ability's own wait is shown.
    if (now < end) {
        const uint32_t group = end - now;
        if (remaining < group) return static_cast<double>(group) / static_cast<double>(duration);
        return static_cast<double>(remaining) / static_cast<double>(ability->getCooldown());
    }
    // No fraction makes drawSlot leave out the arc. The second test also keeps the division below
    // from having a divisor of 0.
    if (remaining == 0 || ability->getCooldown() == 0) return std::nullopt;
    return static_cast<double>(remaining) / static_cast<double>(ability->getCooldown());
}

std::vector<TooltipDrawer::Line> DebugAbilityMenu::buildTooltipLines(int32_t slot) const {
    std::vector<TooltipDrawer::Line> lines;
    const AbilityBarSlot* entry = slotAt(slot);
    // No lines come back for a slot that does not exist, and none for an empty one further down.
    if (entry == nullptr) return lines;
    const std::array<float, 3> titleColor{0.9f, 0.9f, 0.9f};
    const std::array<float, 3> detailColor{0, 0, 0};
    auto detail = [&](std::string text) { lines.push_back({std::move(text), detailColor, 1}); };
    if (entry->abilityId != 0) {
        const HexAbility* ability = world->getAbility(entry->abilityId);
        const HexAbilityLibrary* library = HexAbilityLibrary::getInstance();
        const uint64_t type = ability->getTypeId();
        const HexCreature* creature = world->getCreature(creatureId);
        lines.push_back({library->getAbilityName(type), titleColor, 0});
        if (ability->getStaminaCost() > 0) detail("Stamina cost: " + std::to_string(ability->getStaminaCost()));
        const auto& mana = ability->getManaCosts();
        // The loop stops at the shorter of the two lists, so a cost without a colour name is left
        // out and not read past the end.
        for (size_t color = 0; color < mana.size() && color < mana_color_names.size(); ++color) {
            if (mana[color] <= 0) continue;
            // The plus sign marks a base cost that can rise: a red cost of 3 reads "Red mana cost:
            // 3+".
            detail(std::string(mana_color_names[color]) + " mana cost: " + std::to_string(mana[color]) +
                   (library->hasVariableManaCost(type) ? "+" : ""));
        }
        if (ability->getNutritionCost() > 0) detail("Nutrition cost: " + std::to_string(ability->getNutritionCost()));
        const std::pair<const char*, uint64_t> rolls[] = {
            {"Damage", library->getAbilityAttackRollId(type)},
            {"Heals", library->getAbilityHealRollId(type)},
            {"Raised experience", library->getAbilityExperienceRollId(type)}};
        for (const auto& [label, rollId] : rolls) {
            // A roll that is unknown or empty adds no line, so an ability that just heals shows no
            // damage.
            if (auto text = describeAbilityRoll(world, label, rollId, creature, ability)) detail(std::move(*text));
        }
        // A factor of 1 changes nothing and is not mentioned.
        if (ability->getDiceMultiplier() != 1) detail("Dice bonuses: x" + std::to_string(ability->getDiceMultiplier()));
        if (const HexStatusEffectDescriptionManager* descriptions = world->getStatusEffectDescriptionManager()) {
            for (const auto& effect : library->getAbilitySwapPropertyEffects(type)) {
                std::string text = descriptions->generateDescription(effect);
                if (!text.empty()) detail(std::move(text));
            }
        }
        return lines;
    }
    // The remembered type serves a slot whose item is absent; a real item replaces it just below.
    uint64_t itemType = entry->ghostItemType;
    if (entry->itemId != 0) {
        itemType =
            static_cast<uint64_t>(static_cast<int64_t>(world->getItem(entry->itemId)->getProperty(HexItem::TYPE)));
    }
    // A present item gets its name even if its type is 0. Without an item, type 0 means an empty
    // slot, which has no tooltip text.
    if (entry->itemId != 0 || itemType != 0) {
        lines.push_back({HexItemLibrary::getInstance()->getItemName(itemType), titleColor, 0});
    }
    return lines;
}

// ---------------------------------------------------------------- drawing

uint64_t DebugAbilityMenu::itemSpriteId(uint64_t itemId) const {
    const HexItem* item = world->getItem(itemId);
    const int32_t tile = item->getProperty(HexItem::TILE_ID);
    // An item that stands for a tile is drawn with the tile type's graphics, and its own graphics
    // count only when there is no tile.
    if (tile != 0) {
        return static_cast<uint64_t>(static_cast<uint32_t>(
            HexTileLibrary::getInstance()->getTileTypeProperty(static_cast<uint64_t>(tile), HexTile::GRAPHICS)));
    }
    // The value is widened without its sign, unlike the item types above: -1 becomes 4294967295,
    // so a sprite id stays within 32 bits.
    return static_cast<uint64_t>(static_cast<uint32_t>(item->getProperty(HexItem::GRAPHICS)));
}

void DebugAbilityMenu::draw() {
    for (size_t i = 0; i < slots.size(); ++i) drawSlot(static_cast<int32_t>(i));
    // Drawn after the slots so that it lies on top of them.
    drawTooltip();
}

void DebugAbilityMenu::drawSlot(int32_t index) {
    const AbilityBarSlot& slot = slots[static_cast<size_t>(index)];
    const std::optional<double> cooldown = getCooldownFraction(index);
    SpriteSheets* sprites = SpriteSheets::getInstance();
    const double dark = 14.0 / 255.0;

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslated(slot.center.x, slot.center.y, 0);
    // Two matrices are nested. The outer one moves to the slot's centre; this inner one also
    // scales by the radius, so the hexagon can be drawn at unit size.
    glPushMatrix();
    glScaled(SLOT_RADIUS, SLOT_RADIUS, 1);

    if (DebugSpriteDrawer* skin = InterfaceMetrics::getSheet(InterfaceMetrics::MENU_SKIN_IMAGE_NAME)) {
        // The frame's zoom grows in proportion to the interface's width and to the skin's frame
        // height.
        const double zoom = interface->getSize().x * InterfaceMetrics::getSkinFrameHeight() / 14112.0;
        skin->draw2dHexagonPointyTop(0, 0, zoom);
    }
    uint64_t content = 0;
    bool ghost = false;
    if (slot.abilityId != 0) {
        content = world->getAbility(slot.abilityId)->getIconId();
    } else if (slot.itemId != 0) {
        content = itemSpriteId(slot.itemId);
    } else if (slot.ghostItemType != 0) {
        // With no item to ask, the type's properties supply the picture, by the same rule as in
        // itemSpriteId: the tile first, then the graphics.
        const auto& properties = HexItemLibrary::getInstance()->getItemTypeProperties(slot.ghostItemType);
        const int32_t tile = properties[HexItem::TILE_ID];
        content = tile != 0
                      ? static_cast<uint64_t>(static_cast<uint32_t>(HexTileLibrary::getInstance()->getTileTypeProperty(
                            static_cast<uint64_t>(tile), HexTile::GRAPHICS)))
                      : static_cast<uint64_t>(static_cast<uint32_t>(properties[HexItem::GRAPHICS]));
        ghost = true;
    }
    if (content != 0) {
        if (DebugSpriteDrawer* sheet = sprites->getSprite(content)) sheet->draw2dHexagonPointyTop(0, 0, 1.0);
    }
    if (ghost) {
        // A black hexagon at 60 percent opacity goes over the icon, so it must come after the
        // sprite.
        glColor4f(0, 0, 0, 0.6f);
        glBegin(GL_TRIANGLE_FAN);
        glVertex2d(0, 0);
        for (const auto& point : HexDraw::POINTY_TOP_HEX_POINTS) glVertex2d(point.x, point.y);
        glEnd();
    }

    glLineWidth(3);
    if (slot.abilityId != 0 || slot.itemId != 0) {
        // The armed slot keeps its yellow edge even while hovered. Other filled slots turn green
        // under the pointer, and empty or dimmed ones turn grey.
        if (index == targetSlot) {
            glColor3d(0.6, 0.6, 0.1);
        } else if (index != hoveredSlot) {
            glColor3d(dark, dark, dark);
        } else {
            glColor3d(0.1, 0.6, 0.1);
        }
    } else if (index == hoveredSlot) {
        glColor3d(0.3, 0.3, 0.3);
    } else {
        glColor3d(dark, dark, dark);
    }
    // A line strip does not join its last point to the first, so a closed edge depends on the
    // point list ending where it began.
    glBegin(GL_LINE_STRIP);
    for (const auto& point : HexDraw::POINTY_TOP_HEX_POINTS) glVertex2d(point.x, point.y);
    glEnd();
    if (cooldown) {
        // The arc is drawn over the edge just finished, with the same line width, and needs the
        // unit scale that is still in force.
        glColor3d(0.3, 0.3, 0.3);
        HexagonOutlineDrawer::drawPartialPointyTop(*cooldown);
    }
    // From here the scale is gone and coordinates are offsets from the slot's centre, so the 15
    // and 10 below are not multiplied by the radius.
    glPopMatrix();

    if (isToggleShownActive(index)) {
        glColor3d(0.6, 0, 0);
        glBegin(GL_LINES);
        glVertex2d(-15, -15);
        glVertex2d(15, 15);
        glVertex2d(15, -15);
        glVertex2d(-15, 15);
        glEnd();
    }
    const std::string label = getKeyLabel(index);
    if (!label.empty()) DebugTextDrawer::drawOutlinedText2dRightAligned(label, {-15, 10}, 0, {0.6f, 0.6f, 0.6f});
    glPopMatrix();
    // Line width and colour are global in OpenGL. Resetting them keeps the thick lines and the
    // label's grey out of whatever is drawn next.
    glLineWidth(1);
    glColor4f(1, 1, 1, 1);
}

bool DebugAbilityMenu::isToggleShownActive(int32_t slot) const {
    const AbilityBarSlot* entry = slotAt(slot);
    if (entry == nullptr || entry->abilityId == 0 ||
        world->getAbility(entry->abilityId)->getTargetType() != HexAbility::TARGET_TOGGLE) {
        return false;
    }
    // The state comes from what the events reported, not from the ability at this moment. An
    // ability with no entry counts as off.
    const auto state = abilityStates.find(entry->abilityId);
    return state != abilityStates.end() && state->second != 0;
}

bool DebugAbilityMenu::isTooltipDue() const {
    // The slot is looked up again because a refresh may have shortened the bar since the pointer
    // entered it.
    return slotAt(hoveredSlot) != nullptr && steadyNow() - hoverStartTick >= TOOLTIP_DELAY;
}

void DebugAbilityMenu::drawTooltip() {
    if (!isTooltipDue()) return;
    // The lines are built anew for each frame, so costs and dice in an open tooltip follow changes
    // without the pointer moving.
    const std::vector<TooltipDrawer::Line> lines = buildTooltipLines(hoveredSlot);
    TooltipDrawer::draw(lines, static_cast<float>(mouseX), static_cast<float>(mouseY), interface->getSize(), true);
}
