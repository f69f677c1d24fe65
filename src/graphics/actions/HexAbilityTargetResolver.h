// Aiming for the interface windows when what the player aims has more than
// one ability or the target moves. executeTargetSelection picks, among the
// use-on abilities of an item (an item shortcut of the ability bar, the "Use
// on" of the action menu), the one that fits what the pointer is on, posts
// its ABILITY_USE_REQUEST_EVENT (or the "Invalid target" message) and ends
// the caller's target selection. getPredictedCreaturePos gives the tile a
// thrown ability should land on to meet a moving creature.
//
// Stateless; the ability manager checks every request again. Main thread
// only, from event handlers of the windows.
#pragma once

#include "geometry/HexCoord.h"
#include "geometry/HexFace.h"

#include <cstdint>
#include <vector>

class HexWorld;

namespace HexAbilityTargetResolver {

// Tries the candidates by target type (creature, item, ground), first
// requiring the target to be in each ability's preferred list, then without
// the lists; sends the first fit. Always releases the requester's crosshair
// and empties the candidates; at most one request per call.
void executeTargetSelection(HexWorld* world, std::vector<uint64_t>& candidates, uint64_t executorId,
                            uint64_t selectedCreatureId, uint64_t slotContainerId, uint32_t slotIndex,
                            const HexCoord& pointedTile, HexFace::Face pointedFace, uint64_t requesterId);

// The target's tile, or the tile its current step ends on when the thrown
// effect of the ability type would land after the middle of that step.
HexCoord getPredictedCreaturePos(HexWorld* world, uint64_t executorId, uint64_t abilityTypeId,
                                 uint64_t targetCreatureId);

// The arithmetic of the prediction: whether an effect that needs flightTicks
// from now reaches the target at or after the middle of its step.
bool landsAfterStepMiddle(uint32_t now, uint32_t flightTicks, uint32_t stepStart, uint32_t stepEnd);

} // namespace HexAbilityTargetResolver
