/*
 * Handles tile use requests and turns looted tiles into air, loot and events. A request first
 * settles which cell is meant, then whether the creature exists and can reach it, and only then
 * goes on to lootTile. lootTile can also be called directly and does no reach check of its own, so
 * such callers decide for themselves whether the loot is allowed.
 */
#include "terrain/HexTileLootManager.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "geometry/HexFace.h"
#include "items/HexLootLibrary.h"
#include "network/PeerRequestCheck.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTerrainReachabilityCalculator.h"
#include "terrain/HexTile.h"
#include "terrain/HexTileLibrary.h"

#include <limits>
#include <string>

namespace {

// The green of the out-of-reach message.
constexpr uint8_t REACH_MESSAGE_R = 40;
constexpr uint8_t REACH_MESSAGE_G = 185;
constexpr uint8_t REACH_MESSAGE_B = 40;

} // namespace

HexTileLootManager::HexTileLootManager(HexWorld* world) : world(world) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::TILE_USE_REQUEST_EVENT, [this](HexEvent* event) { processTileUseRequestEvent(event); },
        subscriptionLabel()));
}

// Defined here because the header only forward-declares EventSubscription, and destroying the
// unique_ptr handles needs the complete type.
HexTileLootManager::~HexTileLootManager() = default;

void HexTileLootManager::lootTile(const HexCoord& pos, uint64_t lootId) {
    HexTerrain* terrain = world->getTerrain();
    if (!terrain->checkInBounds(pos)) {
        return;
    }
    // Read before the cell is overwritten with air: both the default loot and the looted event
    // need the old type.
    const uint64_t typeId = terrain->getTile(pos).getTypeId();
    const HexTileLibrary* tiles = HexTileLibrary::getInstance();
    // A loot id given by the caller skips this lookup, so even a type without loot of its own is
    // then broken up.
    if (lootId == 0) {
        lootId = tiles->getTileLoot(typeId);
        if (lootId == 0) {
            return;
        }
    }
    terrain->setTile(pos, tiles->getAirTileId());
    EventHandler::addEvent(HexEvent::makeTileLootedEvent(pos, typeId));
    const HexCoord below = pos - HexCoord(0, 0, 1);
    const HexLootLibrary* loots = HexLootLibrary::getInstance();
    loots->spawnLoot(lootId, below, 0, nullptr, world, false, 1.0);
    if (const uint64_t effect = loots->getLootEffect(lootId); effect != 0) {
        EventHandler::addEvent(HexEvent::makeTriggerEffectEvent(below, 0, effect));
    }
}

void HexTileLootManager::processTileUseRequestEvent(HexEvent* event) {
    const HexCoord pos = event->getValue<HexCoord>(HexEvent::POS);
    const auto face = event->getValue<int32_t>(HexEvent::TILE_FACE);
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    HexTerrain* terrain = world->getTerrain();

    HexCoord target = pos;
    // A visible thing that the mouse cannot pick by itself (a plant, a
    // bush) is used through the top of the tile it stands on.
    // A request from outside may name any level: the top one has nothing above it.
    if (face == HexFace::FACE_TOP && pos.z < std::numeric_limits<int32_t>::max()) {
        // The strict limit in the condition keeps z + 1 from overflowing.
        const HexCoord above = pos + HexCoord(0, 0, 1);
        const HexTile tile = terrain->getTile(above);
        // All three must hold. Using the top of a tile at z 5 with a visible, unselectable,
        // non-opaque plant at z 6 moves the target to z 6; with an opaque block there the target
        // stays at z 5.
        if (tile.getProperty(HexTile::VISIBLE) == 1 && tile.getProperty(HexTile::SELECTABLE) == 0 &&
            tile.getProperty(HexTile::OPAQUE) == 0) {
            target = above;
        }
    }
    const bool lootable = HexTileLibrary::getInstance()->isTileLootable(terrain->getTile(target).getTypeId());
    const HexCreature* creature = world->getCreature(creatureId);
    // The placeholder of an unknown id stands at (0, 0, 0): it must not
    // loot the tiles around the origin, and there is nobody to tell.
    if (creature->getProperty(HexCreature::VALID, HexCreature::EFFECTIVE_PROPERTIES) != 1) {
        return;
    }
    // The cell under the target counts too, so a plant is within reach when the tile it stands on
    // is.
    if (HexTerrainReachabilityCalculator::isPosReachableToCreature(creature, target, terrain) ||
        HexTerrainReachabilityCalculator::isPosReachableToCreature(creature, target - HexCoord(0, 0, 1), terrain)) {
        if (lootable) {
            lootTile(target, 0);
        }
        // Leaves for a reachable tile that is not lootable as well, so the message below is sent
        // for distance alone.
        return;
    }
    EventHandler::addEvent(HexEvent::makeInfoMessageEvent(creatureId, "You can't reach there", REACH_MESSAGE_R,
                                                          REACH_MESSAGE_G, REACH_MESSAGE_B));
}

bool HexTileLootManager::mayPeerRequestTileUse(const HexEvent& request, uint64_t controlledCreatureId) {
    return PeerRequestCheck::speaksForOwnCreature(request, controlledCreatureId);
}
