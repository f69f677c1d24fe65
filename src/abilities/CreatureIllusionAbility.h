// The illusion ability kind (TYPE CREATURE_ILLUSION): used on another
// creature within range, it makes the user look like that creature for a
// duration. Besides its own costs the use takes extra mana that grows with
// the target's size, split over the colours the ability costs. Using it
// again replaces the look and restarts the duration; the look also ends when
// the user loses the ability.
//
// Main thread only.
#pragma once

#include "HexFileLoader.h"
#include "abilities/GraphicsOverrideEffects.h"
#include "abilities/HexAbility.h"

#include <cstdint>
#include <memory>

class EventSubscription;
class HexAbilityLibrary;
class HexEvent;

class CreatureIllusionAbility : public HexAbility {
public:
    // duration: ticks the look lasts; factor: extra mana per unit of the
    // target's size.
    CreatureIllusionAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                            uint64_t iconId, uint64_t statusIconId, uint64_t instanceId, int32_t range,
                            uint32_t duration, double variableManaCostFactor);
    ~CreatureIllusionAbility() override;

    // Reads a CREATURE_ILLUSION definition (STATUS_ICON, MAX_RANGE, DURATION,
    // VARIABLE_MANA_COST_FACTOR) and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    // The extra mana per colour (by ManaColor) a use on the target costs.
    ManaCosts getVariableManaCostSplit(uint64_t targetId) const;
    // Gives the user the target's look, with a status mark when an icon is set.
    void applyDisguise(uint64_t userId, uint64_t targetId, uint32_t startTick, uint32_t endTick);
    // Takes the look off the creature.
    void removeDisguise(uint64_t creatureId);
    void processAbilityUpdateEvent(HexEvent* event);
    void processDurationTickEvent();

    bool isDisguiseActive() const { return active; }
    uint64_t getDisguisedCreature() const { return disguisedId; }
    const GraphicsOverrideEffects& getEffects() const { return effects; }

protected:
    // 12 beyond ranged reach of the target; 4 when the user lacks the own and
    // the extra mana of a colour; else 0.
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;
    // Takes the extra mana, then puts on the look for the duration.
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    int32_t range;
    uint32_t duration; // ticks
    double variableManaCostFactor;
    GraphicsOverrideEffects effects;
    uint64_t disguisedId = 0; // who wears the look, 0 none
    bool active = false;
    std::unique_ptr<EventSubscription> updateSubscription;
    std::unique_ptr<EventSubscription> durationSubscription; // the end of the look
};
