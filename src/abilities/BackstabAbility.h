// A passive ability (TYPE BACKSTAB): every hit its owner lands through the
// combat handler's attack track on a creature that turns its back to the
// owner is followed at once by extra damage from the ability's own roll and
// an effect on the victim. On an item it works only while that item is the
// owner's active weapon.
//
// The owner comes from ABILITY_UPDATE_EVENT; the hits from the owner's
// DAMAGE_EVENTs. Main thread only.
#pragma once

#include "HexFileLoader.h"
#include "abilities/AbilityOwnerTracker.h"
#include "abilities/HexAbility.h"

#include <cstdint>
#include <memory>

class EventSubscription;
class HexAbilityLibrary;
class HexCreature;
class HexEvent;

class BackstabAbility : public HexAbility {
public:
    BackstabAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup, uint64_t iconId,
                    uint64_t instanceId, uint64_t bonusDamageRollId, uint64_t effectId);
    ~BackstabAbility() override;

    // Reads a BACKSTAB definition and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    void processDamageEvent(HexEvent* event);
    // Passes for an ability on no item, else only while its item is the
    // owner's active weapon.
    bool isOwningItemActiveWeapon() const;
    // Whether the victim faces straight away from the attacker's side: the
    // sector of the column offset from attacker to victim is the victim's
    // orientation. Never in the same column.
    static bool isBackTurned(const HexCreature* attacker, const HexCreature* victim);

    uint64_t getOwnerId() const { return owner.getOwnerId(); }
    uint64_t getBonusDamageRollId() const { return bonusDamageRollId; }
    uint64_t getEffectId() const { return effectId; }

protected:
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;

private:
    uint64_t bonusDamageRollId; // dice roll of the extra damage
    uint64_t effectId;          // played on the victim; 0 none
    AbilityOwnerTracker owner;
    std::unique_ptr<EventSubscription> damageSubscription; // the owner's hits, while owned
};
