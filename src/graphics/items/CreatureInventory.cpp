/*
 * Reads a creature's effective inventory property and returns it as an unsigned id.
 */
#include "graphics/items/CreatureInventory.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"

namespace CreatureInventory {
uint64_t inventoryId(HexWorld* world, uint64_t creatureId) {
    const HexCreature* creature = world->getCreature(creatureId);
    // A negative property wraps around: -1 becomes 2^64 - 1.
    return static_cast<uint64_t>(
        static_cast<int64_t>(creature->getProperty(HexCreature::INVENTORY_ID, HexCreature::EFFECTIVE_PROPERTIES)));
}
} // namespace CreatureInventory
