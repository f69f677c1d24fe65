// Decision routines shared by the smart ability handlers: the request step
// every handler ends with, the fill ratio of a resource, whether a creature
// is closing in on its target, and throwing at a cell near the target.
//
// Main thread only.
#pragma once

#include "creatures/HexCreature.h"

#include <cstdint>
#include <functional>
#include <optional>

class HexAbility;
class HexWorld;

namespace SmartAbilityHelpers {

// Checks the use with the top face (HexAbility::canExecute) and, when it
// would go ahead, posts the ABILITY_USE_REQUEST_EVENT a player's key would;
// true when it posted.
bool requestUse(uint64_t creatureId, HexAbility* ability, const HexCoord& targetPos, uint64_t targetId);
// Posts the request without a check first.
void postUse(uint64_t creatureId, HexAbility* ability, const HexCoord& targetPos, uint64_t targetId);

// Effective VALID is 1.
bool isValid(const HexCreature* creature);
// The effective current value over the effective maximum of a resource (the
// blocked part not subtracted); none for a property that is not a current
// resource value or a maximum of 0 or less.
std::optional<double> getTickingPropertyRatio(const HexCreature* creature, HexCreature::Property property);
// The creature's target is valid, on its level, 2 to 11 columns away.
bool isClosingInOnTarget(HexWorld* world, const HexCreature* creature);
// Up to 5 tries at a random column within the radius of the target, at its
// first walkable height from the target's height plus the radius down, no
// more than the radius from the target's height, that accept takes and the
// use check passes; true when it posted the request there.
bool throwNearTarget(HexWorld* world, uint64_t creatureId, HexAbility* ability, int32_t radius,
                     const std::function<bool(const HexCoord&)>& accept);

} // namespace SmartAbilityHelpers
