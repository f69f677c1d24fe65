/*
 * Writes an item's tile into the terrain one level above the cell it lies on, and clears it again
 * on removal. Both methods derive the tile id and the target cell in the same way, and nothing is
 * remembered between them.
 */
#include "terrain/HexItemTileManager.h"

#include "HexWorld.h"
#include "items/HexItem.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"

HexItemTileManager::HexItemTileManager(HexWorld* world) : world(world) {}

HexItemTileManager::~HexItemTileManager() = default;

bool HexItemTileManager::hasTileAbove(const HexCoord& pos) const {
    const HexTerrain* terrain = world->getTerrain();
    // Tested before adding one, so that no height overflows.
    return terrain != nullptr && terrain->checkInBounds(pos) &&
           terrain->checkInBounds(HexCoord(pos.q, pos.r, pos.z + 1));
}

void HexItemTileManager::addItemToTile(const HexItem* item, const HexCoord& pos) {
    // The step through uint32_t fills the upper half with zeros, so a property of -1 becomes
    // 4294967295 and not the largest 64-bit number.
    const auto tileId = static_cast<uint64_t>(static_cast<uint32_t>(item->getProperty(HexItem::TILE_ID)));
    if (tileId == 0 || !hasTileAbove(pos)) {
        return;
    }
    const HexCoord above = pos + HexCoord(0, 0, 1);
    if (HexTileLibrary::getInstance()->isOverlay(tileId)) {
        world->getTerrain()->setTileOverlay(above, tileId);
    } else {
        world->getTerrain()->setTile(above, tileId);
    }
}

void HexItemTileManager::removeItemFromTile(const HexItem* item, const HexCoord& pos) {
    const auto tileId = static_cast<uint64_t>(static_cast<uint32_t>(item->getProperty(HexItem::TILE_ID)));
    if (tileId == 0 || !hasTileAbove(pos)) {
        return;
    }
    const HexCoord above = pos + HexCoord(0, 0, 1);
    // The item's present TILE_ID decides what is cleared, so it must still be of the kind that was
    // placed, overlay or full tile.
    if (HexTileLibrary::getInstance()->isOverlay(tileId)) {
        world->getTerrain()->setTileOverlay(above, 0);
    } else {
        world->getTerrain()->setTile(above, HexTileLibrary::getInstance()->getAirTileId());
    }
}
