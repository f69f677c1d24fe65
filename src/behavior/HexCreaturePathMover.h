// The local path mover: walks one creature towards a target cell along a path
// from the local path workers. It requests a path, turns each step into the
// request that performs it (a step, a door or ladder use, a rope jump, pushing
// items aside), advances when the creature's step ends, recovers from blocked
// steps in stages (new path, then random sidesteps) and may give up when it
// makes no progress. It reports 1 while it holds a path and -1 when it has none
// or has arrived, so its owner can compete in a brain even while the mover is
// stopped; only executing steps needs it running.
//
// It never moves the creature itself: it posts requests and learns the outcome
// from the creature's end-move and blocked events.
//
// Owners: the path-following behaviours and the global creature mover. Call
// initialize before anything that can report a score.
//
// Main thread only; the search runs on a path worker with a copy of the
// configuration and comes back through findPathCb on the main thread.
#pragma once

#include "pathfinding/HexSuperPathFinder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexCreaturePathMover {
public:
    enum BlockedState : int32_t {
        NOT_BLOCKED = 0,
        RECALCULATING = 1, // the first blocked step: a fresh path is on its way
        IDLING = 2,        // further blocked steps: random sidesteps
    };
    // (mover id, score)
    using ScoreCallback = std::function<void(unsigned long long, int)>;
    using Steps = HexSuperPathFinder::PathSteps;

    // Delays, in ticks, of the scheduled updates.
    static constexpr uint32_t NO_PATH_RETRY_TICKS = 100;
    static constexpr uint32_t SPECIAL_STEP_WAIT_TICKS = 10;
    static constexpr uint32_t BLOCKED_WAIT_TICKS = 10;
    static constexpr int32_t SIDESTEP_REST_MAX_EXTRA = 200; // rest after a sidestep: 10 + 0..200 ticks
    // Fewer remaining steps than the best count by more than this is progress.
    static constexpr int32_t PROGRESS_MARGIN = 2;

    explicit HexCreaturePathMover(HexWorld* world);
    virtual ~HexCreaturePathMover();
    HexCreaturePathMover(const HexCreaturePathMover&) = delete;
    HexCreaturePathMover& operator=(const HexCreaturePathMover&) = delete;

    // Binds the creature, builds its configuration (search limit 300, stop
    // distances 1) and subscribes to its end-move and blocked-move events.
    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback);
    // Running switches only whether steps are executed and blocked steps handled.
    void start();
    void stop();

    // Replaces the configuration; the target becomes invalid and the path is dropped.
    void setPathConfig(const HexSuperPathFinder::PathFindConfig& config);
    const HexSuperPathFinder::PathFindConfig& getPathConfig() const { return pathConfig; }
    // Nothing at all when neither changes.
    void setTargetLocation(const HexCoord& target, bool valid);
    // Adopts a ready path (goal first) as if a search had delivered it.
    void setPath(Steps steps);
    void updatePath();
    void calculatePathToLocation(const HexCoord& from, const HexCoord& to);
    void moveAlongPath();
    // Drops an outstanding search and a scheduled update, for an owner whose
    // trip was cancelled: nothing of this mover stays pending on the bus but
    // its subscriptions to the creature's own events.
    void cancelPending();
    void setPathFoundCb(std::function<void()> cb) { pathFoundCallback = std::move(cb); }
    void setPathNotFoundCb(std::function<void()> cb) { pathNotFoundCallback = std::move(cb); }

    unsigned long long getId() const { return id; }
    int getScore() const { return score; }
    bool isWaitingForPath() const { return waitingForPath; }
    bool isStuck() const { return stuck; }
    BlockedState getBlockedState() const { return blockedState; }
    const Steps& getPath() const { return path; }
    const HexCoord& getTargetLocation() const { return targetLocation; }
    bool isTargetValid() const { return targetValid; }
    uint32_t getUpdateTick() const { return updateTick; }

    void updateScore(int value);
    void resetProgress();
    void recordProgress();
    bool isOnTarget(const HexCoord& pos, const HexCoord& target) const;
    // The next step starts next to pos. The path must not be empty.
    bool isSelfOnPath(const HexCoord& pos) const;
    // The goal step covers target. The path must not be empty.
    bool isTargetOnPath(const HexCoord& target) const;

    void execute_move_step(const HexSuperPathFinder::PathStep& step);
    void execute_open_door_step(const HexSuperPathFinder::PathStep& step);
    void execute_close_door_step(const HexSuperPathFinder::PathStep& step);
    void execute_move_items_step(const HexSuperPathFinder::PathStep& step);
    void execute_use_ladder_step(const HexSuperPathFinder::PathStep& step);
    void execute_use_rope_step(const HexSuperPathFinder::PathStep& step);

    void findPathCb(Steps steps, const HexSuperPathFinder::PathDiagnostics& diagnostics);
    void processSelfEndMoveEvent(HexEvent* event);
    void processSelfMoveBlockedEvent(HexEvent* event);
    void processTickUpdateEvent(HexEvent* event);
    void handleMoveBlocked();
    // Gives up when blocked without progress for longer than the configured ticks.
    bool checkStuck();

    virtual void pathFoundFunc();
    virtual void pathNotFoundFunc();

    std::string getDebugDetail() const;
    static const char* blockedStateToStr(BlockedState state);

private:
    void scheduleUpdate(uint32_t delay);
    void trimPath();
    // The creature's cell, or the end of its running step.
    HexCoord getCurrentPos() const;
    bool isLogging() const;
    void log(const std::string& text) const;

    HexWorld* world; // not owned
    unsigned long long id;
    unsigned long long creature = 0;
    int32_t score = -1;
    bool running = false;
    bool waitingForPath = false;
    BlockedState blockedState = NOT_BLOCKED;
    int32_t closestStepCount = INT32_MAX; // fewest remaining steps since the last reset; INT32_MAX none
    uint32_t progressTick = 0;            // last recorded progress or reset
    bool blockedSinceProgress = false;
    bool stuck = false;
    HexCoord targetLocation;
    bool targetValid = false;
    HexSuperPathFinder::PathFindConfig pathConfig;
    Steps path; // goal first; the next step is the last element
    HexSuperPathFinder::PathDiagnostics lastDiagnostics;
    ScoreCallback scoreCallback;
    std::function<void()> pathFoundCallback;
    std::function<void()> pathNotFoundCallback;
    std::vector<std::unique_ptr<EventSubscription>> subscriptions; // end-move, blocked-move
    std::unique_ptr<EventSubscription> pathRequest; // dropping it cancels the search
    std::unique_ptr<EventSubscription> updateHandle;
    uint32_t updateTick = 0;       // of the pending update; 0 none
    uint32_t lastTickUpdate = 0;
    uint32_t pathRequestedTick = 0;
    uint32_t pathResultTick = 0;
    uint32_t scoreTick = 0;
    uint32_t lastMoveStepTick = 0;
};
