// Picks whom the creature fights among the creatures of a creature list
// within a number of columns of it (brain keyword setTarget). It sorts the
// listed creatures around into reachable ones (within 2 levels of the
// creature, or found by a path) and unreachable ones (higher or lower, or set
// aside when a follower found no path), and whenever the creature has no
// usable target it picks a reachable one at random and asks for it with
// TARGET_REQUEST_EVENT. With only unreachable ones around it tries one of
// them again after 200 to 1000 ticks. A target another behaviour set is kept
// while it is not unreachable; an attacker counts as reachable at any height
// for 1000 ticks after its last attack.
//
// A one-shot setter: a new choice raises the score to 1; started, it sends
// the request and reports -1 at once; while it runs, every new choice is
// requested at once. The creature's own followers are never targets.
//
// Main thread only (event, tick and proximity callbacks, brain calls).
#pragma once

#include "behavior/HexBehavior.h"
#include "behavior/IdWatchMap.h"
#include "proximity/SortedIdSet.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

class HexEvent;
struct HexCoord;

class BehaviorSetTarget : public HexBehavior {
public:
    static constexpr int DEFAULT_MAX_DISTANCE = 15;
    static constexpr int32_t LEVEL_HEIGHT = 2;          // levels apart that still count as reachable
    static constexpr uint32_t ATTACKER_MEMORY = 1000;   // ticks an attack keeps its attacker reachable
    static constexpr int32_t RETRY_MIN_DELAY = 200;     // ticks before an unreachable creature is tried
    static constexpr int32_t RETRY_MAX_DELAY = 1000;

    BehaviorSetTarget(HexWorld* world, unsigned long long creatureListId, int maxDistance);
    ~BehaviorSetTarget() override;

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    void start() override;
    void stop() override;
    int getScore() override { return score; }
    std::string getName() const override { return "BehaviorSetTarget"; }
    // "targets:", "unreachable_targets:" and "current_target:", each followed
    // by one "name(id)" line per creature.
    std::string getDebugDetail() const override;

    void processCreatureProximityEvent(HexEvent* event);
    void noPathEvent(HexEvent* event);
    void processAttackEvent(HexEvent* event);
    void processMasterChangedEvent(HexEvent* event);
    void processTargetSetEvent(HexEvent* event);
    void processLookChangeEvent(HexEvent* event);
    void processTargetMoveEvent(HexEvent* event);

    unsigned long long getCreatureListId() const { return creatureListId; }
    int getMaxDistance() const { return maxDistance; }
    uint64_t getChosenTarget() const { return chosenTarget; }
    std::set<uint64_t> getReachableTargets() const { return {reachableTargets.begin(), reachableTargets.end()}; }
    std::set<uint64_t> getUnreachableTargets() const { return {unreachableTargets.begin(), unreachableTargets.end()}; }
    bool isRetryScheduled() const { return retryScheduled; }
    bool isWatchingLooks(uint64_t creatureId) const { return lookWatches.count(creatureId) != 0; }
    bool isWatchingMoves(uint64_t creatureId) const { return positionWatches.count(creatureId) != 0; }

private:
    void setTarget();
    void requestTarget(uint64_t target) const;
    void report(int value);
    void updateScore(bool retry, bool dropCurrent);
    // The admission test: whether the creature joined one of the target sets.
    bool insertTarget(uint64_t creatureId);
    void addCreatureToTargets(uint64_t creatureId);
    void removeCreatureFromTargets(uint64_t creatureId);
    void removeDeadTargets();
    void clearUnreachableTarget();
    void scheduleUnreachableRetry();
    void reevaluateCreature(uint64_t creatureId);
    void clearAttackersList();
    void forget(uint64_t creatureId);
    void watchMoves(uint64_t creatureId);
    bool isLevel(const HexCoord& pos) const;
    uint64_t currentTarget() const;

    unsigned long long creatureListId; // the creatures worth fighting; 0 matches nobody
    int maxDistance;                   // columns
    int score = -1;
    bool running = false;
    uint64_t chosenTarget = 0;                      // the last choice, requested by start
    std::map<uint64_t, uint32_t> attackers;         // attacker -> tick of its last attack start on the creature
    // No tick in attackers is below the first or above the second, so that
    // a look at the map can tell without a walk that nothing has expired.
    uint32_t earliestAttack = 0;
    uint32_t latestAttack = 0;
    SortedIdSet reachableTargets;   // ascending, so that a random pick takes what a tree set would give
    SortedIdSet unreachableTargets;
    bool swept = false;               // whether removeDeadTargets has walked the sets yet
    uint64_t sweptAtLifeChanges = 0;  // getCreatureLifeChanges() at that walk
    std::unique_ptr<EventSubscription> retrySubscription;
    bool retryScheduled = false;
    IdWatchMap positionWatches; // the tracked targets' moves
    IdWatchMap lookWatches;     // every creature in the radius
};
