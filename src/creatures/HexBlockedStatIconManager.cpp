/*
 * Shows an icon effect on a creature for each stat that an item in its inventory blocks. The map
 * icons records, per creature and item, the source ids of the effects added, and those ids are the
 * only way to take the effects off again, so map and creature must change together. Inventory
 * updates adjust single items, while creation and the end of loading rebuild a creature from its
 * inventory slots. While a world loads, the creation and inventory handlers do nothing and the
 * rebuild at the end makes up for them.
 */
#include "creatures/HexBlockedStatIconManager.h"

#include "HexIdMaker.h"
#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "creatures/HexStatusEffectDescriptionManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"

#include <string>
#include <utility>

namespace {

using P = HexCreature::Property;
constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

// Item block -> the creature property its icon describes, in icon order.
constexpr std::pair<HexItem::Property, P> block_table[] = {
    {HexItem::BLOCKED_HEALTH, P::BLOCKED_HEALTH},         {HexItem::BLOCKED_STAMINA, P::BLOCKED_STAMINA},
    {HexItem::BLOCKED_BLUE_MANA, P::BLOCKED_BLUE_MANA},   {HexItem::BLOCKED_RED_MANA, P::BLOCKED_RED_MANA},
    {HexItem::BLOCKED_BROWN_MANA, P::BLOCKED_BROWN_MANA}, {HexItem::BLOCKED_WHITE_MANA, P::BLOCKED_WHITE_MANA},
    {HexItem::BLOCKED_BLACK_MANA, P::BLOCKED_BLACK_MANA}};

} // namespace

HexBlockedStatIconManager::HexBlockedStatIconManager(HexWorld* world) : world(world) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_CREATED_EVENT, [this](HexEvent* event) { processCreatureCreatedEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::INVENTORY_UPDATE_EVENT, [this](HexEvent* event) { processInventoryUpdateEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_DESTROYED_EVENT, [this](HexEvent* event) { processCreatureDestroyedEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::WORLD_LOADING_START_EVENT, [this](HexEvent* event) { processWorldLoadingStartEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::WORLD_LOADING_COMPLETE_EVENT,
        [this](HexEvent* event) { processWorldLoadingCompleteEvent(event); }, subscriptionLabel()));
}

HexBlockedStatIconManager::~HexBlockedStatIconManager() = default;

// Returns a copy, so the caller's list stays valid when the icons are later removed or rebuilt.
std::vector<uint64_t> HexBlockedStatIconManager::getItemIcons(uint64_t creatureId, uint64_t itemId) const {
    auto creature = icons.find(creatureId);
    if (creature == icons.end()) return {};
    auto item = creature->second.find(itemId);
    return item == creature->second.end() ? std::vector<uint64_t>{} : item->second;
}

void HexBlockedStatIconManager::addItemIcons(uint64_t creatureId, uint64_t itemId) {
    if (itemId == 0) {
        return;
    }
    // Dropping earlier icons first makes a repeated call harmless: the item's effects are replaced
    // instead of doubled, and no source id is lost when the map entry is overwritten below.
    removeItemIcons(creatureId, itemId);
    HexCreature* creature = world->getCreature(creatureId);
    if (creature == HexCreature::getInvalidCreature()) {
        return; // the shared placeholder carries no effects
    }
    const HexItem* item = world->getItem(itemId);
    HexStatusEffectDescriptionManager* descriptions = world->getStatusEffectDescriptionManager();
    std::vector<uint64_t> made;
    // One icon for each nonzero block: an item blocking 10 health and 5 stamina gets two effects
    // with two source ids, health first as in the table.
    for (const auto& [itemBlock, creatureBlock] : block_table) {
        const int32_t value = item->getProperty(itemBlock);
        if (value == 0) continue;
        // One fresh id links the description, the effect and the entry in icons, so each icon has
        // its own text and can be removed alone.
        const uint64_t sourceId = HexIdMaker::getInstance()->getUniqueId();
        // Serves only as input for the text and is not added to the creature. The effect that is
        // added has the type STAT_ICON, so the blocked amount is not applied from here.
        HexCreature::StatEffect described;
        described.type = HexCreature::STAT_DELTA;
        described.property = creatureBlock;
        described.value = value;
        // Without a description manager the icons are still added, just without text.
        if (descriptions != nullptr) {
            descriptions->addDescription(sourceId, descriptions->generateDescription(described));
        }
        HexCreature::StatEffect icon;
        icon.type = HexCreature::STAT_ICON;
        icon.property = P::VALID;
        icon.iconId = static_cast<uint64_t>(static_cast<int64_t>(item->getProperty(HexItem::GRAPHICS)));
        creature->addStatEffect(sourceId, icon);
        made.push_back(sourceId);
    }
    // Items that block nothing leave no entry, so the map holds only items that have icons.
    if (!made.empty()) {
        icons[creatureId][itemId] = std::move(made);
    }
}

// Does nothing for an item without recorded icons, so callers need not know whether it had any.
// The effects are taken off before the entry goes, because the entry holds the only list of their
// ids.
void HexBlockedStatIconManager::removeItemIcons(uint64_t creatureId, uint64_t itemId) {
    auto creature = icons.find(creatureId);
    if (creature == icons.end()) return;
    auto item = creature->second.find(itemId);
    if (item == creature->second.end()) return;
    HexCreature* record = world->getCreature(creatureId);
    for (uint64_t sourceId : item->second) {
        record->removeStatEffect(sourceId);
    }
    creature->second.erase(item);
    // A creature whose last item entry is gone is dropped too, so no empty inner map stays behind.
    if (creature->second.empty()) {
        icons.erase(creature);
    }
}

// Takes the effects off directly and erases the creature's entry once at the end; calling
// removeItemIcons in the loop would erase from the map being walked.
void HexBlockedStatIconManager::clearCreatureIcons(uint64_t creatureId) {
    auto creature = icons.find(creatureId);
    if (creature == icons.end()) return;
    HexCreature* record = world->getCreature(creatureId);
    for (const auto& [itemId, sourceIds] : creature->second) {
        for (uint64_t sourceId : sourceIds) {
            record->removeStatEffect(sourceId);
        }
    }
    icons.erase(creature);
}

// Clears before the check for life, so a dead creature ends up with no icons instead of keeping
// its old ones.
void HexBlockedStatIconManager::recalculate(uint64_t creatureId) {
    clearCreatureIcons(creatureId);
    const HexCreature* creature = world->getCreature(creatureId);
    if (creature->getProperty(P::ALIVE, EFFECTIVE) == 0) {
        return;
    }
    const HexContainer* inventory = world->getContainerManager()->getContainer(
        static_cast<uint64_t>(static_cast<int64_t>(creature->getProperty(P::INVENTORY_ID, EFFECTIVE))));
    for (int32_t slot = 0; slot < inventory->getNumSlots(); ++slot) {
        // An item id of 0 is ignored by addItemIcons, so the slots need no check here.
        addItemIcons(creatureId, inventory->getItemOnSlot(slot));
    }
}

void HexBlockedStatIconManager::processCreatureCreatedEvent(HexEvent* event) {
    // Skipped while loading, because the completion handler goes over every creature anyway.
    if (!loading) recalculate(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
}

void HexBlockedStatIconManager::processInventoryUpdateEvent(HexEvent* event) {
    if (loading) {
        return;
    }
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    // Done whatever container the update names, as an item without icons is simply passed over.
    // When item 9 replaces item 7 in an inventory slot, the icons of 7 go here and those of 9 are
    // added below; for a slot in a bag nothing is added.
    removeItemIcons(creatureId, event->getValue<uint64_t>(HexEvent::OLD_ITEM_ID));
    const auto itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    // Updates come for the bags in the inventory too; only items on the
    // inventory container's own slots block anything.
    const uint64_t inventory = static_cast<uint64_t>(static_cast<int64_t>(
        world->getCreature(creatureId)->getProperty(P::INVENTORY_ID, EFFECTIVE)));
    if (event->getValue<uint64_t>(HexEvent::CONTAINER_ID) == inventory) {
        addItemIcons(creatureId, itemId);
    }
}

void HexBlockedStatIconManager::processCreatureDestroyedEvent(HexEvent* event) {
    // The creature is going: its effects go with it.
    icons.erase(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
}

// From here until the completion event, icons are not kept in step with creations and inventory
// changes.
void HexBlockedStatIconManager::processWorldLoadingStartEvent(HexEvent*) { loading = true; }

// Catches up on what was skipped. Each creature is cleared before it is rebuilt, so icons from
// before the load are not doubled.
void HexBlockedStatIconManager::processWorldLoadingCompleteEvent(HexEvent*) {
    loading = false;
    for (const auto& entry : world->getAllCreatures()) {
        recalculate(entry.first);
    }
}
