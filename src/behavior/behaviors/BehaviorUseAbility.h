// Uses one named ability of the creature whenever it can be used (brain
// keyword useAbility: ability name): on the creature's combat target for a
// creature-aimed ability, on the cell in front of it for a ground ability,
// else on nothing. The check asks the ability itself (cooldown, costs, the
// kind's own target check); started, the behaviour queues
// ABILITY_USE_REQUEST_EVENT, which the ability manager checks again and
// executes, reports -1 and looks again 100 ticks later. A failed check looks
// again once the ability's cooldown is over, plus 100 ticks. The creature's
// delay-group cooldowns are left to the ability manager.
//
// A creature that does not hold the ability gets a warning line with a stack
// trace at every check, for the brain file names an ability it cannot use.
//
// Main thread only.
#pragma once

#include "behavior/HexBehavior.h"
#include "geometry/HexCoord.h"

#include <utility>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class HexAbility;
class HexEvent;

class BehaviorUseAbility : public HexBehavior {
public:
    static constexpr uint32_t RECHECK_DELAY = 100; // ticks

    BehaviorUseAbility(HexWorld* world, unsigned long long abilityTypeId);
    ~BehaviorUseAbility() override;

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    void start() override;
    void stop() override { running = false; }
    int getScore() override { return score; }
    std::string getName() const override { return "BehaviorUseAbility"; }

    // The check: finds the ability and asks whether it can be used now.
    void updateScore();
    // The use: queues the request for the ability found by the last check.
    void useAbility();
    void processAbilityUpdateEvent(HexEvent* event);
    void processTickEvent(HexEvent* event);

    unsigned long long getAbilityTypeId() const { return abilityTypeId; }
    uint64_t getFoundAbility() const { return foundAbility; }

    // The first of the creature's own abilities of the type; 0 when none.
    static uint64_t findAbility(HexWorld* world, uint64_t creatureId, uint64_t abilityTypeId);
    // Where and at whom the ability is aimed: the cell in front of the
    // creature (target 0) for a ground ability, the given creature for a
    // creature-aimed one, nothing otherwise.
    static std::pair<HexCoord, uint64_t> aimOf(HexWorld* world, uint64_t creatureId, HexAbility* ability,
                                               uint64_t targetCreature);
    // The warning of an ability the creature does not hold.
    static void warnMissing(const char* source, int line, uint64_t abilityTypeId, HexWorld* world, uint64_t creatureId,
                            bool withStack);

private:
    void setScore(int next);
    void scheduleRecheck(uint32_t delay, std::string_view label);

    int score = -1;
    bool running = false;
    unsigned long long abilityTypeId;
    uint64_t foundAbility = 0; // instance id; 0 when the creature has none of the type
    std::vector<std::unique_ptr<EventSubscription>> ownSubscriptions;
    std::unique_ptr<EventSubscription> recheck; // at most one pending re-check
};
