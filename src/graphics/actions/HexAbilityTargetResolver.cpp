/*
 * Turns what lies under the pointer into a single queued event by searching three nested loops:
 * strictness outermost, then target type, then candidate order. A target on a preferred list
 * therefore beats an unlisted one, even one of an earlier type. The file-local helpers read items
 * and tile types from the terrain and answer 0 when there is nothing to find, which the item
 * branch takes as no target. The landing prediction is separate from that search: it adds up the
 * phases of a throw in ticks and compares the arrival with the target's current step.
 */
#include "graphics/actions/HexAbilityTargetResolver.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/HexAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureListLibrary.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "geometry/HexProjectileTravel.h"
#include "graphics/HexVisualEffectLibrary.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemListLibrary.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"
#include "terrain/HexTileListLibrary.h"

#include <memory>
#include <optional>

namespace HexAbilityTargetResolver {

namespace {

// The ground comes last because without the lists its branch accepts every tile; placed earlier,
// it would hide a creature or item under the pointer.
const HexAbility::TargetType TARGET_ORDER[] = {HexAbility::TARGET_CREATURE, HexAbility::TARGET_ITEM,
                                               HexAbility::TARGET_GROUND};

// Bounds are tested before the tile is fetched. The last entry of the list counts as the top item.
uint64_t lastItemOf(HexWorld* world, const HexCoord& cell) {
    HexTerrain* terrain = world->getTerrain();
    if (terrain == nullptr || !terrain->checkInBounds(cell)) return 0;
    const auto& items = terrain->getTile(cell).getItems();
    return items.empty() ? 0 : items.back();
}

// The item the pointer designates: the inventory slot's, else the top item
// of the pointed tile's top face, else the item an item tile stands for.
uint64_t pointedItem(HexWorld* world, uint64_t slotContainerId, uint32_t slotIndex, const HexCoord& tile,
                     HexFace::Face face) {
    if (slotContainerId != 0) {
        const HexContainer* container = world->getContainerManager()->getContainer(slotContainerId);
        const uint64_t item = container->getItemOnSlot(static_cast<int32_t>(slotIndex));
        // An empty slot does not end the search; the pointed tile is tried next.
        if (item != 0) return item;
    }
    if (face == HexFace::FACE_TOP) return lastItemOf(world, tile);
    HexTerrain* terrain = world->getTerrain();
    // On a side face only an item tile counts, and its item is kept in the cell one lower:
    // pointing at the side of (2, 3, 5) reads the items of (2, 3, 4).
    if (terrain != nullptr && terrain->checkInBounds(tile) && terrain->getTile(tile).getProperty(HexTile::ITEM_TILE) == 1) {
        return lastItemOf(world, tile + HexCoord(0, 0, -1));
    }
    return 0;
}

uint64_t tileTypeAt(HexWorld* world, const HexCoord& cell) {
    HexTerrain* terrain = world->getTerrain();
    if (terrain == nullptr || !terrain->checkInBounds(cell)) return 0;
    return terrain->getTile(cell).getTypeId();
}

} // namespace

void executeTargetSelection(HexWorld* world, std::vector<uint64_t>& candidates, uint64_t executorId,
                            uint64_t selectedCreatureId, uint64_t slotContainerId, uint32_t slotIndex,
                            const HexCoord& pointedTile, HexFace::Face pointedFace, uint64_t requesterId) {
    const uint64_t item = pointedItem(world, slotContainerId, slotIndex, pointedTile, pointedFace);
    bool sent = false;
    // Example: A aims at the ground, B at creatures. If the selected creature is not on B's list
    // but the tile is on A's, the strict pass sends A. If neither is listed, the second pass sends
    // B, since creatures are tried before the ground.
    for (const bool strict : {true, false}) {
        for (const HexAbility::TargetType type : TARGET_ORDER) {
            for (const uint64_t abilityId : candidates) {
                HexAbility* ability = world->getAbility(abilityId);
                if (ability->getTargetType() != type) continue;
                // The target type decides which library this list id belongs to: creature, item or
                // tile.
                const uint64_t list = ability->getPreferredTargetList();
                std::unique_ptr<HexEvent> request;
                if (type == HexAbility::TARGET_CREATURE) {
                    if (selectedCreatureId == 0) continue;
                    if (strict) {
                        const auto creatureType = static_cast<uint64_t>(world->getCreature(selectedCreatureId)->getProperty(
                            HexCreature::TYPE, HexCreature::EFFECTIVE_PROPERTIES));
                        if (HexCreatureListLibrary::getInstance()->getCreatureList(list).count(creatureType) == 0) continue;
                    }
                    // Creature and item requests name their target by id and leave the position at
                    // its default; the ground request below does the reverse, with id 0.
                    request = HexEvent::makeAbilityUseRequestEvent(executorId, abilityId, HexCoord(), HexFace::FACE_TOP,
                                                                   selectedCreatureId);
                } else if (type == HexAbility::TARGET_ITEM) {
                    if (item == 0) continue;
                    if (strict) {
                        const auto itemType = static_cast<uint64_t>(world->getItem(item)->getProperty(HexItem::TYPE));
                        if (HexItemListLibrary::getInstance()->getItemList(list).count(itemType) == 0) continue;
                    }
                    request = HexEvent::makeAbilityUseRequestEvent(executorId, abilityId, HexCoord(), HexFace::FACE_TOP, item);
                } else {
                    if (strict) {
                        const auto& tiles = HexTileListLibrary::getInstance()->getTileList(list);
                        // The cell above counts too, so pointing at the floor also matches what
                        // fills the space over it. The request still carries the pointed tile
                        // itself.
                        if (tiles.count(tileTypeAt(world, pointedTile)) == 0 &&
                            tiles.count(tileTypeAt(world, pointedTile + HexCoord(0, 0, 1))) == 0) {
                            continue;
                        }
                    }
                    request = HexEvent::makeAbilityUseRequestEvent(executorId, abilityId, pointedTile, pointedFace, 0);
                }
                EventHandler::addEvent(std::move(request));
                sent = true;
                // This leaves only the candidate loop; the flag carries the stop through the two
                // outer loops, which keeps it to one request per call.
                break;
            }
            if (sent) break;
        }
        if (sent) break;
    }
    // Reached only when no candidate aims at the ground, because the second pass would have
    // accepted that one.
    if (!sent) {
        EventHandler::addEvent(HexEvent::makeInfoMessageEvent(executorId, "Invalid target", HexAbility::MESSAGE_RED,
                                                              HexAbility::MESSAGE_GREEN, HexAbility::MESSAGE_BLUE));
    }
    EventHandler::addEvent(HexEvent::makeCursorUpdateEvent(0, requesterId));
    candidates.clear();
}

bool landsAfterStepMiddle(uint32_t now, uint32_t flightTicks, uint32_t stepStart, uint32_t stepEnd) {
    const uint32_t arrival = flightTicks + now;
    // Halving the difference, not the sum, avoids overflow at high ticks and rounds down: a step
    // from 100 to 121 has its middle at 110, so arriving at 110 counts and at 109 does not.
    const uint32_t middle = stepStart + ((stepEnd - stepStart) >> 1);
    return arrival >= middle;
}

HexCoord getPredictedCreaturePos(HexWorld* world, uint64_t executorId, uint64_t abilityTypeId,
                                 uint64_t targetCreatureId) {
    const HexCreature* target = world->getCreature(targetCreatureId);
    const HexCoord current = target->getPos();
    const std::optional<ThrowTiming> timing = HexAbilityLibrary::getInstance()->getAbilityThrowTiming(abilityTypeId);
    // Without throw timing, or with a target that is not in move state 1, there is no step to
    // predict.
    if (!timing || target->getProperty(HexCreature::MOVE_STATE, HexCreature::EFFECTIVE_PROPERTIES) != 1) {
        return current;
    }
    const HexVisualEffectLibrary* effects = HexVisualEffectLibrary::getInstance();
    uint32_t travel = 0;
    // Effect id 0 means no projectile and no travel time. The distance runs to the tile the target
    // holds now, not to the one it is heading for.
    if (timing->projectile_effect != 0) {
        const HexCoord from = world->getCreature(executorId)->getPos();
        travel = static_cast<uint32_t>(HexProjectileTravel::getTravelDistance(from, current)) *
                 static_cast<uint32_t>(effects->getVisualEffectProperties(timing->projectile_effect).projectileDuration);
    }
    const uint32_t preAttack =
        timing->pre_attack_effect != 0
            ? static_cast<uint32_t>(effects->getVisualEffectProperties(timing->pre_attack_effect).duration)
            : 0;
    // Example: distance 5 at 3 ticks each, landing delay 2 and pre-attack 4 give 21 ticks. For a
    // step from 100 to 120, a throw at tick 90 arrives at 111, past the middle at 110, and gets
    // the step's end; at tick 88 it arrives at 109 and gets the current tile.
    const uint32_t flight = travel + static_cast<uint32_t>(timing->landing_delay) + preAttack;
    if (landsAfterStepMiddle(TickHandler::getInstance()->getTick(), flight, target->getMoveStartTick(),
                             target->getMoveEndTick())) {
        return target->getTargetPos();
    }
    return current;
}

} // namespace HexAbilityTargetResolver
