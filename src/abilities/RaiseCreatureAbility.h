// RAISE_CREATURE: the user aims at an item lying on the ground whose type is
// in the ability's item list (a corpse, say); the item is used up and a
// creature drawn by weight from the ability's list rises on the item's cell,
// or the nearest free walkable cell at that height, as the user's slave with
// the ability's brain. It may gain experience from the user's dice bonuses
// for the ability. The ability remembers whom it raised; on an item, they are
// released when the item leaves the creature carrying it.
//
// Main thread only.
#pragma once

#include "HexFileLoader.h"
#include "abilities/AbilityCarrierTracker.h"
#include "abilities/EnslavedCreatureList.h"
#include "abilities/HexAbility.h"

#include <cstdint>
#include <vector>

class HexAbilityLibrary;

class RaiseCreatureAbility : public HexAbility {
public:
    // One entry of the weighted list of creatures that can rise.
    struct RaisableCreature {
        uint64_t creatureTypeId; // creature library type
        double weight;           // above 0
    };

    RaiseCreatureAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                         uint64_t iconId, uint64_t instanceId, std::vector<RaisableCreature> raisableCreatures,
                         uint64_t itemListId, uint64_t brainId, int32_t maxRange, uint64_t effectId,
                         uint64_t experienceRollId);

    // Reads a RAISE_CREATURE definition and registers its factory: CREATURE
    // (repeatable, "name" or "name, weight"; at least one), ITEM_LIST, BRAIN
    // ("slave_brain"), MAX_RANGE (1), EFFECT; and a raised-experience roll
    // of 0 for the type.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    // One weighted draw from the list (the last entry when no draw falls
    // inside an earlier one).
    uint64_t pickCreatureType() const;

    // ---- The carrier of the ability's item.
    void resolveOwningItem() { carrier.resolveOwningItem(); }
    void updateCarryingCreature() { carrier.updateCarryingCreature(); }
    void processItemUpdateEvent(HexEvent* event) { carrier.processItemUpdateEvent(event); }
    uint64_t getItemId() const { return carrier.getItemId(); }
    uint64_t getCarryingCreatureId() const { return carrier.getCarryingCreatureId(); }

    // ---- The raised creatures; saved games read and restore the list.
    void releaseEnslavedCreatures(uint64_t masterId) { enslaved.releaseAll(getWorld(), masterId); }
    const std::vector<uint64_t>& getEnslavedCreatures() const { return enslaved.get(); }
    void setEnslavedCreatures(const std::vector<uint64_t>& ids) { enslaved.set(ids); }

    const std::vector<RaisableCreature>& getRaisableCreatures() const { return raisableCreatures; }
    uint64_t getItemListId() const { return itemListId; }
    uint64_t getBrainId() const { return brainId; }
    int32_t getMaxRange() const { return maxRange; }
    uint64_t getEffectId() const { return effectId; }
    uint64_t getExperienceRollId() const { return experienceRollId; }

protected:
    // Refuses an item that is gone or not on the ground or not of the list
    // (8), and one farther than the range, counting columns plus levels (12).
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    // The first free walkable cell within 4 columns of the item at its
    // height, nearest rings first; the item's cell when there is none.
    HexCoord findRisePos(const HexCoord& itemPos) const;

    std::vector<RaisableCreature> raisableCreatures; // definition order
    uint64_t itemListId;       // item types that can be raised from
    uint64_t brainId;          // brain given to the raised creature
    int32_t maxRange;          // columns plus levels to the item
    uint64_t effectId;         // played at the item; 0 none
    uint64_t experienceRollId; // dice roll of the raised creature's experience
    EnslavedCreatureList enslaved;
    AbilityCarrierTracker carrier;
};
