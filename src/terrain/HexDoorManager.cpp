/*
 * Finds doors in the terrain, switches them between their two tile types and works out where a
 * step through one ends. A use request passes a creature check and a reach check before it gets to
 * switchDoor, which rewrites the tiles. The queries take no part in that path and change nothing.
 * No list of doors is kept: each call reads the terrain again and asks the tile library whether a
 * type has a switch target.
 */
#include "terrain/HexDoorManager.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTerrainReachabilityCalculator.h"
#include "terrain/HexTileLibrary.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// A switch target of 0 means the type is no door.
bool isDoorType(uint64_t typeId) { return HexTileLibrary::getInstance()->getDoorSwitchTarget(typeId) != 0; }

} // namespace

HexDoorManager::HexDoorManager(HexWorld* world) : world(world) {
    // The callback captures this, so the subscription is kept in a member and ends with the
    // manager.
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::TILE_USE_REQUEST_EVENT, [this](HexEvent* event) { processTileUseRequestEvent(event); },
        subscriptionLabel()));
}

// Defined here because the header only forward-declares EventSubscription, and destroying the
// unique_ptrs needs the complete type.
HexDoorManager::~HexDoorManager() = default;

bool HexDoorManager::switchDoor(const HexCoord& pos) {
    HexTerrain* terrain = world->getTerrain();
    // Read before the first write: both loops below compare their tiles with the old type, which
    // pos itself no longer has by then.
    const uint64_t type = terrain->getTile(pos).getTypeId();
    const uint64_t target = HexTileLibrary::getInstance()->getDoorSwitchTarget(type);
    if (target == 0) {
        return false;
    }
    terrain->setTile(pos, target);
    // With a door at heights 4 to 6 and pos at 5, tile 5 is switched first, then 6, then 4. Each
    // loop stops at the first other type, so a door of another type stacked on this one stays as
    // it is.
    for (int z = pos.z + 1; z < HexTerrain::TERRAIN_HEIGHT; ++z) {
        const HexCoord above(pos.q, pos.r, z);
        if (terrain->getTile(above).getTypeId() != type) {
            break;
        }
        terrain->setTile(above, target);
    }
    for (int z = pos.z - 1; z >= 0; --z) {
        const HexCoord below(pos.q, pos.r, z);
        if (terrain->getTile(below).getTypeId() != type) {
            break;
        }
        terrain->setTile(below, target);
    }
    return true;
}

bool HexDoorManager::isDoorOpen(const HexCoord& pos) const {
    HexTerrain* terrain = world->getTerrain();
    // Looking one level up lets the caller pass either a door tile or the floor under the door.
    for (const HexCoord& cell : {pos, pos + HexCoord(0, 0, 1)}) {
        const HexTile tile = terrain->getTile(cell);
        if (isDoorType(tile.getTypeId()) && tile.getProperty(HexTile::PASSABLE_CREATURES) == 1) {
            return true;
        }
    }
    return false;
}

HexDoorManager::DoorTarget HexDoorManager::getMoveTargetDoor(const HexCoord& pos, HexCoord2d::HexDirection direction,
                                                             int clearanceHeight, int stepHeight) const {
    return getMoveTargetDoor(pos, direction, clearanceHeight, stepHeight, world->getTerrain());
}

HexDoorManager::DoorTarget HexDoorManager::getMoveTargetDoor(const HexCoord& pos, HexCoord2d::HexDirection direction,
                                                             int clearanceHeight, int stepHeight, HexTerrain* terrain) {
    if (!terrain || stepHeight < 0 || direction < 0 || direction > 5) {
        return {};
    }
    const HexCoord2d unit = HexCoord2d::HexCoord2dFromDirection(direction);
    const HexCoord target(pos.q + unit.q, pos.r + unit.r, pos.z);
    // Offsets past the column height meet no tile of the terrain.
    const int range = std::min(stepHeight, 2 * HexTerrain::TERRAIN_HEIGHT);
    for (int k = 0; k <= 2 * range; ++k) {
        // Odd k goes up and even k goes down: k = 0, 1, 2, 3, 4 gives 0, 1, -1, 2, -2, so floors
        // nearest the starting level are tried first.
        const int offset = (k + 1) / 2 * (k % 2 == 1 ? 1 : -1);
        // The offset counts floor levels, and the door stands one above its floor, hence the extra
        // one. The sum is 64 bits wide so that an extreme z cannot overflow before the bounds
        // test.
        const int64_t height = static_cast<int64_t>(target.z) + offset + 1;
        if (height < 0 || height >= HexTerrain::TERRAIN_HEIGHT) {
            continue;
        }
        const HexCoord cell(target.q, target.r, static_cast<int32_t>(height));
        const uint64_t type = terrain->getTile(cell).getTypeId();
        if (!isDoorType(type)) {
            continue;
        }
        // The first door met decides.
        int bottom = cell.z;
        // The cell that was hit may lie anywhere in the run, so the run is followed both ways
        // before it is measured.
        int top = cell.z;
        while (top + 1 < HexTerrain::TERRAIN_HEIGHT &&
               terrain->getTile(HexCoord(cell.q, cell.r, top + 1)).getTypeId() == type) {
            ++top;
        }
        while (bottom - 1 >= 0 && terrain->getTile(HexCoord(cell.q, cell.r, bottom - 1)).getTypeId() == type) {
            --bottom;
        }
        const int standing = bottom - 1;
        const int doorHeight = top - bottom + 1;
        // From z = 10 with step height 1, a door at 11 to 12 has its floor at 10 and height 2,
        // which passes for clearance 2. A door at 9 to 12 is also met at 11, but its floor is at
        // 8, two levels away, so it is refused.
        if (doorHeight >= clearanceHeight && std::abs(static_cast<int64_t>(standing) - pos.z) <= stepHeight) {
            return {true, HexCoord(target.q, target.r, standing)};
        }
        // A refused door ends the search, even if a later offset would meet another one.
        return {};
    }
    return {};
}

void HexDoorManager::processTileUseRequestEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const HexCoord pos = event->getValue<HexCoord>(HexEvent::POS);
    const HexCreature* creature = world->getCreature(creatureId);
    // The placeholder of an unknown id stands at (0, 0, 0); it opens nothing.
    if (creature->getProperty(HexCreature::VALID, HexCreature::EFFECTIVE_PROPERTIES) != 1) {
        return;
    }
    const int range = HexTerrainReachabilityCalculator::getReachableHeight(creature) + 1;
    if (!HexTerrainReachabilityCalculator::isPosReachableToCreature(creature, pos, range, world->getTerrain())) {
        return;
    }
    // Using the floor under a door switches the door standing on it.
    if (!switchDoor(pos)) {
        // Tried only when pos itself is no door, so one use never switches two doors stacked on
        // each other.
        switchDoor(pos + HexCoord(0, 0, 1));
    }
}
