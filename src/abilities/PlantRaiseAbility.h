// Plants that spring up around the user (TYPE PLANT_RAISE): each cell of the
// pattern, turned to the user's facing, shows a warning effect and then gets
// a plant drawn at random from the definition's PLANT lines, handed to the
// world's plant manager, which plants it when the ground below suits it.
// Only air cells inside the terrain take a plant; a definition without
// plants raises nothing.
#pragma once

#include "HexFileLoader.h"
#include "abilities/BeamPhaseSchedule.h"
#include "abilities/BeamTileDef.h"
#include "abilities/HexAbility.h"

#include <cstdint>
#include <string>
#include <vector>

class HexAbilityLibrary;

class PlantRaiseAbility : public HexAbility {
public:
    using RaiseTileDef = ::RaiseTileDef;

    struct RaisePlantDef {
        uint64_t plant_id = 0;   // 0 when no plant bears the name: nothing grows
        int32_t target_stage = 0; // growth-stage index, at most the plant's last
        int32_t extra_value = 0;
        bool operator==(const RaisePlantDef&) const = default;
    };

    PlantRaiseAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                      uint64_t iconId, uint64_t instanceId, uint64_t raiseEffect, uint64_t preRaiseEffect,
                      const std::vector<RaisePlantDef>& plants, const std::vector<RaiseTileDef>& tiles);

    // PLANT (repeatable), RAISE_EFFECT, PRE_RAISE_EFFECT and TILE_AND_DELAY;
    // TARGET_SELF, usable from the inventory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);
    // One PLANT value: plant[,target_stage[,extra]]. A stage above the plant's
    // last is reported with a warning and lowered to it.
    static RaisePlantDef readPlantDef(const std::string& value);

    void startPreEffect(const HexCoord& cell);
    void startRaise(uint64_t userId, const HexCoord& cell);
    const std::vector<RaisePlantDef>& getPlantDefs() const { return plantDefs; }
    std::size_t getPendingCount() const { return pending.size(); }

protected:
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    uint64_t raiseEffect;    // played on the cell at every raise; 0 none
    uint64_t preRaiseEffect; // warning on a cell; 0 none
    std::vector<RaisePlantDef> plantDefs;
    std::vector<RaiseTileDef> tileDefs;
    BeamPhaseSchedule pending;
};
