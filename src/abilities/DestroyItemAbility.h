// The item destroying ability kind (TYPE DESTROY_ITEM): erases an item lying
// on the terrain within the ability's range of the user, with an optional
// visual effect where it lay.
//
// Main thread only.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"

#include <cstdint>

class HexAbilityLibrary;

class DestroyItemAbility : public HexAbility {
public:
    // range: largest column distance plus height difference; effectId 0: none.
    DestroyItemAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                       uint64_t iconId, uint64_t instanceId, int32_t range, uint64_t effectId);

    // Reads a DESTROY_ITEM definition (MAX_RANGE, EFFECT) and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    int32_t getRange() const { return range; }
    uint64_t getEffectId() const { return effectId; }

protected:
    // 8 for an item not on the terrain, 12 beyond the range, else 0.
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    int32_t range;
    uint64_t effectId;
};
