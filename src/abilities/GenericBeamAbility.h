// A beam cast from the user along the way it faces (TYPE GENERIC_BEAM): each
// cell of its pattern first shows a warning effect, then is struck a warning
// effect's duration later, every creature on it but the user is attacked
// with a fresh damage roll, and the cell is looted by the beam's loot rules.
// Cells whose line from the user is blocked at the moment of use are left
// out. A new use cancels the cells of the previous one that are still due.
#pragma once

#include "HexFileLoader.h"
#include "abilities/BeamLoot.h"
#include "abilities/BeamPhaseSchedule.h"
#include "abilities/BeamTileDef.h"
#include "abilities/HexAbility.h"

#include <cstdint>
#include <vector>

class HexAbilityLibrary;

class GenericBeamAbility : public HexAbility {
public:
    // The keys that both striking beam kinds read: ATTACK_DAMAGE,
    // ATTACK_EFFECT, PRE_ATTACK_EFFECT, TILE_AND_DELAY and the loot rules.
    struct StrikeDefinition {
        uint64_t attackEffect = 0;
        uint64_t preAttackEffect = 0;
        uint64_t attackDamage = 0; // roll id
        std::vector<BeamTileDef> tiles;
        BeamLoot loot;

        void addHandlers(HexAbilityLibrary& library, AbilityPropertyHandlers& handlers);
    };

    GenericBeamAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                       uint64_t iconId, uint64_t instanceId, uint64_t attackEffect, uint64_t preAttackEffect,
                       uint64_t attackDamage, const std::vector<BeamTileDef>& tiles, const BeamLoot& loot);

    // ATTACK_DAMAGE, ATTACK_EFFECT, PRE_ATTACK_EFFECT, TILE_AND_DELAY and the
    // loot rules; TARGET_SELF.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    // Phase 1 of a cell: the warning effect.
    void makeAttackStart(uint64_t userId, const HexCoord& cell);
    // Phase 2 of a cell: the attack effect, the attacks and the loot.
    void makeAttackEnd(uint64_t userId, const HexCoord& cell);

    const std::vector<BeamTileDef>& getTileDefs() const { return tileDefs; }
    const BeamLoot& getLoot() const { return loot; }
    std::size_t getPendingCount() const { return pending.size(); }

    // The strike shared by both beam kinds: the attack effect, an attack on
    // every creature of the cell but the user, then the loot.
    static void strikeCell(const HexAbility& ability, uint64_t userId, const HexCoord& cell, uint64_t attackEffect,
                           uint64_t attackDamage, const BeamLoot& loot);

protected:
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    uint64_t attackEffect;    // played on a struck cell; 0 none
    uint64_t preAttackEffect; // warning on a cell; its duration parts the phases; 0 none
    uint64_t attackDamage;    // dice-roll id of the damage; 0 none
    std::vector<BeamTileDef> tileDefs;
    BeamLoot loot;
    BeamPhaseSchedule pending; // phases of the latest use
};
