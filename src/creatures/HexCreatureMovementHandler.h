// The server's world manager that turns movement requests into creature
// steps: a one-column step in a direction, a special step (a jump) with a
// given step height, a phase move along a straight line, a three-stage ladder
// climb, a turn and a stop. For a step it searches the target tile with the
// creature's step height, clearance height and move profile, reserves the
// target tile and hands the step to the creature record, which runs it over
// time; a step that finds no target announces CREATURE_MOVE_BLOCKED_EVENT.
//
// Its static step-target search (getMoveTargetTile, getMoveTargetTileReversed
// and the two height tests below them) is the one rule for where a step from a
// tile leads. Path finding, the waypoint and region generators, the city
// crawlers, the rope manager and abilities call it from their own threads.
//
// Threads: the request handlers and the tick callbacks run on the main thread.
// The four static functions only read the terrain (type bytes, free bits), the
// tile type table and the move profile library, take no locks and may be
// called from any thread.
#pragma once

#include "creatures/HexMoveProfileLibrary.h"
#include "geometry/HexCoord.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

class EventSubscription;
class HexCreature;
class HexEvent;
class HexTerrain;
class HexWorld;

// Where a one-column step leads.
struct MoveTarget {
    bool found = false; // a target tile was found
    bool free = false;  // the target tile is free (no creature, not reserved)
    HexCoord pos;       // the tile the creature will stand on; default when nothing was found
    int32_t speed = 0;  // walk speed at the target: the slowest of the tile and its clearance space
};

class HexCreatureMovementHandler {
public:
    // A flag and the slowest walk speed of the tiles tested.
    using HeightTest = std::pair<bool, int32_t>;

    // Subscribes the six request events.
    explicit HexCreatureMovementHandler(HexWorld* world);
    virtual ~HexCreatureMovementHandler();
    HexCreatureMovementHandler(const HexCreatureMovementHandler&) = delete;
    HexCreatureMovementHandler& operator=(const HexCreatureMovementHandler&) = delete;

    // ---- Any thread: the step rule.
    // The first target of the offsets 0, +1, -1, +2, -2 ... up to the step
    // height in the neighbouring column, with the headroom rules of a climb
    // and a descent.
    static MoveTarget getMoveTargetTile(HexTerrain* terrain, const HexCoord& start, HexCoord2d::HexDirection direction,
                                        int clearance, int stepHeight, uint64_t moveProfileId);
    // The same search from the largest offsets down: stepHeight, -stepHeight,
    // ..., 1, -1, 0 (a jump lands as high as it can).
    static MoveTarget getMoveTargetTileReversed(HexTerrain* terrain, const HexCoord& start,
                                                HexCoord2d::HexDirection direction, int clearance, int stepHeight,
                                                uint64_t moveProfileId);
    // The tile is walkable and the clearance space above it passable; the
    // speed is the slowest of the tile and that space.
    static HeightTest isTileWalkableForHeight(HexTerrain* terrain, const HexCoord& pos, int height,
                                              const HexMoveProfileLibrary::MoveProfile& profile);
    // The `height` tiles above pos are passable for creatures; (true,
    // 2147483647) for a height of 0 or less.
    static HeightTest isTilePassableForHeight(HexTerrain* terrain, const HexCoord& pos, int height,
                                              const HexMoveProfileLibrary::MoveProfile& profile);
    // The profile's speed for the tile's type, else the type's WALK_SPEED.
    static int32_t getTileSpeed(HexTerrain* terrain, const HexCoord& pos,
                                const HexMoveProfileLibrary::MoveProfile& profile);

    // ---- Main thread.
    // One step in a direction with the given step height (a request during a
    // running step is queued as the creature's follow-up action).
    void moveCreature(HexCreature* creature, HexCoord2d::HexDirection direction, int stepHeight);
    // A straight move of up to `distance` columns to the farthest standable
    // free column before the first column the creature cannot pass.
    void phaseMoveCreature(uint64_t creatureId, HexCoord2d::HexDirection direction, int distance);
    void phaseMoveCreatureTickEvent(HexEvent* event, uint64_t creatureId, HexCoord2d::HexDirection direction,
                                    int distance);
    // A climb from the nearer end of a ladder to the other end and off it.
    void ladderMoveCreature(uint64_t creatureId, const HexCoord& bottom, const HexCoord& top);
    void ladderMoveStage1TickEvent(HexEvent* event, uint64_t creatureId, HexCoord near, HexCoord far, HexCoord exit,
                                   int32_t exitSpeed);
    void ladderMoveStage2TickEvent(HexEvent* event, uint64_t creatureId, HexCoord far, HexCoord exit,
                                   int32_t exitSpeed);
    // Ends a running step and frees its reserved target (teleports, summons).
    void cancelCreatureMove(uint64_t creatureId);

    void processMoveRequestEvent(HexEvent* event);
    void processMoveSpecialRequestEvent(HexEvent* event);
    void processPhaseMoveRequestEvent(HexEvent* event);
    void processLadderMoveRequestEvent(HexEvent* event);
    void processRotateRequestEvent(HexEvent* event);
    void processStopRequestEvent(HexEvent* event);

private:
    // Schedules a one-shot at a game tick that runs only while this handler lives.
    template <typename Callback>
    void callAtTick(uint32_t tick, Callback callback, std::string_view label);
    // Starts a step to the target with the average of the start and target speeds.
    void startStep(HexCreature* creature, const MoveTarget& target);
    // Turns the creature to the direction, searches the step target (forward
    // or reversed) and starts the step, or announces the move as blocked
    // under blockedId.
    void stepOrBlock(HexCreature* creature, uint64_t blockedId, HexCoord2d::HexDirection direction, int stepHeight,
                     bool reversed);
    void releaseReservedTarget(HexCreature* creature);

    HexWorld* world; // not owned
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    // The deferred phase moves and ladder stages hold a weak copy; they do
    // nothing once the handler is gone.
    std::shared_ptr<HexCreatureMovementHandler*> lifetime;
};
