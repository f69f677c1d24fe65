// The creature's inventory container id as the item windows read it: the
// effective INVENTORY_ID property (a 32-bit int) widened to the 64-bit id as
// the rest of the game widens it. An unknown creature reads the world's
// placeholder, whose inventory names no container.
#pragma once

#include <cstdint>

class HexWorld;

namespace CreatureInventory {
uint64_t inventoryId(HexWorld* world, uint64_t creatureId);
}
