// Terror around the user (TYPE TERROR): every creature but the user standing
// on the area cells, laid out relative to the user's facing, is terrified for
// a while and flees from the user. An effect is posted on every area cell.
//
// Server only, main thread.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"
#include "abilities/HexTerrorEffects.h"

#include <cstdint>
#include <vector>

class HexAbilityLibrary;

class TerrorAbility : public HexAbility {
public:
    TerrorAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup, uint64_t iconId,
                  uint64_t instanceId, uint64_t effectId, uint64_t statusIconId, uint32_t duration,
                  std::vector<HexCoord2d> area);

    // Reads a TERROR definition: EFFECT, STATUS_ICON, DURATION (default 200)
    // and TILE lines; always TARGET_SELF, ALL_GROUPS and 200 ticks by default.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    const std::vector<HexCoord2d>& getArea() const { return area; }
    uint32_t getDuration() const { return duration; }
    uint64_t getEffectId() const { return effectId; }
    uint64_t getStatusIconId() const { return statusIconId; }
    bool isTerrifying(uint64_t creatureId) const { return terrors.isTerrified(creatureId); }

protected:
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    uint64_t effectId;     // posted on every area cell, 0 included
    uint64_t statusIconId; // icon of the terror mark
    uint32_t duration;     // ticks of terror
    std::vector<HexCoord2d> area; // for a user facing direction 2
    HexTerrorEffects terrors;
};
