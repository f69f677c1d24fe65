/*
 * Turns an item into loot through the shared loot library, passing on the item's graphics value.
 * lootItem settles a position first, then spawns, then queues the effect, and erases last, while
 * spawnLoot takes a position from the caller and leaves the item in the world.
 */
#include "items/HexItemLootManager.h"

#include "Diagnostics.h"
#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "items/HexInventoryTracker.h"
#include "items/HexItem.h"
#include "items/HexItemMovementHandler.h"
#include "items/HexItemReachabilityCalculator.h"
#include "items/HexLootLibrary.h"

HexItemLootManager::HexItemLootManager(HexWorld* world) : world(world) {}

HexItemLootManager::~HexItemLootManager() = default;

void HexItemLootManager::lootItem(uint64_t itemId, uint64_t lootId) {
    HexItem* item = world->getItem(itemId);
    auto [onTile, pos] = HexItemReachabilityCalculator::getItemTile(world, item);
    if (!onTile) {
        const HexInventoryTracker* tracker = world->getInventoryTracker();
        // A world without an inventory tracker counts as "no owner", the same answer as an owner
        // id of 0.
        const uint64_t owner = tracker != nullptr ? tracker->getContainerOwner(item->getPosContainerId()) : 0;
        if (owner == 0) {
            // Neither on the ground nor carried: the loot would land at the
            // world's origin, so the item is left as it is.
            DiagnosticLine("HexItemLootManager", "lootItem", __LINE__).value("item_id", itemId)
                << "Item lies nowhere to be looted.";
            return;
        }
        pos = world->getCreature(owner)->getPos();
    }
    // The graphics value is read from the item here, so the spawn has to run before the erase
    // below.
    HexLootLibrary::getInstance()->spawnLoot(lootId, pos, static_cast<uint64_t>(item->getProperty(HexItem::GRAPHICS)),
                                             nullptr, world, false, 1.0);
    // Effect id 0 means the loot has no effect, and no event is queued for it.
    if (const uint64_t effect = HexLootLibrary::getInstance()->getLootEffect(lootId); effect != 0) {
        EventHandler::addEvent(HexEvent::makeTriggerEffectEvent(pos, 0, effect));
    }
    // Erasing through the movement handler also takes the item out of its tile or slot and lets a
    // stack that stood on it fall.
    world->getItemMovementHandler()->eraseItem(itemId);
}

void HexItemLootManager::spawnLoot(const HexCoord& pos, uint64_t lootId, uint64_t itemId) {
    const HexItem* item = world->getItem(itemId);
    HexLootLibrary::getInstance()->spawnLoot(lootId, pos, static_cast<uint64_t>(item->getProperty(HexItem::GRAPHICS)),
                                             nullptr, world, false, 1.0);
}
