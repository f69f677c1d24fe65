// CONTROL_CREATURE: the user (the master) takes a creature within reach as
// its slave through the master manager, which gives the slave the ability's
// brain and blocks the master's mana while it holds the slave. Beside the
// fixed costs the master pays mana by the size of the target, split over the
// colours the ability costs. The ability remembers whom it enslaved; on an
// item, they are released when the item leaves the creature carrying it.
//
// Main thread only.
#pragma once

#include "HexFileLoader.h"
#include "abilities/AbilityCarrierTracker.h"
#include "abilities/EnslavedCreatureList.h"
#include "abilities/HexAbility.h"

#include <array>
#include <cstdint>
#include <vector>

class HexAbilityLibrary;

class ControlCreatureAbility : public HexAbility {
public:
    ControlCreatureAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                           uint64_t iconId, uint64_t instanceId, int32_t maxRange, double variableManaCostFactor,
                           uint64_t brainId, uint64_t effectId);

    // Reads a CONTROL_CREATURE definition and registers its factory:
    // MAX_RANGE (1), VARIABLE_MANA_COST_FACTOR (0), BRAIN ("slave_brain"),
    // EFFECT.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    // The extra mana a control of the target costs, per colour (indexed by
    // ManaColor); all 0 for target 0.
    std::array<int32_t, MANA_COLOR_COUNT> getVariableManaCostSplit(uint64_t targetId) const;

    // ---- The carrier of the ability's item.
    void resolveOwningItem() { carrier.resolveOwningItem(); }
    void updateCarryingCreature() { carrier.updateCarryingCreature(); }
    void processItemUpdateEvent(HexEvent* event) { carrier.processItemUpdateEvent(event); }
    uint64_t getItemId() const { return carrier.getItemId(); }
    uint64_t getCarryingCreatureId() const { return carrier.getCarryingCreatureId(); }

    // ---- The enslaved creatures; saved games read and restore the list.
    // Releases the listed creatures still held by the master, then forgets all.
    void releaseEnslavedCreatures(uint64_t masterId) { enslaved.releaseAll(getWorld(), masterId); }
    const std::vector<uint64_t>& getEnslavedCreatures() const { return enslaved.get(); }
    void setEnslavedCreatures(const std::vector<uint64_t>& ids) { enslaved.set(ids); }

    int32_t getMaxRange() const { return maxRange; }
    double getVariableManaCostFactor() const { return variableManaCostFactor; }
    uint64_t getBrainId() const { return brainId; }
    uint64_t getEffectId() const { return effectId; }

protected:
    // Refuses a target that is no living creature, the user itself or a
    // player's creature (6), one out of reach or sight (12), and a user
    // short of the fixed plus variable mana of a colour (4).
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;
    // Pays the variable mana, plays the effect on the target and enslaves it.
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    int32_t maxRange;              // reach, as the combat reach test counts it
    double variableManaCostFactor; // mana per unit of target size; 0 none
    uint64_t brainId;              // brain given to the slave
    uint64_t effectId;             // played on the target; 0 none
    EnslavedCreatureList enslaved;
    AbilityCarrierTracker carrier;
};
