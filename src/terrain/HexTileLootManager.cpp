#include "terrain/HexTileLootManager.h"

#include "HexWorld.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "items/HexLootLibrary.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"

HexTileLootManager::HexTileLootManager(HexWorld* world) : world(world) {}

HexTileLootManager::~HexTileLootManager() = default;

void HexTileLootManager::lootTile(const HexCoord& pos, uint64_t lootId) {
    HexTerrain* terrain = world->getTerrain();
    const uint64_t typeId = terrain->getTile(pos).getTypeId();
    if (lootId == 0) {
        lootId = HexTileLibrary::getInstance()->getTileLoot(typeId);
        if (lootId == 0) {
            return;
        }
    }
    terrain->setTile(pos, HexTileLibrary::getInstance()->getAirTileId());
    EventHandler::addEvent(HexEvent::makeTileLootedEvent(pos, typeId));
    const HexCoord below = pos - HexCoord(0, 0, 1);
    HexLootLibrary* loots = HexLootLibrary::getInstance();
    loots->spawnLoot(lootId, below, 0, nullptr, world, false, 1.0);
    if (const uint64_t effect = loots->getLootEffect(lootId); effect != 0) {
        EventHandler::addEvent(HexEvent::makeTriggerEffectEvent(below, 0, effect));
    }
}
