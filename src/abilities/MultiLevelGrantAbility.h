// MULTILEVELGRANT: a passive ability on an item that grants levels of one
// MULTILEVEL ability type to the creature carrying the item. A carrier
// without an ability of that type receives a new one; when the carrier loses
// the item, its levels are taken back, and a MULTILEVEL ability left without
// any grant is taken from it and erased.
//
// Nothing of it is saved: after loading, its first tick finds the carrier's
// MULTILEVEL ability by type and grants again.
//
// Main thread only.
#pragma once

#include "HexFileLoader.h"
#include "abilities/AbilityCarrierTracker.h"
#include "abilities/HexAbility.h"

#include <cstdint>

class HexAbilityLibrary;
class MultiLevelAbility;

class MultiLevelGrantAbility : public HexAbility {
public:
    MultiLevelGrantAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                           uint64_t iconId, uint64_t instanceId, uint64_t targetAbilityTypeId,
                           int32_t grantedLevels);

    // Reads a MULTILEVELGRANT definition (ABILITY: the MULTILEVEL type's
    // name, GRANTED_LEVELS: 1) and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    // The carrier's first ability of the MULTILEVEL type; 0 without carrier or such ability.
    uint64_t getTargetAbility() const;
    // Gives the carrier a new ability of the MULTILEVEL type.
    void createTargetAbility();
    // The enter step: grants the levels to the carrier's MULTILEVEL ability,
    // giving it one first when it has none.
    void addGrantedLevels(uint64_t carrierId);
    // The leave step: takes the levels back and, when no grant is left, the
    // MULTILEVEL ability from the old carrier.
    void removeGrantedLevels(uint64_t carrierId);
    // Takes the MULTILEVEL ability from the creature and has it erased.
    void removeTargetAbility(uint64_t carrierId);

    // ---- The carrier of the ability's item.
    void resolveOwningItem() { carrier.resolveOwningItem(); }
    void updateCarryingCreature() { carrier.updateCarryingCreature(); }
    void processItemUpdateEvent(HexEvent* event) { carrier.processItemUpdateEvent(event); }
    uint64_t getItemId() const { return carrier.getItemId(); }
    uint64_t getCarryingCreatureId() const { return carrier.getCarryingCreatureId(); }

    uint64_t getTargetAbilityTypeId() const { return targetAbilityTypeId; }
    int32_t getGrantedLevels() const { return grantedLevels; }
    // The MULTILEVEL instance the levels now go to; 0 none.
    uint64_t getTargetAbilityId() const { return targetAbilityId; }

protected:
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;

private:
    // The MULTILEVEL instance of targetAbilityId; null when it names none.
    MultiLevelAbility* findTargetAbility() const;

    uint64_t targetAbilityTypeId; // the MULTILEVEL type granted to
    int32_t grantedLevels;
    uint64_t targetAbilityId = 0; // the carrier's MULTILEVEL instance; 0 none
    AbilityCarrierTracker carrier;
};
