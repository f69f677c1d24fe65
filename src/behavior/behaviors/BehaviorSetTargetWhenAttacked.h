// Turns the creature on those who attack it (brain keywords
// setTargetWhenAttacked, setTargetWhenAttackedNTimes and
// setTargetWhenAttackedNTimesWithException). Every attack start aimed at the
// creature is recorded with its tick, unless the attacker (judged by its top
// master's looks) is on the exception list; an attacker that started at least
// minAttacks attacks within the last 600 ticks may be chosen, drawn at random
// among the recent attackers, unless the creature already fights one of them.
// A chosen attacker to which no path is found is given up once it has not
// attacked for 600 ticks.
//
// A one-shot setter: a choice raises the score to 1; started, it sends
// TARGET_REQUEST_EVENT for the chosen attacker and reports -1. When no recent
// attacker has struck often enough, the score is left alone, so an old choice
// is never requested again.
//
// Main thread only.
#pragma once

#include "behavior/HexBehavior.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class HexEvent;

class BehaviorSetTargetWhenAttacked : public HexBehavior {
public:
    static constexpr uint32_t ATTACK_MEMORY = 600; // ticks an attack start is counted

    BehaviorSetTargetWhenAttacked(HexWorld* world, int minAttacks, unsigned long long creatureListId);
    ~BehaviorSetTargetWhenAttacked() override;

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    void start() override;
    void stop() override;
    int getScore() override { return score; }
    std::string getName() const override { return "BehaviorSetTargetWhenAttacked"; }

    void processAttackEvent(HexEvent* event);
    void processPathFoundEvent(HexEvent* event);

    int getMinAttacks() const { return minAttacks; }
    unsigned long long getCreatureListId() const { return creatureListId; }
    uint64_t getChosenAttacker() const { return chosenAttacker; }
    uint64_t getRequestedTarget() const { return requestedTarget; }
    const std::map<uint64_t, std::vector<uint32_t>>& getAttackers() const { return attackers; }

private:
    void clearAttackersList();
    void updateScore();

    unsigned long long creatureListId; // attackers never fought back; 0 for none
    int score = -1;
    bool running = false;
    int minAttacks;                    // attack starts needed within the memory; below 1 acts as 1
    uint64_t chosenAttacker = 0;       // requested by the next start
    uint64_t requestedTarget = 0;      // requested by the last start; 0 once given up
    std::map<uint64_t, std::vector<uint32_t>> attackers; // attacker -> ticks of its attack starts, oldest first
};
