// The base of the behaviours that walk their creature along a local path
// (flee, keep distance, follow, go to a creature, item or tile). It owns one
// local path mover, passes start and stop on to it, turns every score report
// of the mover into one re-evaluation (updateState) at the next tick, and
// passes its own score to the brain only when it changes.
//
// A subclass decides in updateState: it points the mover at what it pursues
// (setTargetLocation, valid false when there is nothing) and claims a score
// with updateScore, usually the mover's. Its initialize calls this class's
// first, then sets the mover's configuration and its own subscriptions.
//
// Main thread only.
#pragma once

#include "behavior/HexBehavior.h"
#include "pathfinding/HexSuperPathFinder.h"

#include <memory>
#include <string>

class EventSubscription;
class HexCreaturePathMover;
class HexEvent;

class BehaviorGoToPath : public HexBehavior {
public:
    explicit BehaviorGoToPath(HexWorld* world);
    ~BehaviorGoToPath() override;

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    // Starts the mover, then decides at once.
    void start() override;
    void stop() override;
    int getScore() override { return score; }
    std::string getName() const override { return "BehaviorGoToPath"; }

    // The subclass's decision.
    virtual void updateState() = 0;

    // Reports s to the brain when it differs from the score held.
    void updateScore(int s);
    // The mover's score callback.
    void pathMoverUpdateScore(unsigned long long moverId, int moverScoreValue);
    // At most one pending re-evaluation, at the next tick.
    void scheduleUpdate();
    void processTickUpdateEvent(HexEvent* event);

    HexCreaturePathMover* getPathMover() const { return pathMover.get(); }
    int getMoverScore() const { return moverScore; }
    bool isRunning() const { return running; }

protected:
    // Runs updateState on every position change of the watched creature;
    // 0 stops watching. The new watch is made before the old one is dropped.
    void watchCreatureMoves(unsigned long long watched);
    // Points the mover at the creature's current position, or at nothing for 0.
    void aimAtCreature(unsigned long long target);
    // aimAtCreature, then claims 1 while a search is pending, else the mover's
    // score; true when the claim is a path the mover follows (score 1, no search).
    bool pursueCreature(unsigned long long target);
    // The creature's path configuration as createPathConfig gives it.
    HexSuperPathFinder::PathFindConfig creatureConfig() const;

    bool running = false;
    int score = -1;
    int moverScore = -1; // the mover's last report
    std::unique_ptr<HexCreaturePathMover> pathMover;
    std::unique_ptr<EventSubscription> updateHandle;
    std::unique_ptr<EventSubscription> watchedMoves; // the watched creature's position updates
};
