/*
 * Holds the tests and the request step that the handlers build their decisions from. A handler
 * that has not yet run the use check goes through requestUse, which checks and then posts; one
 * that already checked its choice calls postUse directly. throwNearTarget combines the two kinds
 * of step: it draws cells, lets the caller veto them and ends in requestUse.
 */
#include "behavior/smart_abilities/SmartAbilityHelpers.h"

#include "HexWorld.h"
#include "abilities/HexAbility.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrain.h"

#include <cstdlib>
#include <vector>

namespace SmartAbilityHelpers {

namespace {
constexpr auto TOP_FACE = HexFace::Face(6);
constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;
} // namespace

void postUse(uint64_t creatureId, HexAbility* ability, const HexCoord& targetPos, uint64_t targetId) {
    EventHandler::addEvent(
        HexEvent::makeAbilityUseRequestEvent(creatureId, ability->getId(), targetPos, TOP_FACE, targetId));
}

// The check uses the same face, position and target id that postUse sends, so the answer holds for
// the very request that is queued.
bool requestUse(uint64_t creatureId, HexAbility* ability, const HexCoord& targetPos, uint64_t targetId) {
    if (ability->canExecute(creatureId, targetPos, TOP_FACE, targetId) != HexAbility::CAN_EXECUTE) {
        return false;
    }
    postUse(creatureId, ability, targetPos, targetId);
    return true;
}

bool isValid(const HexCreature* creature) { return creature->getProperty(HexCreature::VALID, EFFECTIVE) == 1; }

std::optional<double> getTickingPropertyRatio(const HexCreature* creature, HexCreature::Property property) {
    // getTickingProperties is asked for the maximum only after this test, so other properties
    // never reach it.
    if (!HexCreature::isTickingProperty(property)) {
        return std::nullopt;
    }
    const int32_t max = creature->getProperty(HexCreature::getTickingProperties(property).max, EFFECTIVE);
    if (max <= 0) {
        return std::nullopt;
    }
    // Both sides are converted first, as integer division would turn 30 of 80 into 0 instead of
    // 0.375.
    return static_cast<double>(creature->getProperty(property, EFFECTIVE)) / static_cast<double>(max);
}

bool isClosingInOnTarget(HexWorld* world, const HexCreature* creature) {
    if (creature->getTarget() == 0) {
        return false;
    }
    const HexCreature* target = world->getCreature(creature->getTarget());
    // Validity comes first, so the position of an invalid target plays no part.
    if (!isValid(target) || target->getPos().z != creature->getPos().z) {
        return false;
    }
    const int32_t distance = creature->getPos().getDistance2d(target->getPos());
    return distance >= 2 && distance <= 11;
}

bool throwNearTarget(HexWorld* world, uint64_t creatureId, HexAbility* ability, int32_t radius,
                     const std::function<bool(const HexCoord&)>& accept) {
    const HexCreature* creature = world->getCreature(creatureId);
    if (creature->getTarget() == 0) {
        return false;
    }
    const HexCreature* target = world->getCreature(creature->getTarget());
    if (!isValid(target)) {
        return false;
    }
    const std::vector<HexCoord2d> offsets = HexCoord2d::generateAreaCoords(radius, HexCoord2d(0, 0));
    const HexCoord centre = target->getPos();
    HexTerrain* terrain = world->getTerrain();
    // A rejected cell uses up a try, and the offsets are drawn with repetition, so the same column
    // can come up twice.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const HexCoord2d& offset = offsets[HexRandom::getUniformInt(0, static_cast<int32_t>(offsets.size()) - 1)];
        const HexCoord2d column(centre.q + offset.q, centre.r + offset.r);
        // With radius 3 and the target at height 10, the search starts at 13. A floor at 7 is
        // kept, one at 6 is skipped, and a negative result is skipped as well.
        const int h = terrain->findFirstWalkableHeightBelow(column, centre.z + radius);
        if (h < 0 || std::abs(h - centre.z) > radius) {
            continue;
        }
        const HexCoord candidate(column.q, column.r, h);
        // The caller's veto runs before the use check, so a vetoed cell is never requested.
        if (!accept(candidate)) {
            continue;
        }
        if (requestUse(creatureId, ability, candidate, 0)) {
            return true;
        }
    }
    return false;
}

} // namespace SmartAbilityHelpers
