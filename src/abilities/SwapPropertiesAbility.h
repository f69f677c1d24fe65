// A switch (TYPE SWAP_PROPERTIES): a use by the creature that has the ability
// turns a set of stat effects on (a stance, a form, a mode of a carried item),
// the next use turns them off. Switching on pays the resources the effects
// block (a STAT_DELTA on a BLOCKED_ stamina, mana or nutrition property takes
// that much of the current value); an optional duration switches off by
// itself. The state is announced with ABILITY_STATE_EVENT. The holder is
// learnt from ABILITY_UPDATE_EVENT.
//
// Server only, main thread.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"
#include "creatures/HexCreature.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class EventSubscription;
class HexAbilityLibrary;
class HexEvent;

class SwapPropertiesAbility : public HexAbility {
public:
    SwapPropertiesAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                          uint64_t iconId, uint64_t statusIconId, uint64_t instanceId,
                          std::vector<HexCreature::StatEffect> effects, uint32_t duration);
    ~SwapPropertiesAbility() override;

    // Reads a SWAP_PROPERTIES definition: PROPERTY_OVERRIDE, PROPERTY_DELTA
    // and PROPERTY_INVERSE_PERCENT lines (ATTACK_DAMAGE and DEFENSE give
    // rolls or dice bonuses), STATUS_ICON and DURATION; files the effects for
    // getAbilitySwapPropertyEffects. Always TARGET_TOGGLE.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    bool isActive() const override { return active; }
    uint64_t getOwner() const { return owner; }
    // The effects by source id, the status mark (under the instance id) included.
    const std::map<uint64_t, HexCreature::StatEffect>& getEffectMap() const { return effects; }
    const std::string& getStatusDescription() const { return statusDescription; }
    uint32_t getDuration() const { return duration; }

    void processAbilityUpdateEvent(HexEvent* event);
    void processDurationTickEvent(HexEvent* event);
    // Takes each blocked resource's value off its current value.
    void payBlockedResourceCosts(uint64_t creatureId);

protected:
    // Switching on needs each blocked resource's value available (3, 4 or 5);
    // switching off and a use by anyone but the owner always pass.
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    void removeEffects(uint64_t creatureId);

    uint64_t owner = 0;
    bool active = false;
    std::map<uint64_t, HexCreature::StatEffect> effects; // source id -> effect
    std::string statusDescription;
    uint32_t duration;     // ticks; 0 never switches off by itself
    uint64_t statusIconId; // 0: no mark, no description
    std::unique_ptr<EventSubscription> ownershipSubscription;
    std::unique_ptr<EventSubscription> durationSubscription;
};
