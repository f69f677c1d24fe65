// The brain of one creature: holds its behaviours in priority order (the
// order they were added, which is their order in the brain file), records the
// score each one last reported, and runs the first behaviour whose score is
// positive. Reports never switch synchronously: all reports of one tick lead
// to one decision when the next tick's event is dispatched. Adding a
// behaviour and starting the brain decide at once.
//
// A creature's main brain is made by HexBrainLibrary and owned by the world
// under the creature's id; it obeys the creature's brain start and stop
// requests. Inner brains live in sub-brain behaviours and report their best
// score upward through the score callback. Every brain starts stopped; a
// stopped brain still records scores and reports upward, it only never
// starts a behaviour.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class EventSubscription;
class HexBehavior;
class HexEvent;
class HexWorld;

class HexCreatureBrain {
public:
    // An empty, stopped brain. The world's placeholder brain has no world.
    explicit HexCreatureBrain(HexWorld* world);
    virtual ~HexCreatureBrain();
    HexCreatureBrain(const HexCreatureBrain&) = delete;
    HexCreatureBrain& operator=(const HexCreatureBrain&) = delete;

    // Binds the brain to its creature and switches off the creature's move
    // queue. Called before setAsMainBrain and addBehavior.
    void setCreature(unsigned long long creatureId);
    unsigned long long getCreature() const { return creature; }
    // Obeys the creature's CREATURE_BRAIN_START/STOP_REQUEST_EVENTs.
    void setAsMainBrain();
    // Takes the behaviour, initializes it for the brain's creature, appends it
    // to the priority order and decides at once.
    void addBehavior(std::unique_ptr<HexBehavior> behavior);
    // Called with the brain's score after every decision.
    void setScoreCallback(std::function<void(int)> callback);

    // A behaviour's report: recorded now, decided at the next tick.
    void updateScore(unsigned long long behaviorId, int score);
    // The decision subscribed for a tick.
    void updateBehaviorTick(HexEvent* event);
    // The decision: runs the first behaviour of the order with a positive score.
    void updateBehavior();

    void startBrain();
    // Stops every behaviour, running or not; the scores stay.
    void stopBrain();
    bool isStopped() const { return stopped; }

    // The running behaviour; a shared placeholder ("HexBehavior") when none runs.
    HexBehavior* getCurrentBehavior() const;
    unsigned long long getCurrentBehaviorId() const { return currentBehavior; }
    // The running or best behaviour's score; -1 when none is positive.
    int getCurrentScore() const { return currentScore; }
    const std::map<unsigned long long, std::unique_ptr<HexBehavior>>& getAllBehaviors() const { return behaviors; }
    // Every behaviour's last reported score, by behaviour id.
    const std::map<unsigned long long, int>& getAllBehaviorScores() const;
    const std::vector<unsigned long long>& getPriorityOrder() const { return priorities; }
    HexWorld* getWorld() const { return world; }

private:
    void logSwitch(unsigned long long from, unsigned long long to) const;
    std::string behaviorName(unsigned long long behaviorId) const;
    // A report from the behaviour the brain added at place `at` of the order.
    void updateScoreAt(std::size_t at, unsigned long long behaviorId, int score);
    // Stores a behaviour's score at its place in the priority order; a
    // report made before the behaviour has its place (during initialize) is
    // dropped, since the score read right after initialize replaces it.
    void recordScore(unsigned long long behaviorId, int score);
    void recordScoreAt(std::size_t at, unsigned long long behaviorId, int score);
    // Subscribes the decision for the next tick, replacing (and so
    // cancelling) one already held for that tick.
    void scheduleDecision();

    HexWorld* world;                           // not owned; null for the placeholder
    unsigned long long creature = 0;           // the creature driven
    unsigned long long currentBehavior = 0;    // running behaviour id; 0 none
    int currentScore = 0;                      // the score last worked out
    bool stopped = true;
    std::vector<unsigned long long> priorities; // behaviour ids in the order added
    // Their scores and the behaviours themselves in the same order. Every
    // report and every decision of a crowd lands on a brain out of cache: a
    // report writes its score at the place its callback knows, and a decision
    // walks the scores and starts or stops through the pointers, where the
    // id-keyed maps cost a cache miss per tree node.
    std::vector<int> priorityScores;
    std::vector<HexBehavior*> priorityBehaviors;
    HexBehavior* running = nullptr; // the behaviour of currentBehavior; null when none
    std::map<unsigned long long, std::unique_ptr<HexBehavior>> behaviors;
    mutable std::map<unsigned long long, int> scores; // built from the order when asked for
    std::function<void(int)> scoreCallback;    // set when the brain sits in a sub-brain
    // One pending decision per tick at most, by ascending tick: a second
    // report in the same tick replaces (and so cancels) the first one's
    // subscription. Rarely more than two entries (this tick's and the next).
    std::vector<std::pair<uint32_t, std::unique_ptr<EventSubscription>>> decisionSubscriptions;
    std::vector<std::unique_ptr<EventSubscription>> subscriptions; // start and stop requests
};
