// An ability that takes an amount of one property from a living creature in
// reach and gives the user one item for it (TYPE EXTRACT_FROM_PROPERTY), such
// as milking or drawing blood: the target's property drops by the cost at
// once, and the item joins a partial stack in the user's inventory, or a free
// slot, or the ground under the user, either at once or when a projectile
// effect has flown back from the target. A receiver that died in between gets
// nothing; the property stays taken.
//
// Main thread only (the framework's use and one-shot ticks).
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"
#include "creatures/HexCreature.h"

#include <cstdint>
#include <map>
#include <memory>

class EventSubscription;
class HexAbilityLibrary;

class ExtractFromPropertyAbility : public HexAbility {
public:
    ExtractFromPropertyAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                               uint64_t iconId, uint64_t instanceId, uint64_t itemTypeId,
                               HexCreature::Property property, int32_t cost, int32_t range,
                               uint64_t targetListId, uint64_t extractEffectId, uint64_t projectileEffectId,
                               uint64_t arriveEffectId);
    ~ExtractFromPropertyAbility() override;

    // Reads an EXTRACT_FROM_PROPERTY definition and registers its factory;
    // ITEM and TARGET_PROPERTY are required.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    // Alive, of a listed type, with at least the cost in the property.
    bool canTargetCreature(uint64_t creatureId) override;
    // Alive and of a listed type (any living creature without a list).
    bool isTargetAllowed(const HexCreature* creature) const;
    bool hasEnoughToGive(const HexCreature* creature) const;
    // One item to a valid, living receiver, then the arrive effect on it.
    void deliverItem(uint64_t receiverId);
    void finishExtractProjectile(uint64_t deliveryId, uint64_t receiverId);

    uint64_t getItemTypeId() const { return itemTypeId; }
    HexCreature::Property getProperty() const { return property; }
    int32_t getCost() const { return cost; }
    int32_t getRange() const { return range; }
    uint64_t getTargetListId() const { return targetListId; }
    // The check result when the target has too little of the property.
    ExecuteCheckResult getShortageResult() const { return shortageResult; }
    std::size_t getPendingDeliveryCount() const { return pendingDeliveries.size(); }

protected:
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    uint64_t itemTypeId;           // what the user receives
    HexCreature::Property property; // what the target pays with
    int32_t cost;                  // taken per use, and needed to be used
    int32_t range;                 // reach, as a ranged attack
    uint64_t targetListId;         // creature list of allowed targets; 0 any
    uint64_t extractEffectId;      // on the target when it pays; 0 none
    uint64_t projectileEffectId;   // the item flying back; 0 delivers at once
    uint64_t arriveEffectId;       // on the receiver; 0 none
    ExecuteCheckResult shortageResult;
    std::map<uint64_t, std::unique_ptr<EventSubscription>> pendingDeliveries; // by delivery id
};
