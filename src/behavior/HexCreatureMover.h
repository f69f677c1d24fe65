// The global creature mover: walks one creature to a target that may lie far
// away, behind walls or beyond one local path. A small state machine over a
// local path mover it owns: it first lets the local mover walk straight to the
// target; when that ends short it asks the global path workers for a waypoint
// route and walks it leg by leg; when the route is used up or fails it walks
// straight once more, then takes up to three random steps and tries a last
// time. Each trip ends with one call of the done callback (arrived or not).
//
// Between events it costs nothing: every step of the machine runs in a
// one-shot update (1 tick later, 100 between random steps), in the local
// mover's score report or in the global path result.
//
// Owners: the location behaviours, the path move manager and the task
// executors. Construct, set stop distances, start, setTargetPos (again when
// the target moves), wait for done, stop. clear may come at any time; stop
// and clear may be called from inside the done callback.
//
// Main thread only.
#pragma once

#include "pathfinding/HexSuperPathFinder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class EventSubscription;
class HexCreaturePathMover;
class HexEvent;
class HexWorld;

class HexCreatureMover {
public:
    enum HexCreatureMoverState : int32_t {
        INITIALIZING = 0,
        GOING_TO_TARGET = 1,
        INITIALIZING_GLOBAL_PATH = 2,
        FOLLOWING_GLOBAL_PATH = 3,
        RANDOM_WALK = 4,
        FOLLOWING_CRAWL_FROM_CITY = 5, // reserved; never entered
        FOLLOWING_CRAWL_TO_CITY = 6,   // reserved; never entered
        GOING_TO_CRAWL_WAYPOINT = 7,   // reserved; never entered
        FINISHED = 8,
    };

    // Each leg of a waypoint route ends within these distances of its waypoint.
    static constexpr int WAYPOINT_STOP_DISTANCE = 5;
    static constexpr int WAYPOINT_STOP_DISTANCE_VERTICAL = 1;
    static constexpr int32_t SEARCH_LIMIT = 1000;
    static constexpr int32_t BLOCKED_GIVE_UP_TICKS = 2000;
    static constexpr int MAX_RANDOM_STEPS = 3;
    static constexpr uint32_t RANDOM_STEP_DELAY = 100;
    // A target moved by at most this much (columns plus levels) from the
    // route's target keeps the route.
    static constexpr int KEEP_ROUTE_DISTANCE = 10;

    HexCreatureMover(uint64_t creatureId, HexWorld* world, std::function<void(bool)> doneCallback);
    virtual ~HexCreatureMover();
    HexCreatureMover(const HexCreatureMover&) = delete;
    HexCreatureMover& operator=(const HexCreatureMover&) = delete;

    void start();
    void stop();
    // Forgets the random walk and a failed route and drops the local mover's target.
    void clear();
    // Drops the pending update, an outstanding route request and what the
    // local mover has pending; for an owner whose trip ended or was called
    // off, after stop and clear. State and target stay.
    void cancelPending();
    void setStopDistance(int distance);
    void setStopDistanceVertical(int distance);
    void setTargetPos(HexCoord position);
    // The current or last trip was ended by a stuck local mover.
    bool wasStuck() const { return stuck; }
    uint64_t getPathMoverId() const;
    std::string getDebugDetail() const;
    static std::string moverStateToStr(HexCreatureMoverState state);

    HexCreatureMoverState getState() const { return state; }
    bool isActive() const { return active; }
    const std::vector<HexCoord>& getGlobalPath() const { return globalPath; }
    HexCreaturePathMover* getLocalMover() const { return pathMover.get(); }

    // ---- Internal steps of the machine, public for the event bus and tests.
    void changeState(HexCreatureMoverState newState);
    void scheduleUpdate(int delay);
    void processTickUpdateEvent(HexEvent* event);
    void updateState();
    bool isPosReached(const HexCoord& position, int stop, int verticalStop) const;
    HexCoord getArrivalPos() const;
    void refreshPathConfig();
    void goToLocationUpdateScore(unsigned long long id, int score);
    void findGlobalPathCb(std::vector<HexCoord> waypoints);

    void enterInitializingState();
    void enterGoingToTargetState();
    void enterInitializingGlobalPathState();
    void enterFollowingGlobalPathState();
    void enterRandomWalkState();
    void enterFinishedState();
    void updateInitializingState();
    void updateGoingToTargetState();
    void updateInitializingGlobalPathState();
    void updateFollowingGlobalPathState();
    void updateRandomWalkState();
    void updateFinishedState();

private:
    bool isLogging() const;
    void log(const std::string& text) const;

    uint64_t creature;
    HexWorld* world; // not owned
    bool active = false;
    int stopDistance = 1;         // columns at which the target counts as reached
    int stopDistanceVertical = 1; // levels at which the target counts as reached
    HexSuperPathFinder::PathFindConfig pathConfig;
    std::unique_ptr<HexCreaturePathMover> pathMover;
    HexCoord target;
    HexCoord waypoint;         // destination of the current leg
    HexCoord globalPathTarget; // the target the route was asked for
    std::vector<HexCoord> globalPath; // waypoints left, the next one last
    std::function<void(bool)> doneCallback;
    int localMoverRunning = 0; // 1 while the local mover's last report was not -1
    HexCreatureMoverState state = INITIALIZING;
    HexCreatureMoverState previousState = INITIALIZING;
    int randomWalkSteps = 0;
    HexCreatureMoverState randomWalkReturnState = INITIALIZING;
    bool globalPathFailed = false; // no new route is asked for while set
    bool stuck = false;
    std::unique_ptr<EventSubscription> pendingUpdate;
    std::unique_ptr<EventSubscription> globalPathRequest; // dropping it cancels the request
    bool waitingForGlobalPath = false;
    uint32_t updateScheduledTick = 0;
    uint32_t lastUpdateTick = 0;
    uint32_t droppedUpdateTick = 0;
    uint32_t scoreReceivedTick = 0;
    uint32_t targetSetTick = 0;
    uint32_t stateEnteredTick = 0;
    uint32_t globalPathRequestedTick = 0;
    uint32_t globalPathResultTick = 0;
    uint32_t endPathReportedTick = 0;
};
