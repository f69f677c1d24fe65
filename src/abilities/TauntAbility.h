// A taunt around the user (TYPE TAUNT): every creature but the user standing
// on the area cells, laid out relative to the user's facing, takes the user
// as its target, friend or foe. An effect is posted on every area cell. The
// taunt keeps no state: it lasts until the creature's own behaviours choose
// another target.
//
// Server only, main thread.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"

#include <cstdint>
#include <vector>

class HexAbilityLibrary;

class TauntAbility : public HexAbility {
public:
    TauntAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup, uint64_t iconId,
                 uint64_t instanceId, uint64_t effectId, std::vector<HexCoord2d> area);

    // Reads a TAUNT definition: EFFECT and TILE lines; always TARGET_SELF,
    // ALL_GROUPS and 200 ticks by default.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    const std::vector<HexCoord2d>& getArea() const { return area; }
    uint64_t getEffectId() const { return effectId; }

protected:
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    uint64_t effectId;            // posted on every area cell, 0 included
    std::vector<HexCoord2d> area; // for a user facing direction 2
};
