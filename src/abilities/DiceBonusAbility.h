// A passive dice bonus (TYPE DICE_BONUS): while a creature holds the ability
// it carries one STAT_DICE_BONUS effect naming the definition's dice bonus,
// which the dice-roll manager adds to the creature's rolls that one of the
// bonus's conditions accepts (a dice type, defence, a mana colour, an ability
// list). Every instance of a definition names the same bonus. It cannot be
// used.
//
// Main thread only: it learns its owner from ABILITY_UPDATE_EVENT.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HeldStatEffect.h"
#include "abilities/HexAbility.h"

#include <cstdint>

class HexAbilityLibrary;
class HexEvent;

class DiceBonusAbility : public HexAbility {
public:
    // The status icon id stands between the icon id and the instance id.
    DiceBonusAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup, uint64_t iconId,
                     uint64_t statusIconId, uint64_t instanceId, uint64_t diceBonusId);
    // The held effect leaves its owner with the ability.
    ~DiceBonusAbility() override;

    // Reads a DICE_BONUS definition: the roll (DICE_BONUS, required), its
    // conditions (APPLIES_TO, MANA_COLOR, ABILITY_LIST; at least one) and
    // STATUS_ICON; registers the bonus once and the factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    // Takes the creature as owner when it has gained the ability, drops the
    // effect when its owner has lost it.
    void processAbilityUpdateEvent(HexEvent* event) { held.processAbilityUpdateEvent(event); }

    uint64_t getOwnerId() const { return held.getOwnerId(); }
    uint64_t getDiceBonusId() const { return diceBonusId; }
    const HexCreature::StatEffect& getStatEffect() const { return held.getStatEffect(); }

protected:
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;

private:
    uint64_t diceBonusId; // in the dice-bonus registry
    // STAT_DICE_BONUS on property 0 with the bonus id and the status icon.
    HeldStatEffect held;
};
