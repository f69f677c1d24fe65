// The ruler ability kind (TYPE OPEN_RULER): a use opens the ruler window of
// the user, nothing more. Target type TARGET_SELF and no delay group, fixed.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"

#include <cstdint>

class HexAbilityLibrary;

class OpenRulerAbility : public HexAbility {
public:
    OpenRulerAbility(HexWorld* world, uint64_t typeId, uint64_t iconId, uint64_t instanceId);

    // Reads an OPEN_RULER definition (common keys only) and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

protected:
    // Posts OPEN_RULER_EVENT for the user.
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;
};
