// Brings a creature without a target to the help of its friends (brain
// keyword setTargetWhenFriendIsAttacked): it watches the attack starts aimed
// at every creature within 15 columns, and when the victim is on the friends'
// creature list and the attacker is not (both judged by their top master's
// looks at that moment), the attacker becomes the creature's choice. A
// creature that already has a target never takes up a friend's fight. A
// chosen attacker to which no path is found is given up at once.
//
// A one-shot setter: an attack on a friend while the creature has no target
// raises the score to 1 (reported once); one while it has a target lowers it
// to -1 (reported once); started, it sends TARGET_REQUEST_EVENT for the
// attacker and reports -1; while it runs, a new attacker is requested at once.
//
// Main thread only (event and proximity callbacks, brain calls).
#pragma once

#include "behavior/HexBehavior.h"
#include "behavior/IdWatchMap.h"

#include <cstdint>
#include <memory>
#include <string>

class HexEvent;

class BehaviorSetTargetWhenFriendIsAttacked : public HexBehavior {
public:
    static constexpr int32_t WATCH_RANGE = 15; // columns

    BehaviorSetTargetWhenFriendIsAttacked(HexWorld* world, unsigned long long creatureListId);
    ~BehaviorSetTargetWhenFriendIsAttacked() override;

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    void start() override;
    void stop() override;
    int getScore() override { return score; }
    std::string getName() const override { return "BehaviorSetTargetWhenFriendIsAttacked"; }
    // "friends:" and one line per watched creature on the list, by id.
    std::string getDebugDetail() const override;

    void processCreatureProximityEvent(HexEvent* event);
    void processAttackEvent(HexEvent* event);
    void processPathFoundEvent(HexEvent* event);

    unsigned long long getCreatureListId() const { return creatureListId; }
    uint64_t getChosenAttacker() const { return chosenAttacker; }
    uint64_t getRequestedTarget() const { return requestedTarget; }
    bool isWatching(uint64_t creatureId) const { return watchedCreatures.count(creatureId) != 0; }
    std::size_t getWatchedCount() const { return watchedCreatures.size(); }

private:
    void setTarget();
    void updateScore();

    unsigned long long creatureListId; // the friends; 0 matches nobody
    int score = -1;
    bool running = false;
    uint64_t chosenAttacker = 0;  // the attacker of a friend seen last
    uint64_t requestedTarget = 0; // requested last; 0 once given up
    IdWatchMap watchedCreatures; // attacks on each creature near
};
