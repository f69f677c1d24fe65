#include "tasks/ItemGrabber.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "geometry/HexFace.h"
#include "items/HexItem.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTerrainReachabilityCalculator.h"
#include "terrain/HexTile.h"

#include <optional>
#include <set>

namespace {

constexpr int DRAG_ATTEMPTS = 10;
constexpr int ATTEMPTS_PER_RADIUS = 5;
constexpr int LEVEL_PROBES = 4;
// Attempts after which a target already used in this call may be stacked on.
constexpr int STACK_AFTER_ATTEMPTS = 8;

bool hasClearLine(HexTerrain* terrain, const HexCoord& creaturePos, const HexCoord& candidate) {
    const HexCoord above = candidate + HexCoord(0, 0, 1);
    return HexTerrainReachabilityCalculator::isReachable(creaturePos + HexCoord(0, 0, 1), above, terrain, {above});
}

std::optional<HexCoord> findDragTarget(HexTerrain* terrain, const HexCoord& creaturePos, const HexCoord& cleared,
                                       const std::set<HexCoord>& usedTargets) {
    for (int attempt = 0; attempt < DRAG_ATTEMPTS; ++attempt) {
        const int reach = attempt / ATTEMPTS_PER_RADIUS + 1;
        const int32_t dq = HexRandom::getUniformInt(-reach, reach);
        const int32_t dr = HexRandom::getUniformInt(-reach, reach);
        HexCoord candidate = creaturePos + HexCoord(dq, dr, 0);
        if (candidate == creaturePos || (candidate.q == cleared.q && candidate.r == cleared.r)) {
            continue;
        }
        if (usedTargets.count(candidate) == 0) {
            for (int probe = 0; probe < LEVEL_PROBES; ++probe) {
                const HexTile tile = terrain->getTile(candidate);
                if (terrain->isTileWalkable(candidate) && tile.isFree() && usedTargets.count(candidate) == 0) {
                    if (hasClearLine(terrain, creaturePos, candidate)) {
                        return candidate;
                    }
                    break;
                }
                candidate.z += tile.getProperty(HexTile::PASSABLE_CREATURES) != 0 ? -1 : 1;
            }
            continue;
        }
        if (attempt < STACK_AFTER_ATTEMPTS) {
            continue;
        }
        while (usedTargets.count(candidate) != 0) {
            candidate.z += 1;
        }
        if (hasClearLine(terrain, creaturePos, candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace

void ItemGrabber::removeTileItemsFromPos(HexCreature* creature, HexCoord pos, bool /*grab*/, bool drag,
                                         HexWorld* world) {
    HexTerrain* terrain = world->getTerrain();
    if (terrain == nullptr || !drag) {
        return;
    }
    std::set<HexCoord> usedTargets;
    const HexCoord creaturePos = creature->getPos();
    const int32_t clearance = creature->getProperty(HexCreature::CLEARANCE_HEIGHT, HexCreature::EFFECTIVE_PROPERTIES);
    for (int32_t level = 0; level <= clearance; ++level, pos.z += 1) {
        const auto items = terrain->getTile(pos).getItemsCopy();
        for (const uint64_t itemId : items) {
            const HexItem* item = world->getItem(itemId);
            if (item->getProperty(HexItem::TILE_ID) == 0) {
                continue;
            }
            const int32_t amount = item->getProperty(HexItem::CURRENT_STACK_SIZE);
            const std::optional<HexCoord> target = findDragTarget(terrain, creaturePos, pos, usedTargets);
            if (!target) {
                continue;
            }
            usedTargets.insert(*target);
            EventHandler::addEvent(HexEvent::makeItemDragRequestEvent(creature->getId(), itemId, pos, *target,
                                                                      HexFace::FACE_TOP, amount));
        }
    }
}
