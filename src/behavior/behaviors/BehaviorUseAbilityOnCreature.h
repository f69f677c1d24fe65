// Uses one named ability of the creature on the creature last announced as a
// named creature target of its creature (brain keyword useAbilityOnCreature:
// ability name, target name), whenever the ability can be used. Every
// announcement counts, whatever name it was made under: the last one wins.
// The check runs again on every announcement and every move of the announced
// creature; otherwise as useAbility (use, -1, a re-check 100 ticks later; a
// failed check waits for the cooldown plus 100 ticks). Without a target it
// scores -1 and neither searches nor warns.
//
// Main thread only.
#pragma once

#include "behavior/HexBehavior.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class HexEvent;

class BehaviorUseAbilityOnCreature : public HexBehavior {
public:
    BehaviorUseAbilityOnCreature(HexWorld* world, unsigned long long abilityTypeId, unsigned long long targetNameId);
    ~BehaviorUseAbilityOnCreature() override;

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    void start() override;
    void stop() override { running = false; }
    int getScore() override { return score; }
    std::string getName() const override { return "BehaviorUseAbilityOnCreature"; }

    void updateScore();
    void useAbility();
    void processAbilityUpdateEvent(HexEvent* event);
    void processTickEvent(HexEvent* event);
    void processTargetSetEvent(HexEvent* event);
    void processTargetMoveEvent(HexEvent* event);

    uint64_t getTarget() const { return target; }
    uint64_t getFoundAbility() const { return foundAbility; }

private:
    void setScore(int next);
    void scheduleRecheck(uint32_t delay, std::string_view label);
    void checkAndUse();

    int score = -1;
    bool running = false;
    unsigned long long abilityTypeId;
    unsigned long long targetNameId; // kept for the debug pages; announcements of every name count
    uint64_t foundAbility = 0;
    uint64_t target = 0; // creature of the last announcement; 0 none
    std::vector<std::unique_ptr<EventSubscription>> ownSubscriptions;
    std::unique_ptr<EventSubscription> recheck;    // at most one pending re-check
    std::unique_ptr<EventSubscription> targetMove; // the moves of the current target
};
