/*
 * Turns a creature's death into a corpse on its position and fills that corpse. The death event
 * leads to spawnLoot, which makes the corpse, moves inventory items into it, hands it to the loot
 * library and finally moves in the stomach's contents. Items go into the first empty slot, so this
 * order decides what still fits when the corpse is small.
 */
#include "creatures/HexLootManager.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemMovementHandler.h"
#include "items/HexItemRecolor.h"
#include "items/HexLootLibrary.h"
#include "random/HexRandom.h"

#include <string>

namespace {
constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

// Properties are signed 32-bit values, and going through uint32_t keeps a negative one from being
// sign-extended: -1 becomes 4294967295, not 18446744073709551615.
uint64_t idProperty(const HexCreature* creature, HexCreature::Property property) {
    return static_cast<uint64_t>(static_cast<uint32_t>(creature->getProperty(property, EFFECTIVE)));
}
} // namespace

HexLootManager::HexLootManager(HexWorld* world) : world(world) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::DEATH_EVENT, [this](HexEvent* event) { processCreatureDeathEvent(event); }, subscriptionLabel()));
}

HexLootManager::~HexLootManager() = default;

void HexLootManager::processCreatureDeathEvent(HexEvent* event) {
    spawnLoot(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
}

// The creature must still be in the world, because each step looks it up again by id.
// dropLostItems is called even when there is no corpse (id 0), since its random draw has to happen
// for every death.
void HexLootManager::spawnLoot(uint64_t creatureId) {
    const uint64_t corpse = spawnCorpse(creatureId);
    dropLostItems(creatureId, corpse);
    const uint64_t lootId = idProperty(world->getCreature(creatureId), HexCreature::LOOT);
    if (corpse != 0) HexLootLibrary::getInstance()->spawnLoot(lootId, corpse, world, false, 1.0);
    dropStomachItems(creatureId, corpse);
}

uint64_t HexLootManager::spawnCorpse(uint64_t creatureId) {
    const HexCreature* creature = world->getCreature(creatureId);
    const uint64_t corpseType = idProperty(creature, HexCreature::CORPSE);
    if (corpseType == 0) return 0;
    const uint64_t graphics = idProperty(creature, HexCreature::GRAPHICS_ID);
    const bool custom = HexItemRecolor::isCustomSprite(world, graphics);
    std::unique_ptr<HexItem> corpse = HexItemLibrary::getInstance()->makeItem(world, corpseType, !custom);
    corpse->setProperty(HexItem::ORIENTATION, creature->getProperty(HexCreature::ORIENTATION, EFFECTIVE));
    if (custom) HexItemRecolor::copySourceColors(world, corpse.get(), graphics);
    // The id is read before the move, which leaves the pointer empty; the placement below needs
    // only the id of the item the world now holds.
    const uint64_t corpseId = corpse->getId();
    world->addItem(std::move(corpse));
    world->getItemMovementHandler()->addItemToPos(corpseId, creature->getPos());
    return corpseId;
}

// Moves the whole stack into the lowest empty slot and does not top up stacks already there. False
// means that no slot was empty and the item stayed where it was.
bool HexLootManager::moveIntoCorpse(uint64_t itemId, uint64_t corpseContainerId) {
    const HexContainer* target = world->getContainerManager()->getContainer(corpseContainerId);
    for (int32_t slot = 0; slot < target->getNumSlots(); ++slot) {
        if (target->getItemOnSlot(slot) == 0) {
            const int32_t stack = world->getItem(itemId)->getProperty(HexItem::CURRENT_STACK_SIZE);
            world->getItemMovementHandler()->moveItem(itemId, stack, corpseContainerId, slot);
            return true;
        }
    }
    return false;
}

void HexLootManager::dropLostItems(uint64_t creatureId, uint64_t corpseId) {
    const HexCreature* creature = world->getCreature(creatureId);
    const HexContainer* inventory =
        world->getContainerManager()->getContainer(idProperty(creature, HexCreature::INVENTORY_ID));
    const int32_t slots = inventory->getNumSlots();
    const uint64_t target = world->getItem(corpseId)->getContainerId();
    const bool main = world->getMainCreatures().count(creatureId) != 0;
    // Drawn for every dying creature, main or not, so the sequence does not
    // depend on who died.
    const uint32_t lucky = HexRandom::getUniformUint(0, static_cast<uint32_t>(slots) - 1);
    // This check has to stay below the draw, or a corpse without a container would shift the
    // random sequence.
    if (target == 0) return;
    for (int32_t slot = 0; slot < slots; ++slot) {
        const uint64_t itemId = inventory->getItemOnSlot(slot);
        if (itemId == 0) continue;
        // A creature that is not a main one loses everything. A main creature loses the drawn slot
        // and any item that is itself a container: with 5 slots, a draw of 2 and a bag in slot 4,
        // slots 2 and 4 are lost and the others kept. If the drawn slot is empty, the draw costs
        // nothing.
        const bool lost =
            !main || static_cast<uint32_t>(slot) == lucky || world->getItem(itemId)->getContainerId() != 0;
        if (lost && !moveIntoCorpse(itemId, target)) return;
    }
}

void HexLootManager::dropStomachItems(uint64_t creatureId, uint64_t corpseId) {
    const HexCreature* creature = world->getCreature(creatureId);
    const HexContainer* stomach =
        world->getContainerManager()->getContainer(idProperty(creature, HexCreature::STOMACH_ID));
    const uint64_t target = world->getItem(corpseId)->getContainerId();
    if (target == 0) return;
    for (int32_t slot = 0; slot < stomach->getNumSlots(); ++slot) {
        const uint64_t itemId = stomach->getItemOnSlot(slot);
        // Main creatures get no exemption here. The first item that finds no empty slot ends the
        // loop, and the rest stay in the stomach.
        if (itemId != 0 && !moveIntoCorpse(itemId, target)) return;
    }
}
