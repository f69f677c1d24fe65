/*
 * Places a tile for a user and announces a visual effect at the same cell. The check before a use
 * looks at the targeted tile, then the execution derives the cell to build on from that tile and
 * the face, sets it in the terrain and queues the effect event. The settings are fixed when the
 * instance is made, so a use leaves no state behind in the ability.
 */
#include "abilities/BuildAbility.h"

#include "HexWorld.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"

#include <algorithm>
#include <cstdlib>
#include <string>

BuildAbility::BuildAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                           uint64_t iconId, uint64_t instanceId, uint64_t effectId, int32_t tileType,
                           int32_t maxRange, int32_t heightOffset)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), effectId(effectId), tileType(tileType),
      maxRange(maxRange), heightOffset(heightOffset) {}

HexAbility::ExecuteCheckResult BuildAbility::can_execute_custom(uint64_t executorId, HexCoord targetPos,
                                                                HexFace::Face, uint64_t) {
    const HexCoord userPos = getWorld()->getCreature(executorId)->getPos();
    // The larger of column distance and level difference counts: 2 columns away and 3 levels up is
    // 3, out of reach for a range of 2.
    const int32_t distance = std::max(userPos.getDistance2d(targetPos), std::abs(userPos.z - targetPos.z));
    if (distance <= maxRange && getWorld()->getTerrain()->getTile(targetPos).isFree()) {
        return CAN_EXECUTE;
    }
    return CANNOT_REACH;
}

HexCoord BuildAbility::getBuildPos(const HexCoord& targetPos, HexFace::Face face) const {
    // The offset is only compared with 0; its size and sign do not matter, so 5 still moves the
    // cell by a single step.
    if (heightOffset == 0) {
        return targetPos;
    }
    if (face == HexFace::FACE_TOP) {
        return targetPos + HexCoord(0, 0, 1);
    }
    if (face == HexFace::FACE_BOTTOM) {
        return targetPos + HexCoord(0, 0, -1);
    }
    // The top and bottom faces are dealt with above, so this lookup serves the sides; a face
    // without a direction falls back to the targeted cell.
    auto direction = HexFace::FACE_TO_DIRECTION.find(face);
    if (direction == HexFace::FACE_TO_DIRECTION.end()) {
        return targetPos;
    }
    return targetPos + HexCoord(HexCoord2d::HexCoord2dFromDirection(direction->second));
}

void BuildAbility::execute_custom(uint64_t, HexCoord targetPos, HexFace::Face face, uint64_t) {
    // The range and the free tile were checked on the targeted tile, not on
    // the cell across its face.
    const HexCoord pos = getBuildPos(targetPos, face);
    getWorld()->getTerrain()->setTile(pos, static_cast<uint64_t>(tileType));
    EventHandler::addEvent(HexEvent::makeTriggerEffectEvent(pos, 0, effectId));
}

void BuildAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common;
    common.targetType = TARGET_GROUND;
    uint64_t effectId = 0;
    int32_t tileType = 0;
    // These defaults hold for lines the definition leaves out: reach of one column or level, and
    // building across the face.
    int32_t maxRange = 1;
    int32_t heightOffset = 1;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    HexAbilityLibrary::addEffectHandler(handlers, "EFFECT", effectId);
    handlers["TILE_TYPE"] = [&tileType](const std::string& text) {
        // Looked up while the definition is being read, so the tile types must be loaded before
        // the abilities.
        tileType = static_cast<int32_t>(HexTileLibrary::getInstance()->getTileId(text));
    };
    HexAbilityLibrary::addMaxRangeHandler(handlers, maxRange);
    handlers["HEIGHT_OFFSET"] = [&heightOffset](const std::string& text) { heightOffset = std::stoi(text); };
    HexAbilityLibrary::readProperties(entries, handlers);

    registerKind<BuildAbility>(library, common, effectId, tileType, maxRange, heightOffset);
}
