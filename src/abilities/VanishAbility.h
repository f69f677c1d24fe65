// An ability with which its user leaves the world (TYPE VANISH): an effect
// plays where it stood and it is removed without dying, so nothing that
// reacts to deaths (loot, corpses, experience) runs for it.
//
// Main thread only (the framework's use).
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"

#include <cstdint>

class HexAbilityLibrary;

class VanishAbility : public HexAbility {
public:
    VanishAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup, uint64_t iconId,
                  uint64_t instanceId, uint64_t effectId);

    // Reads a VANISH definition (EFFECT) and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    uint64_t getEffectId() const { return effectId; }

protected:
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    uint64_t effectId; // where the user stood; 0 none
};
