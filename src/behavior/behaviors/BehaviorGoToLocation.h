// The base of the behaviours that walk their creature to a place that may be
// far away (a room, the spawner, a city floor) through a global creature
// mover it owns. It runs the subclass's updateState when started and, while
// still running, one tick after each trip ends, and remembers a trip that
// did not arrive (failed) for the subclass to handle. Everything else, the
// score and the re-checks, is the subclass's.
//
// Main thread only.
#pragma once

#include "behavior/HexBehavior.h"

#include <memory>
#include <set>

class EventSubscription;
class HexCreatureMover;
class HexEvent;
struct HexCoord;

class BehaviorGoToLocation : public HexBehavior {
public:
    // Ticks a behaviour waits before it judges its situation again, when at
    // home or after a failed trip.
    static constexpr uint32_t RECHECK_TICKS = 2000;

    explicit BehaviorGoToLocation(HexWorld* world);
    ~BehaviorGoToLocation() override;

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    void start() override;
    void stop() override;
    int getScore() override { return score; }
    std::string getName() const override { return "BehaviorGoToLocation"; }
    // "PathMoverId: " and the id of the mover's local path mover.
    std::string getDebugDetail() const override;

    virtual void updateState() = 0;

    // Reports s when it differs from the score held.
    void updateScore(int s);
    // The mover's done callback.
    void endPath(bool arrived);
    void scheduleUpdate();
    void processTickUpdateEvent(HexEvent* event);

    HexCreatureMover* getMover() const { return mover.get(); }
    bool isActive() const { return active; }
    bool hasFailed() const { return failed; }

protected:
    // Arms the subclass's re-check RECHECK_TICKS from now, replacing one pending.
    void scheduleRecheck();

    int score = -1;
    bool active = false;
    bool failed = false;
    std::unique_ptr<HexCreatureMover> mover;
    std::unique_ptr<EventSubscription> pendingUpdate;
    std::unique_ptr<EventSubscription> pendingRecheck;
};
