// A client's terrain arrives column by column from its server. This loader
// decides which columns to ask for: the area around the creature the player
// controls, the columns that come into that area as the creature moves, and
// again every column whose answer has not come. A move is followed from
// where the loader last had the creature, one column at a time, so that a
// jump of several columns in any direction, or a move whose news was lost,
// leaves no column of the area unasked. It asks by posting
// COLUMN_INFO_REQUEST_EVENT, which the client's connection sends on; the
// network layer applies the answers to the terrain and posts them again
// locally, where the loader takes them as confirmations.
//
// The loader keeps the columns it holds while they stay within HOLD_RADIUS of
// the creature, and asks for none of them again: the server mirrors every
// change within 25 columns of the creature (tiles, items, creatures), so a
// held column stays true. A column that falls further behind is forgotten and
// asked for anew when it comes near again.
//
// Requests are paced: at most REQUESTS_PER_STEP columns every STEP_TICKS
// steady ticks (a paused world is loaded too), so that the first area (1027
// columns) neither floods the link nor the server. A column whose answer has
// not come CONFIRMATION_TICKS steady ticks after it was asked is asked again,
// without limit; a player who walks on (new columns asked at every step) does
// not put that off, or a request lost on the way would leave a hole at the
// edge of the area until the player stands still.
//
// A gap in the server's numbering means that events were lost. The client's
// connection names them to the server, which sends again the present state of
// what they carried; a gap too long for that (the server remembers the last
// few thousand datagrams) leaves the copy around the creature unknown: it may
// hold creatures and items the server no longer has, or lack some it has. On
// requestResync the load area around the creature is asked for anew (after
// RESYNC_DELAY_STEADY_TICKS, so that one resync covers a whole burst of
// losses, and at most once per RESYNC_STEADY_TICKS), held or not; each
// column's answer first clears what the copy held on it.
//
// A terrain size from the server that rebuilds the grid (the copy started at
// another size) destroys every column: the loader then forgets what it held
// and asked for and asks for the whole area again at once. A size answer that
// changes nothing (the copy's own size, or the same answer again) changes
// nothing here either.
//
// Clients only; main thread only.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexTerrainNetworkLoader {
public:
    static constexpr int32_t LOAD_RADIUS = 18;
    static constexpr uint32_t STEP_TICKS = 3;
    static constexpr int REQUESTS_PER_STEP = 10;
    // A second: many round trips of any link a player plays over, and short
    // enough that a request lost twice still fills its hole within seconds.
    static constexpr uint32_t CONFIRMATION_TICKS = 100;
    static constexpr uint32_t RESYNC_DELAY_STEADY_TICKS = 10;
    static constexpr uint32_t RESYNC_STEADY_TICKS = 300;
    // One short of the distance within which the server mirrors tile changes.
    static constexpr int32_t HOLD_RADIUS = 24;

    explicit HexTerrainNetworkLoader(HexWorld* world);
    virtual ~HexTerrainNetworkLoader();
    HexTerrainNetworkLoader(const HexTerrainNetworkLoader&) = delete;
    HexTerrainNetworkLoader& operator=(const HexTerrainNetworkLoader&) = delete;

    // The column offsets of the load area around (0, 0): the centre, then the
    // rings 1 to LOAD_RADIUS.
    static const std::vector<HexCoord2d>& loadArea();

    void processCreatureControlEvent(HexEvent* event);
    void processCreatureUpdatePosEvent(HexEvent* event);
    void processColumnInfoEvent(HexEvent* event);
    void processTickEvent();
    void processConfirmationTickEvent();
    void processTerrainSizeEvent();
    // Asks for the load area around the controlled creature again, soon
    // (see above); nothing before a creature is controlled.
    void requestResync();
    bool isResyncScheduled() const { return resyncSubscription != nullptr; }
    uint32_t getResyncCount() const { return resyncCount; }

    const std::deque<HexCoord2d>& getRequestQueue() const { return requestQueue; }
    // The columns asked for whose answer has not come.
    std::set<HexCoord2d> getPending() const;
    const std::set<HexCoord2d>& getHeld() const { return held; }
    uint32_t getNextRequestTick() const { return nextRequestTick; }
    uint64_t getControlledCreatureId() const { return controlledCreatureId; }

private:
    // Queues every in-terrain column of the load area around the position.
    void queueArea(const HexCoord& centre);
    // Queues the column unless it is held or asked for already.
    void queueColumn(const HexCoord2d& column);
    // Forgets the held columns further than HOLD_RADIUS from the centre.
    void forgetFarColumns(const HexCoord& centre);
    void scheduleRequestStep();
    // Checks the pending columns again when the first of them is due, unless
    // a check is waiting already.
    void scheduleConfirmation();
    void processResyncTickEvent();

    HexWorld* world; // not owned
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    std::unique_ptr<EventSubscription> requestTickSubscription;
    std::unique_ptr<EventSubscription> confirmationTickSubscription;
    std::unique_ptr<EventSubscription> positionSubscription;
    uint64_t controlledCreatureId = 0;
    HexCoord centre;                                       // where the area was last taken around
    std::deque<HexCoord2d> requestQueue;                   // a column may stand here more than once
    std::map<HexCoord2d, uint32_t> pending;                // requested, not yet answered: when last asked
    std::set<HexCoord2d> held;                             // answered, and within HOLD_RADIUS since
    uint32_t nextRequestTick = 0;                          // 0 while no request step is scheduled
    std::unique_ptr<EventSubscription> resyncSubscription; // a resync waiting for its steady tick
    uint32_t lastResyncSteadyTick = 0;
    uint32_t resyncCount = 0; // resyncs done
    uint32_t gridBuilds = 0;  // the terrain's grid builds when the loader last looked
};
