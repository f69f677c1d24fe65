// A seed (TYPE PLANT_SEED): an item ability that plants its plant one level
// above the targeted tile, when the user can reach that tile, the tile is of
// the plant's substrate, no creature stands on it and air lies above it. The
// seed item that carries the ability is then used up.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"

#include <cstdint>

class HexAbilityLibrary;

class PlantSeedAbility : public HexAbility {
public:
    PlantSeedAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup, uint64_t iconId,
                     uint64_t instanceId, uint64_t plantId);

    // Reads a PLANT_SEED definition (PLANT) and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    uint64_t getPlantId() const { return plantId; }

protected:
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    uint64_t plantId; // plant library id; 0 plants the default plant
};
